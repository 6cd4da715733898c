#pragma once

// Folding the maps two replicas made under one key before they met.

#include "automerge/document.hpp"

#include <expected>

namespace automerge {

// Replicas that each made a map under the same key hold two maps there after a merge, and a reader
// sees only the one that wins. This copies into each winning map what only the losing ones hold
// (their nested maps likewise; lists and text cannot be made here and stay where they are), as one
// change. Answers whether anything was copied.
std::expected<bool, Error> fold_concurrent_maps(Document& document);

} // namespace automerge
