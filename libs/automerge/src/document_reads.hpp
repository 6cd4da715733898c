/*
 * Declares the reads by object id, which take the state as const and report an unusable id as an
 * error.
 */
#pragma once

#include "document_state.hpp"

#include "automerge/value.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace automerge::detail {

// The reads a document and its open transactions share.
std::expected<std::optional<Value>, Error> get(const DocumentState& state, const ObjId& obj, std::string_view key);
// Conflicting values come in the order of the visible entries, with the winner last; unread ones
// are left out.
std::expected<std::vector<Value>, Error> get_all(const DocumentState& state, const ObjId& obj, std::string_view key);
std::expected<std::vector<std::string>, Error> keys(const DocumentState& state, const ObjId& obj);
std::expected<std::size_t, Error> length(const DocumentState& state, const ObjId& obj);
std::expected<ObjType, Error> object_type(const DocumentState& state, const ObjId& obj);

} // namespace automerge::detail
