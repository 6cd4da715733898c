#pragma once

#include <cstdint>
#include <string_view>

namespace base {

constexpr std::uint32_t fnv1a_32(std::string_view bytes)
{
    std::uint32_t hash = 0x811c9dc5u;
    for (unsigned char byte : bytes) {
        hash ^= byte;
        hash *= 0x01000193u;
    }
    return hash;
}

constexpr std::uint64_t fnv1a_64(std::string_view bytes)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char byte : bytes) {
        hash ^= byte;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

} // namespace base
