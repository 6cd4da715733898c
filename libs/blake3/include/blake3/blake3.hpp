/*
 * Declares an incremental BLAKE3 hasher and one-call helpers. Input fills 64-byte blocks within a
 * 1024-byte chunk, and closed chunks merge into a stack of subtree values; finalize leaves this
 * state unchanged, so more input may follow.
 */
#pragma once

#include "base/bytes.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace blake3 {

using Digest = std::array<std::uint8_t, 32>;

// Incremental hasher (portable implementation, default 32-byte output or any length).
class Hasher {
public:
    Hasher();

    void update(base::ByteView input);
    void finalize(std::span<std::uint8_t> out) const;
    Digest finalize() const;

private:
    struct ChunkState {
        std::array<std::uint32_t, 8> cv;
        std::uint64_t chunk_counter = 0;
        std::array<std::uint8_t, 64> block{};
        std::uint8_t block_len = 0;
        std::uint8_t blocks_compressed = 0;

        // Bytes taken into the current chunk, 0 to 1024.
        std::size_t length() const { return 64u * blocks_compressed + block_len; }
    };

    void push_chunk(std::array<std::uint32_t, 8> cv, std::uint64_t total_chunks);

    ChunkState chunk_;
    // 54 levels cover 2^54 chunks, which is 2^64 bytes.
    std::array<std::array<std::uint32_t, 8>, 54> cv_stack_{};
    std::size_t cv_stack_len_ = 0;
};

Digest hash(base::ByteView input);
// Lower-case hex of the 32-byte digest.
std::string hash_hex(base::ByteView input);

} // namespace blake3
