#pragma once

#include "column_decoders.hpp"
#include "column_spec.hpp"
#include "limits.hpp"
#include "small_list.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace automerge::detail {

// An op id as stored in a column: `actor` indexes the chunk's actor list; counter 0 is the root.
struct ColumnOpId {
    std::uint64_t counter = 0;
    std::uint32_t actor = 0;
};

// What change chunks and document chunks store alike for an operation.
struct OpFields {
    ColumnOpId obj;
    std::string key;
    Action action = Action::Put;
    ScalarValue value; // Null for MakeMap and Delete
    // Set by a reader that passes over what it does not model: a list or text position instead of
    // a key (`key` is empty), an action past those known (`action` is Put), a counter or a value
    // of an unknown type (`value` is Null).
    bool position_key = false;
    bool unknown_action = false;
    bool unread_value = false;
};

// Reads the object, key, insert, action and value columns row by row. Only map keys and the
// actions of maps are supported: lists, text, counters and marks are `Unsupported`, unless the
// reader passes over them (`tolerant`), telling each such op by its fields.
class OpColumnReader {
public:
    explicit OpColumnReader(const ColumnSet& columns, bool tolerant = false);

    std::expected<OpFields, Error> next(std::size_t actor_count, Limits& limits);
    bool done() const;

private:
    UintDecoder obj_actor_, obj_ctr_, key_actor_;
    DeltaDecoder key_ctr_;
    StringDecoder key_str_;
    BooleanDecoder insert_;
    UintDecoder action_;
    ValueDecoder value_;
    bool tolerant_ = false;
};

std::expected<ColumnOpId, Error> read_op_id(UintDecoder& actor, DeltaDecoder& counter, std::size_t actor_count);
// A group count, then that many op ids (preds or succs).
std::expected<SmallList<ColumnOpId>, Error> read_op_ids(UintDecoder& group, UintDecoder& actor, DeltaDecoder& counter,
                                                        std::size_t actor_count, Limits& limits);

} // namespace automerge::detail
