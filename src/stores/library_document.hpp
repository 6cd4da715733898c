#pragma once

// The shared library document: the writer that library actions run in a transaction, and the
// reader that brings the document back into the model.

#include "actions/action.hpp"
#include "actions/document_writer.hpp"
#include "library/model.hpp"

#include "kesto_actions/action_error.hpp"

#include <expected>
#include <string_view>

namespace automerge {
class Document;
class Transaction;
} // namespace automerge

namespace kesto_actions {
class ActionRegistry;
}

namespace ambro {

inline constexpr std::string_view library_root_key = "ambro";

bool is_accepted_quality(std::string_view quality);

// Refuses the legacy toggles, the history actions and unknown qualities before writing anything.
std::expected<void, kesto_actions::ActionError> apply_library_action(const AmbroAction& action,
                                                                     automerge::Transaction& transaction);

// `apply_library_action` as the contracts take it; lives as long as the program.
const DocumentWriter<AmbroAction>& library_document_writer();
// The action contracts, writing into this document.
void register_action_contracts(kesto_actions::ActionRegistry& registry);

// The library projection as the document says it; likes only of videos `fetched` knows. True when
// any part changed; lists are replaced only when their content differs.
bool hydrate_from_library_document(LibraryProjection& library, const FetchedData& fetched,
                                   const automerge::Document& document);

} // namespace ambro
