#pragma once

#include <cstdint>

namespace automerge::detail {

// Low four bits of a value's metadata.
enum class ValueType : std::uint8_t {
    Null = 0,
    False = 1,
    True = 2,
    Uint = 3,
    Int = 4,
    Float = 5,
    String = 6,
    Bytes = 7,
    Counter = 8,
    Timestamp = 9,
};

// Operation actions of the columnar format.
enum class Action : std::uint8_t {
    MakeMap = 0,
    Put = 1,
    MakeList = 2,
    Delete = 3,
    MakeText = 4,
    Increment = 5,
    MakeTable = 6,
    Mark = 7,
};

} // namespace automerge::detail
