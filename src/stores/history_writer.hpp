#pragma once

// Writes owner-history actions into the history document: entries and clears under the
// "owner_history" map, each in its own child map.

#include "actions/document_writer.hpp"
#include "actions/owner_history_action.hpp"

namespace ambro {

// Lives as long as the program, as the contracts that hold it need.
const DocumentWriter<OwnerHistoryAction>& history_document_writer();

} // namespace ambro
