#pragma once

// Pieces of the settings page that its tests reach directly.

#include "actions/device_sync.hpp"
#include "library/records.hpp"
#include "widgets/pending_invocations.hpp"

#include <kesto_ui/widgets/contexts.hpp>
#include <kesto_ui/widgets/flex.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace ambro::screens {

// The quality the button asks for next: 1080p → 720p → 480p → auto → 1080p, 720p from anything else.
std::string_view next_quality(std::string_view current);
std::string_view sponsor_mode_label(SponsorMode mode);
std::string_view sync_status_label(SyncStatusKind kind);
// The first `count` characters of a text, invalid bytes shown as replacement characters.
std::string leading_characters(std::string_view text, std::size_t count);
// A device key to compare by eye: the whole of it in groups of four characters (places where a
// narrow card may wrap it); a key written with its own separators stays as it is.
std::string key_in_groups(std::string_view key);
// "Could not sync · …", "Not synced yet" or "Last synced …", `now` in Unix seconds.
std::string device_sync_line(const PeerRecord& device, std::int64_t now);
// The system clock in whole Unix seconds, 0 before the epoch.
std::int64_t unix_now();

kesto_ui::widget::flex::Flex device_sync_card(const kesto_ui::widget::LayoutContext& ctx,
                                              const SharedPendingInvocations& pending, const SyncStatus& status,
                                              const InviteBuffer& invite, std::int64_t now);

} // namespace ambro::screens
