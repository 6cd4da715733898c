#pragma once

#include "noise/noise.hpp"

#include <array>
#include <utility>

namespace noise::detail {

inline constexpr std::size_t hash_size = 64;
using Digest = std::array<std::uint8_t, hash_size>;

Digest blake2b(base::ByteView first, base::ByteView second = {});
// HKDF over HMAC-BLAKE2b with two outputs.
std::pair<Digest, Digest> hkdf2(const Digest& chaining_key, base::ByteView input);
// X25519; fails on an all-zero shared secret (a low-order point).
std::expected<Key, Error> dh(const Key& private_key, const Key& public_key);

void wipe(void* data, std::size_t size);

} // namespace noise::detail
