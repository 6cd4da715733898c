#pragma once

#include <string>

namespace base::uuid {

// A random (version 4) UUID in its hyphenated lower-case form.
std::string v4();
// The same without hyphens: 32 lower-case hex digits.
std::string v4_simple();

} // namespace base::uuid
