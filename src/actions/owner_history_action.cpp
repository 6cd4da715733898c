/*
 * Turns owner history changes and stored history entries into JSON text and back, driven by one
 * schema table per type. An action is first wrapped in `HistoryActionHolder`, whose table picks
 * the tag for the variant's current alternative. Decoding an action runs through
 * `decode_owner_history_payload`, and `owner_history_action_from_json` only flattens its error to
 * text. `debug_text` takes a separate path that does not touch the JSON tables.
 */
#include "actions/owner_history_action.hpp"

#include "library/debug_text.hpp"

#include "json/encode.hpp"
#include "json/json.hpp"
#include "json/locate.hpp"

namespace ambro {

// The return type is deduced from this body, so the definition has to stand before the encode and
// decode calls that use it.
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
    return json::variant_record<SetEntry>(
        "OwnerHistoryAction::SetEntry", json::required<&SetEntry::video_id>("video_id"),
        json::required<&SetEntry::watched_at_ms>("watched_at_ms"), json::required<&SetEntry::present>("present"),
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

// Carries the variant as a member, because the keyed table is built from a member pointer. The
// numbers are positions in `OwnerHistoryAction`, so reordering its alternatives means changing
// them here too. `Clear{5, "x"}` is position 1 and becomes
// {"Clear":{"cleared_at_ms":5,"clear_id":"x"}}.
struct HistoryActionHolder {
    OwnerHistoryAction value;
    static constexpr auto json_schema()
    {
        return json::keyed<&HistoryActionHolder::value>("OwnerHistoryAction", json::struct_variant<0>("SetEntry"),
                                                        json::struct_variant<1>("Clear"),
                                                        json::unit<2>("LegacyMigrationComplete"));
    }
};

template <class T>
std::expected<T, std::string> decode_text(std::string_view text)
{
    auto decoded = json::decode_document_located<T>(text);
    // Path and position survive only as part of this text; callers that need them apart use
    // `decode_owner_history_payload`.
    if (!decoded) return std::unexpected(decoded.error().text());
    return std::move(*decoded);
}

} // namespace

std::string to_json(const HistoryEntryRecord& record) { return json::write_compact(json::encode(record)); }

std::expected<HistoryEntryRecord, std::string> history_entry_from_json(std::string_view text)
{
    return decode_text<HistoryEntryRecord>(text);
}

std::string to_json(const OwnerHistoryAction& action)
{
    return json::write_compact(json::encode(HistoryActionHolder{action}));
}

std::expected<OwnerHistoryAction, std::string> owner_history_action_from_json(std::string_view text)
{
    auto decoded = decode_owner_history_payload(text);
    if (!decoded) return std::unexpected(decoded.error().text());
    return std::move(*decoded);
}

std::expected<OwnerHistoryAction, json::Error> decode_owner_history_payload(std::string_view text)
{
    auto holder = json::decode_document_located<HistoryActionHolder>(text);
    if (!holder) return std::unexpected(std::move(holder.error()));
    return std::move(holder->value);
}

std::string debug_text(const OwnerHistoryAction& action)
{
    // One overload per alternative and no catch-all, so a new alternative does not compile until
    // it is given a rendering here.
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

} // namespace ambro
