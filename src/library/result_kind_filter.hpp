#pragma once

#include "library/records.hpp"

namespace ambro {

// A press of a search type chip. From the all-kinds mode the pressed kind becomes the only one
// shown; otherwise the kind flips; turning the last kind off goes back to all kinds.
void toggle_result_kind(ResultKindFilter& filter, ResultKind kind);

} // namespace ambro
