#pragma once

// Small readers and writers over Automerge maps shared by the library and history documents.

#include "automerge/document.hpp"
#include "automerge/transaction.hpp"

#include "kesto_actions/action_error.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace ambro {

// The map under `key`; a value there (or nothing) is replaced by a new empty map. A list, text or
// table there is a newer writer's and is kept: the change is refused, saying so.
std::expected<automerge::ObjId, kesto_actions::ActionError>
ensure_child_map(automerge::Transaction& transaction, const automerge::ObjId& parent, std::string_view key);

// A write the document did not take. One read in part (a newer version saved what this one cannot
// read) refuses every change, in words the user is shown; other failures are the document's.
kesto_actions::ActionError write_error(const automerge::Error& error);

// Readers: nothing when the key is absent, holds another type or cannot be read.
std::optional<automerge::ObjId> child_map(const automerge::Document& document, const automerge::ObjId& parent,
                                          std::string_view key);
std::optional<bool> bool_value(const automerge::Value& value);
std::optional<std::string> text_value(const automerge::Value& value);
std::optional<automerge::Value> value_at(const automerge::Document& document, const automerge::ObjId& parent,
                                         std::string_view key);

} // namespace ambro
