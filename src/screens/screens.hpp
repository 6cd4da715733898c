#pragma once

// The route pages and the shell chrome around them. Every builder is a pure function of the model
// and its arguments: controls queue intents or carry action bindings, and the next rebuild shows
// what changed.

#include "actions/device_sync.hpp"
#include "library/model.hpp"
#include "screens/card_sources.hpp"
#include "widgets/pending_invocations.hpp"
#include "widgets/player_host.hpp"

#include <kesto_ui/images/image_store.hpp>
#include <kesto_ui/widgets/contexts.hpp>
#include <kesto_ui/widgets/flex.hpp>
#include <kesto_ui/widgets/local_state.hpp>
#include <kesto_ui/widgets/scrollable.hpp>

#include <optional>
#include <string>

namespace ambro::screens {

using kesto_ui::widget::LayoutContext;
using kesto_ui::widget::flex::Flex;
using kesto_ui::widget::scrollable::Scrollable;
using Images = std::optional<kesto_ui::image_store::ImageStore>;
using TextCell = kesto_ui::state::SharedState<std::string>;

// Chrome.
Flex nav_rail(const ScreenState& screen, const LayoutContext& ctx, double width);
Flex top_bar(const FetchStatus& fetch_status, const LayoutContext& ctx, const SharedPendingInvocations& pending,
             bool can_go_back, const TextCell& search_text, bool compact);
// Above every page: why the library cannot be saved, and what happened to the user's data at start.
// None when there is nothing to tell.
std::optional<Flex> lasting_notices_bar(const ScreenState& screen, const HistoryProjection& history,
                                        const LayoutContext& ctx);
// None while the palette is closed.
std::optional<Flex> command_palette(const AmbroModel& model, const LayoutContext& ctx,
                                    const SharedPendingInvocations& pending, const TextCell& palette_text);

// Route pages, each wrapped in its scroll container; the caller binds the container to the
// route's persisted offset.
Scrollable home_screen(const CardSources& cards, const FetchStatus& fetch_status, const LayoutContext& ctx,
                       const SharedPendingInvocations& pending, const Images& images);
Scrollable trending_screen(const CardSources& cards, const FetchStatus& fetch_status, const LayoutContext& ctx,
                           const SharedPendingInvocations& pending, const Images& images);
Scrollable subscriptions_screen(const CardSources& cards, const FetchStatus& fetch_status, const LayoutContext& ctx,
                                const SharedPendingInvocations& pending, const Images& images);
Scrollable queue_screen(const CardSources& cards, const FetchStatus& fetch_status, const LayoutContext& ctx,
                        const SharedPendingInvocations& pending, const Images& images, double width);
Scrollable watch_screen(const AmbroModel& model, const LayoutContext& ctx, const SharedPendingInvocations& pending,
                        const Images& images, const std::string& video_id,
                        const widgets::player_host::SharedPlayer& player, double width, double viewport_height);
Scrollable channel_screen(const CardSources& cards, const FetchStatus& fetch_status, const LayoutContext& ctx,
                          const SharedPendingInvocations& pending, const Images& images, const std::string& channel_id);
Scrollable playlist_screen(const CardSources& cards, const FetchStatus& fetch_status, const LayoutContext& ctx,
                           const SharedPendingInvocations& pending, const Images& images,
                           const std::string& playlist_id);
Scrollable search_screen(const AmbroModel& model, const LayoutContext& ctx, const SharedPendingInvocations& pending,
                         const Images& images, const std::string& query);
Scrollable history_screen(const CardSources& cards, const FetchStatus& fetch_status, const LayoutContext& ctx,
                          const SharedPendingInvocations& pending, const Images& images);
Scrollable settings_screen(const LibraryProjection& library, const LayoutContext& ctx,
                           const SharedPendingInvocations& pending, const SyncStatus& sync_status,
                           const InviteBuffer& invite);

} // namespace ambro::screens
