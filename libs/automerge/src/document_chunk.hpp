#pragma once

#include "change.hpp"
#include "document_state.hpp"
#include "limits.hpp"

#include <expected>
#include <functional>
#include <vector>

namespace automerge::detail {

// A document chunk: actors, heads, the changes and the current operations in columns.
base::Bytes save_document(const DocumentState& state);
struct ChangeSink {
    std::function<void(std::size_t op_count)> reserve; // called once, before the first change
    std::function<std::expected<void, Error>(Change)> consume;
};
// Rebuilds the changes of a document chunk's contents and hands each to `consume` in causal
// order, as soon as it is hashed; the stored heads are checked once all are through, so a
// caller that applied them must take them back on an error.
std::expected<void, Error> load_document(base::ByteView contents, Limits& limits, const ChangeSink& sink);
// A document chunk holding what this library does not model, read into an empty `state`: its maps
// with their keys and values (and what else sits under map keys, unread), its heads and each
// author's progress; the chunk (`chunk`, whole) is carried for saving as it is.
std::expected<void, Error> load_carried_document(base::ByteView chunk, base::ByteView contents, Limits& limits,
                                                 DocumentState& state);

} // namespace automerge::detail
