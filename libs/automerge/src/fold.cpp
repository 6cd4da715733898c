/*
 * Merges maps that were put under the same key concurrently, so that entries of the losing maps
 * show up in the winning one. `fold` walks down from the root through the winning maps and calls
 * `copy_missing` for each losing map; all writes go into one transaction, committed only if it
 * holds operations.
 */
#include "automerge/fold.hpp"

#include "automerge/transaction.hpp"

namespace automerge {
namespace {

// Nesting deeper than any map a program writes is left as it is; the walk is recursive.
constexpr int max_fold_depth = 64;

// The result points into `value`, so it is valid only as long as that value lives.
const ObjectRef* as_map(const Value& value)
{
    const auto* object = std::get_if<ObjectRef>(&value);
    return object && object->type == ObjType::Map ? object : nullptr;
}

// Fills gaps only: a key already present in `into` keeps its value, unless both sides are maps,
// which are then merged key by key. Where `from` itself has conflicts, just the winner is copied.
std::expected<void, Error> copy_missing(Transaction& tx, const ObjId& from, const ObjId& into, int depth)
{
    if (depth > max_fold_depth) return {};
    auto keys = tx.keys(from);
    if (!keys) return std::unexpected(keys.error());
    for (const std::string& key : *keys) {
        auto source = tx.get(from, key);
        // A failed source read is carried over into `target`, so one check covers both reads.
        auto target = source ? tx.get(into, key) : source;
        if (!target) return std::unexpected(target.error());
        if (!*source) continue;
        const ObjectRef* source_map = as_map(**source);
        if (*target) {
            const ObjectRef* target_map = as_map(**target);
            if (source_map && target_map) {
                if (auto copied = copy_missing(tx, source_map->id, target_map->id, depth + 1); !copied) return copied;
            }
            continue;
        }
        // Objects other than maps match neither branch and are not copied.
        if (const auto* scalar = std::get_if<ScalarValue>(&**source)) {
            if (auto put = tx.put(into, key, *scalar); !put) return put;
        } else if (source_map) {
            auto made = tx.put_object(into, key, ObjType::Map);
            if (!made) return std::unexpected(made.error());
            if (auto copied = copy_missing(tx, source_map->id, *made, depth + 1); !copied) return copied;
        }
    }
    return {};
}

std::expected<void, Error> fold(Transaction& tx, const ObjId& obj, int depth)
{
    if (depth > max_fold_depth) return {};
    auto keys = tx.keys(obj);
    if (!keys) return std::unexpected(keys.error());
    for (const std::string& key : *keys) {
        auto values = tx.get_all(obj, key);
        if (!values) return std::unexpected(values.error());
        if (values->empty()) continue;
        const ObjectRef* winner = as_map(values->back());
        if (!winner) continue;
        // Earlier losers fill first and later ones find the key taken: losers {a:1} and {a:2, b:3}
        // with winner {c:4} give {a:1, b:3, c:4}.
        for (std::size_t i = 0; i + 1 < values->size(); ++i) {
            if (const ObjectRef* loser = as_map((*values)[i])) {
                if (auto copied = copy_missing(tx, loser->id, winner->id, depth + 1); !copied) return copied;
            }
        }
        // Runs after the copying, so the walk also covers maps just added to the winner.
        if (auto folded = fold(tx, winner->id, depth + 1); !folded) return folded;
    }
    return {};
}

} // namespace

std::expected<bool, Error> fold_concurrent_maps(Document& document)
{
    auto tx = document.transaction();
    if (auto folded = fold(tx, ObjId::root(), 0); !folded) return std::unexpected(folded.error());
    if (tx.pending_ops() == 0) return false;
    auto committed = tx.commit();
    if (!committed) return std::unexpected(committed.error());
    return true;
}

} // namespace automerge
