/*
 * Computes FNV-1a hashes at compile time or run time: each byte is XORed in before the
 * multiplication, and unsigned overflow supplies the modulus. Empty input returns the offset
 * basis.
 */
#pragma once

#include <cstdint>
#include <string_view>

namespace base {

template <class Word, Word offset_basis, Word prime>
constexpr Word fnv1a(std::string_view bytes)
{
    Word hash = offset_basis;
    for (unsigned char byte : bytes) {
        hash ^= byte;
        hash *= prime;
    }
    return hash;
}

constexpr std::uint32_t fnv1a_32(std::string_view bytes)
{
    return fnv1a<std::uint32_t, 0x811c9dc5u, 0x01000193u>(bytes);
}

constexpr std::uint64_t fnv1a_64(std::string_view bytes)
{
    return fnv1a<std::uint64_t, 0xcbf29ce484222325ull, 0x100000001b3ull>(bytes);
}

} // namespace base
