#pragma once

#include "base/sha256.hpp"

#include <vector>

namespace automerge {

// SHA-256 of a change chunk; identifies the change.
using ChangeHash = base::Sha256Digest;
// Printed with base::to_hex.
using Heads = std::vector<ChangeHash>; // always in ascending byte order

} // namespace automerge
