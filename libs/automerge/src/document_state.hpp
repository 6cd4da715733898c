#pragma once

#include "change.hpp"
#include "op_set.hpp"

#include "automerge/actor_id.hpp"
#include "automerge/change_hash.hpp"

#include <algorithm>
#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

namespace automerge::detail {

struct ChangeHashHash {
    std::size_t operator()(const ChangeHash& hash) const
    {
        std::size_t out = 0;
        for (int i = 0; i < 8; ++i) {
            out = (out << 8) | hash[static_cast<std::size_t>(i)];
        }
        return out;
    }
};

struct ActorProgress {
    std::uint64_t seq = 0;
    std::uint64_t max_op = 0;
    std::optional<ChangeHash> last_change;
};

// What applying changes in place altered, so that a failed load or merge can be taken back.
struct UndoRecord {
    std::vector<AppliedOp> ops;
    std::size_t history_size = 0;
    std::size_t actor_count = 0;
    Heads heads;
    std::map<ActorId, ActorProgress> progress;
    std::uint64_t max_op = 0;
    std::size_t left_out = 0;
};

// A document chunk that holds what this library does not model (lists, text, counters, marks,
// newer kinds): kept as it was read and saved again unchanged, this document's changes after it.
struct CarriedChunk {
    base::Bytes chunk; // the whole chunk, header included
    Heads heads;       // its changes are known by these alone
};

struct DocumentState {
    ActorId actor;
    OpSet ops;
    std::vector<Change> history; // in the order the changes were applied, so causal
    std::unordered_map<ChangeHash, std::size_t, ChangeHashHash> by_hash;
    Heads heads;
    std::map<ActorId, ActorProgress> progress;
    std::uint64_t max_op = 0;
    bool in_transaction = false;
    std::optional<CarriedChunk> carried;
    std::size_t left_out = 0;
    std::size_t refused_writes = 0;

    bool has(const ChangeHash& hash) const
    {
        return by_hash.contains(hash) ||
               (carried && std::binary_search(carried->heads.begin(), carried->heads.end(), hash));
    }
    bool deps_present(const Change& change) const;
    // Applies the operations of a change whose dependencies are present; a known change is skipped.
    // Each applied operation goes to `undo` when there is one.
    std::expected<void, Error> apply_change(Change change, std::vector<AppliedOp>* undo = nullptr);
    // Records a change whose operations are already applied.
    void record_change(Change change);
    // Applies changes in causal order, whatever their order in `changes`. A change whose
    // dependencies never arrive fails them all, unless `left_out_count` is given: it is then counted
    // there.
    std::expected<void, Error> apply_changes(std::vector<Change> changes, std::vector<AppliedOp>* undo = nullptr,
                                             std::size_t* left_out_count = nullptr);

    UndoRecord begin_undo() const;
    // Takes back everything applied since `begin_undo`.
    void roll_back(UndoRecord& undo);
};

// A recorded change with its operations decoded again from its chunk.
std::expected<Change, Error> decode_recorded(const Change& recorded);
// The op id of an object of the document; `InvalidObject` when there is none.
std::expected<OpId, Error> resolve(const DocumentState& state, const ObjId& obj);
Value to_value(const DocumentState& state, const MapEntry& entry);

} // namespace automerge::detail
