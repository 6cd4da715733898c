#pragma once

namespace skelda::util {

// Visits a variant with one lambda per alternative.
template <class... F>
struct Overload : F... {
    using F::operator()...;
};

} // namespace skelda::util
