#pragma once

#include "base/bytes.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace base {

using Sha256Digest = std::array<std::uint8_t, 32>;

// SHA-256 of our own rather than a crypto library's: the documents are hashed as they load, before
// the window's first frame, and mapping libcrypto for that alone costs more of the start than the
// hashing does. The processor's SHA instructions are used where it has them.
class Sha256 {
public:
    Sha256();

    void update(ByteView bytes);
    Sha256Digest finish();

private:
    std::array<std::uint32_t, 8> state_;
    std::array<std::uint8_t, 64> pending_{};
    std::size_t pending_size_ = 0;
    std::uint64_t length_ = 0;
};

Sha256Digest sha256(ByteView bytes);
inline Sha256Digest sha256(std::string_view bytes) { return sha256(as_bytes(bytes)); }

namespace detail {
// Whole 64-byte blocks into `state`. The portable form is what runs without SHA instructions; tests
// check that both agree.
void sha256_blocks_portable(std::uint32_t* state, const std::uint8_t* blocks, std::size_t count);
// False when the processor has no SHA instructions (nothing is hashed then).
bool sha256_blocks_accelerated(std::uint32_t* state, const std::uint8_t* blocks, std::size_t count);
} // namespace detail

} // namespace base
