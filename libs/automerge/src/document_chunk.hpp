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

} // namespace automerge::detail
