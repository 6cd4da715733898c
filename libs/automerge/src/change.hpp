#pragma once

#include "limits.hpp"
#include "small_list.hpp"
#include "value_type.hpp"

#include "automerge/actor_id.hpp"
#include "automerge/change_hash.hpp"
#include "automerge/value.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace automerge::detail {

// An operation id inside one change: `actor` indexes `Change::actors`; counter 0 names the root.
struct ChangeOpId {
    std::uint64_t counter = 0;
    std::uint32_t actor = 0;
    bool operator==(const ChangeOpId&) const = default;
};

struct ChangeOp {
    ChangeOpId obj;
    std::string key;
    Action action = Action::Put;
    ScalarValue value; // Null for MakeMap and Delete
    SmallList<ChangeOpId> pred;
};

struct Change {
    std::vector<ActorId> actors; // the author first, then every other actor the ops name, ascending
    std::uint64_t seq = 0;
    std::uint64_t start_op = 0;
    std::int64_t time = 0;
    std::optional<std::string> message;
    Heads deps; // ascending
    std::vector<ChangeOp> ops;
    std::uint64_t dropped_ops = 0; // ops applied and then dropped: the chunk still holds them
    base::Bytes extra;
    ChangeHash hash{};
    base::Bytes chunk; // the uncompressed change chunk

    // The counter of the last op; start_op - 1 for a change without ops.
    std::uint64_t max_op() const { return start_op + ops.size() + dropped_ops - 1; }
    std::uint64_t op_count() const { return ops.size() + dropped_ops; }
    // Once applied, a document needs only the change's chunk and metadata.
    void drop_ops()
    {
        dropped_ops += ops.size();
        ops = {};
    }
};

// Sorts the other actors and the preds into canonical order, then fills `chunk` and `hash`.
void encode_change(Change& change);
// Decodes the contents of a checked change chunk; `chunk` and `hash` are set by the caller.
std::expected<Change, Error> decode_change(base::ByteView contents, Limits& limits);

} // namespace automerge::detail
