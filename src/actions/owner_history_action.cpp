#include "actions/owner_history_action.hpp"

#include "library/debug_text.hpp"
#include "stores/document_maps.hpp"

#include "json/encode.hpp"
#include "json/json.hpp"
#include "json/locate.hpp"

#include <fmt/format.h>

namespace ambro {

constexpr auto HistoryEntryRecord::json_schema()
{
    return json::record<HistoryEntryRecord>("HistoryEntryRecord",
                                            json::required<&HistoryEntryRecord::present>("present"),
                                            json::required<&HistoryEntryRecord::watched_at_ms>("watched_at_ms"),
                                            json::required<&HistoryEntryRecord::mutation_id>("mutation_id"));
}

namespace owner_history {

constexpr auto SetEntry::json_schema()
{
    return json::variant_record<SetEntry>("OwnerHistoryAction::SetEntry",
                                          json::required<&SetEntry::video_id>("video_id"),
                                          json::required<&SetEntry::watched_at_ms>("watched_at_ms"),
                                          json::required<&SetEntry::present>("present"),
                                          json::required<&SetEntry::mutation_id>("mutation_id"));
}

constexpr auto Clear::json_schema()
{
    return json::variant_record<Clear>("OwnerHistoryAction::Clear",
                                       json::required<&Clear::cleared_at_ms>("cleared_at_ms"),
                                       json::required<&Clear::clear_id>("clear_id"));
}

} // namespace owner_history

namespace {

struct ActionHolder {
    OwnerHistoryAction value;
    static constexpr auto json_schema()
    {
        return json::keyed<&ActionHolder::value>("OwnerHistoryAction", json::struct_variant<0>("SetEntry"),
                                                 json::struct_variant<1>("Clear"),
                                                 json::unit<2>("LegacyMigrationComplete"));
    }
};

template <class T>
std::expected<T, std::string> decode_text(std::string_view text)
{
    auto decoded = json::decode_document_located<T>(text);
    if (!decoded) return std::unexpected(decoded.error().text());
    return std::move(*decoded);
}

using ApplyResult = std::expected<void, kesto_actions::ActionError>;

ApplyResult fail(const automerge::Error& error) { return std::unexpected(kesto_actions::ActionError::document(error.message)); }

struct Writer {
    automerge::Transaction& tx;
    const automerge::ObjId& root;

    ApplyResult operator()(const owner_history::SetEntry& entry) const
    {
        auto entries = ensure_child_map(tx, root, "entries");
        if (!entries) return fail(entries.error());
        std::string text = to_json(HistoryEntryRecord{entry.present, entry.watched_at_ms, entry.mutation_id});
        if (auto put = tx.put(*entries, entry.video_id, std::move(text)); !put) return fail(put.error());
        return {};
    }
    ApplyResult operator()(const owner_history::Clear& clear) const
    {
        auto clears = ensure_child_map(tx, root, "clears");
        if (!clears) return fail(clears.error());
        if (auto put = tx.put(*clears, clear.clear_id, fmt::format("{}", clear.cleared_at_ms)); !put)
            return fail(put.error());
        return {};
    }
    ApplyResult operator()(const owner_history::LegacyMigrationComplete&) const
    {
        if (auto put = tx.put(root, legacy_migration_key, true); !put) return fail(put.error());
        return {};
    }
};

} // namespace

std::string to_json(const HistoryEntryRecord& record) { return json::write_compact(json::encode(record)); }

std::expected<HistoryEntryRecord, std::string> history_entry_from_json(std::string_view text)
{
    return decode_text<HistoryEntryRecord>(text);
}

std::string to_json(const OwnerHistoryAction& action)
{
    return json::write_compact(json::encode(ActionHolder{action}));
}

std::expected<OwnerHistoryAction, std::string> owner_history_action_from_json(std::string_view text)
{
    auto decoded = decode_owner_history_payload(text);
    if (!decoded) return std::unexpected(decoded.error().text());
    return std::move(*decoded);
}

std::expected<OwnerHistoryAction, json::Error> decode_owner_history_payload(std::string_view text)
{
    auto holder = json::decode_document_located<ActionHolder>(text);
    if (!holder) return std::unexpected(std::move(holder.error()));
    return std::move(holder->value);
}

std::string debug_text(const OwnerHistoryAction& action)
{
    struct Render {
        std::string operator()(const owner_history::SetEntry& e) const
        {
            return DebugRecord("SetEntry")
                .text("video_id", e.video_id)
                .number("watched_at_ms", e.watched_at_ms)
                .flag("present", e.present)
                .text("mutation_id", e.mutation_id)
                .finish();
        }
        std::string operator()(const owner_history::Clear& c) const
        {
            return DebugRecord("Clear").number("cleared_at_ms", c.cleared_at_ms).text("clear_id", c.clear_id).finish();
        }
        std::string operator()(const owner_history::LegacyMigrationComplete&) const
        {
            return DebugRecord("LegacyMigrationComplete").finish();
        }
    };
    return std::visit(Render{}, action);
}

std::expected<void, kesto_actions::ActionError> apply_owner_history_action_to(const OwnerHistoryAction& action,
                                                                              automerge::Transaction& transaction)
{
    auto root = ensure_child_map(transaction, automerge::ObjId::root(), owner_history_root_key);
    if (!root) return fail(root.error());
    return std::visit(Writer{transaction, *root}, action);
}

} // namespace ambro
