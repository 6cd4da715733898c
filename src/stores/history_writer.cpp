/*
 * Turns each owner-history action into puts on an open Automerge transaction. `apply` first makes
 * sure the root map exists, then visits the action with a `Writer` that picks the child map and
 * the key. Nothing is committed here: that is left to whoever owns the transaction.
 */
#include "stores/history_writer.hpp"

#include "stores/document_maps.hpp"

#include "automerge/transaction.hpp"

#include <fmt/format.h>

namespace ambro {
namespace {

using ApplyResult = std::expected<void, kesto_actions::ActionError>;

ApplyResult fail(const automerge::Error& error) { return std::unexpected(write_error(error)); }

// Holds references only, so it must not outlive the transaction or the root id; `apply` uses it
// within one expression.
struct Writer {
    automerge::Transaction& tx;
    const automerge::ObjId& root;

    ApplyResult operator()(const owner_history::SetEntry& entry) const
    {
        auto entries = ensure_child_map(tx, root, "entries");
        if (!entries) return std::unexpected(entries.error());
        // Removal is a record with `present` false under the same video id, not a deleted key, so
        // it can win over older concurrent values.
        std::string text = to_json(HistoryEntryRecord{entry.present, entry.watched_at_ms, entry.mutation_id});
        if (auto put = tx.put(*entries, entry.video_id, std::move(text)); !put) return fail(put.error());
        return {};
    }
    ApplyResult operator()(const owner_history::Clear& clear) const
    {
        auto clears = ensure_child_map(tx, root, "clears");
        if (!clears) return std::unexpected(clears.error());
        // Each clear id has its own key, so concurrent clears stand side by side and the reader
        // takes the latest. The time is written as decimal text, the form that reader parses.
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

class HistoryDocumentWriter final : public DocumentWriter<OwnerHistoryAction> {
public:
    ApplyResult apply(const OwnerHistoryAction& action, automerge::Transaction& transaction) const override
    {
        auto root = ensure_child_map(transaction, automerge::ObjId::root(), owner_history_root_key);
        if (!root) return std::unexpected(root.error());
        return std::visit(Writer{transaction, *root}, action);
    }
};

} // namespace

const DocumentWriter<OwnerHistoryAction>& history_document_writer()
{
    static const HistoryDocumentWriter writer;
    return writer;
}

} // namespace ambro
