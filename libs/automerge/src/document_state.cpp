/*
 * Brings changes into a document and can take them back. `apply_changes` orders a batch by
 * dependencies and passes each change to `apply_change`, which checks it, applies its operations
 * and has `record_change` update history, heads and progress. A failure can leave earlier
 * operations or changes applied, so a caller that needs all or nothing calls `begin_undo` first,
 * collects the applied operations in that record, and passes it to `roll_back`.
 */
#include "document_state.hpp"

#include "byte_reader.hpp"

#include <algorithm>
#include <functional>
#include <queue>

namespace automerge::detail {

bool DocumentState::deps_present(const Change& change) const
{
    return std::all_of(change.deps.begin(), change.deps.end(), [&](const ChangeHash& dep) { return has(dep); });
}

std::expected<void, Error> DocumentState::apply_change(Change change, std::vector<AppliedOp>* undo)
{
    if (has(change.hash)) {
        return {};
    }
    if (!deps_present(change)) {
        return std::unexpected(Error{ErrorCode::MissingDependency, "change depends on a missing change"});
    }
    // An actor not seen before gets a zeroed entry here, so its first change must have `seq` 1.
    const ActorProgress& before = progress[change.actors[0]];
    // A gap would be saved as is, and the reference refuses such a document as out of order.
    if (change.seq != before.seq + 1) {
        return std::unexpected(malformed("change does not follow its author's previous sequence number"));
    }
    // Counters must grow per author: after a `max_op` of 7, the next change with operations must
    // start at 8 or higher. Gaps are allowed.
    if (!change.ops.empty() && change.start_op <= before.max_op) {
        return std::unexpected(malformed("change reuses an operation counter"));
    }
    std::vector<std::uint32_t> actor_map;
    actor_map.reserve(change.actors.size());
    for (const auto& actor : change.actors) {
        actor_map.push_back(ops.actors().intern(actor));
    }
    // A change numbers actors by its own list, the document by its interned table, so each id is
    // translated. Counter 0 stands for the root, whose actor index is ignored and set to 0.
    auto doc_id = [&](const ChangeOpId& id) { return OpId{id.counter, id.counter == 0 ? 0 : actor_map[id.actor]}; };
    std::vector<OpId> pred;
    for (std::size_t i = 0; i < change.ops.size(); ++i) {
        auto& op = change.ops[i];
        OpId id{change.start_op + i, actor_map[0]};
        pred.clear();
        for (const auto& p : op.pred) {
            pred.push_back(doc_id(p));
            // An operation may only overwrite ones with a smaller counter: operation 9 may name 8
            // but not 9 or 10.
            if (p.counter >= id.counter) {
                return std::unexpected(malformed("operation overwrites a later operation"));
            }
        }
        auto applied = ops.apply(id, doc_id(op.obj), std::move(op.key), op.action, std::move(op.value), pred);
        if (!applied) {
            return std::unexpected(applied.error());
        }
        if (undo) {
            undo->push_back(std::move(*applied));
        }
    }
    record_change(std::move(change));
    return {};
}

void DocumentState::record_change(Change change)
{
    // `op_count()` and `max_op()` are read below, so they must still answer once the operations
    // are dropped.
    change.drop_ops();
    ActorProgress& after = progress[change.actors[0]];
    after.seq = change.seq;
    after.last_change = change.hash;
    if (change.op_count() != 0) {
        after.max_op = change.max_op();
        max_op = std::max(max_op, change.max_op());
    }
    // Heads are the changes nothing else depends on. With heads A and B, a change C depending on A
    // leaves B and C; the insertion at the lower bound keeps them sorted.
    std::erase_if(heads, [&](const ChangeHash& head) {
        return std::find(change.deps.begin(), change.deps.end(), head) != change.deps.end();
    });
    heads.insert(std::lower_bound(heads.begin(), heads.end(), change.hash), change.hash);
    // The size before the push is the index the change is about to get.
    by_hash.emplace(change.hash, history.size());
    history.push_back(std::move(change));
}

std::expected<void, Error> DocumentState::apply_changes(std::vector<Change> changes, std::vector<AppliedOp>* undo,
                                                        std::size_t* left_out_count)
{
    std::size_t op_count = 0;
    for (const auto& change : changes) {
        op_count += change.ops.size();
    }
    ops.reserve(op_count);
    // Kahn's algorithm over the dependencies still missing, so any arrival order is linear.
    std::unordered_map<ChangeHash, std::vector<std::size_t>, ChangeHashHash> blocked;
    // For each change, how many of its listed dependencies are still missing; a dependency listed
    // twice is counted twice here and in `blocked`, so the count still reaches zero.
    std::vector<std::size_t> missing(changes.size(), 0);
    // Smallest index first keeps the given order whenever it is already causal.
    std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> ready;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        for (const auto& dep : changes[i].deps) {
            if (!has(dep)) {
                blocked[dep].push_back(i);
                ++missing[i];
            }
        }
        if (missing[i] == 0) {
            ready.push(i);
        }
    }
    std::size_t applied_count = 0;
    while (!ready.empty()) {
        std::size_t i = ready.top();
        ready.pop();
        ++applied_count;
        // Copied first, because the change is moved away before its hash is needed to find what it
        // unblocks.
        ChangeHash hash = changes[i].hash;
        // A second copy of a change in the batch is skipped here but still counted as applied, so
        // it does not look left out.
        if (!has(hash)) {
            if (auto applied = apply_change(std::move(changes[i]), undo); !applied) {
                return applied;
            }
        }
        auto unblocked = blocked.find(hash);
        if (unblocked == blocked.end()) {
            continue;
        }
        for (std::size_t j : unblocked->second) {
            if (--missing[j] == 0) {
                ready.push(j);
            }
        }
        blocked.erase(unblocked);
    }
    // What was never ready waits on an absent dependency, directly or through another change. The
    // ready changes stay applied in either outcome.
    if (applied_count != changes.size()) {
        if (left_out_count) {
            *left_out_count += changes.size() - applied_count;
            return {};
        }
        return std::unexpected(Error{ErrorCode::MissingDependency, "change depends on a missing change"});
    }
    return {};
}

UndoRecord DocumentState::begin_undo() const
{
    return UndoRecord{{}, history.size(), ops.actors().size(), heads, progress, max_op, left_out};
}

// Works once per record, since the saved heads and progress are moved out of it.
void DocumentState::roll_back(UndoRecord& undo)
{
    // Newest first, so each operation is undone in the state it left behind. This comes before the
    // actor table is cut, as operation ids hold indexes into that table.
    for (auto it = undo.ops.rbegin(); it != undo.ops.rend(); ++it) {
        ops.undo(*it);
    }
    undo.ops.clear();
    while (history.size() > undo.history_size) {
        by_hash.erase(history.back().hash);
        history.pop_back();
    }
    ops.actors().truncate(undo.actor_count);
    heads = std::move(undo.heads);
    progress = std::move(undo.progress);
    max_op = undo.max_op;
    left_out = undo.left_out;
}

} // namespace automerge::detail
