#pragma once

// Owner-local history changes (contract "ambro.owner-history.action") and the entry record that
// the history document stores as JSON text.

#include "json/error.hpp"

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

namespace ambro {

inline constexpr std::string_view owner_history_contract = "ambro.owner-history.action";
inline constexpr std::string_view owner_history_root_key = "owner_history";
inline constexpr std::string_view legacy_migration_key = "legacy_shared_migration_v1";

struct HistoryEntryRecord {
    bool present = false;
    std::uint64_t watched_at_ms = 0;
    std::string mutation_id;
    friend bool operator==(const HistoryEntryRecord&, const HistoryEntryRecord&) = default;
    // The JSON table; defined beside the JSON code, the only place that uses it.
    static constexpr auto json_schema();
};

namespace owner_history {
struct SetEntry {
    std::string video_id;
    std::uint64_t watched_at_ms = 0;
    bool present = false;
    std::string mutation_id;
    friend bool operator==(const SetEntry&, const SetEntry&) = default;
    // The JSON table; defined beside the JSON code, the only place that uses it.
    static constexpr auto json_schema();
};
struct Clear {
    std::uint64_t cleared_at_ms = 0;
    std::string clear_id;
    friend bool operator==(const Clear&, const Clear&) = default;
    // The JSON table; defined beside the JSON code, the only place that uses it.
    static constexpr auto json_schema();
};
struct LegacyMigrationComplete {
    friend bool operator==(const LegacyMigrationComplete&, const LegacyMigrationComplete&) = default;
};
} // namespace owner_history

using OwnerHistoryAction =
    std::variant<owner_history::SetEntry, owner_history::Clear, owner_history::LegacyMigrationComplete>;

inline constexpr std::array<std::string_view, 3> owner_history_action_names{"SetEntry", "Clear",
                                                                            "LegacyMigrationComplete"};

constexpr std::string_view name_of(const OwnerHistoryAction& action)
{
    return owner_history_action_names[action.index()];
}

// {"present":…,"watched_at_ms":…,"mutation_id":…}; decoding needs all three keys in any order.
std::string to_json(const HistoryEntryRecord& record);
std::expected<HistoryEntryRecord, std::string> history_entry_from_json(std::string_view text);

// Externally tagged: {"SetEntry":{…}}, {"Clear":{…}} or "LegacyMigrationComplete".
std::string to_json(const OwnerHistoryAction& action);
std::expected<OwnerHistoryAction, std::string> owner_history_action_from_json(std::string_view text);
// The same with the error as the JSON library gives it: message, path and position apart.
std::expected<OwnerHistoryAction, json::Error> decode_owner_history_payload(std::string_view text);

std::string debug_text(const OwnerHistoryAction& action);

} // namespace ambro
