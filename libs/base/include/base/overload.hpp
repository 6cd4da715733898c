#pragma once

namespace base {

// Visits a variant with one lambda per alternative.
template <class... F>
struct Overload : F... {
    using F::operator()...;
};

// Spelled out for compilers without deduction from aggregate initialisation.
template <class... F>
Overload(F...) -> Overload<F...>;

} // namespace base
