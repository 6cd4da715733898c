#pragma once

#include "change.hpp"
#include "document_state.hpp"
#include "limits.hpp"

#include <expected>
#include <vector>

namespace automerge::detail {

// A document chunk: actors, heads, the changes and the current operations in columns.
base::Bytes save_document(const DocumentState& state);
// The changes of a document chunk's contents, rebuilt and checked against its stored heads, in
// causal order.
std::expected<std::vector<Change>, Error> load_document(base::ByteView contents, Limits& limits);

} // namespace automerge::detail
