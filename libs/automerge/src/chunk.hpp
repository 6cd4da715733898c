#pragma once

#include "byte_reader.hpp"
#include "limits.hpp"

#include "automerge/change_hash.hpp"

#include <cstdint>
#include <cstdlib>
#include <expected>
#include <memory>
#include <optional>

namespace automerge::detail {

enum class ChunkType : std::uint8_t { Document = 0, Change = 1, CompressedChange = 2 };

// Inflated bytes in one malloc'd block: grown by realloc, which remaps a large block where a
// vector would copy and zero it. The block stays put when the object moves.
class InflatedBytes {
public:
    base::ByteView view() const { return {data_.get(), size_}; }

private:
    friend std::expected<InflatedBytes, Error> inflate_raw(base::ByteView data, Limits& limits);
    struct Free {
        void operator()(std::uint8_t* block) const { std::free(block); }
    };
    std::unique_ptr<std::uint8_t, Free> data_;
    std::size_t size_ = 0;
};

// A checked chunk; a compressed change comes out inflated, as type `Change`. `contents` views the
// input, or `inflated`.
struct Chunk {
    ChunkType type = ChunkType::Document;
    base::ByteView contents;
    InflatedBytes inflated;
    ChangeHash hash{}; // SHA-256 of type, length and contents; its first four bytes are the checksum
};

std::expected<Chunk, Error> read_chunk(ByteReader& reader, Limits& limits);
// The whole chunk (magic, checksum, type, length, contents); `hash` receives the chunk's hash.
base::Bytes write_chunk(ChunkType type, base::ByteView contents, ChangeHash* hash = nullptr);
// Room left in front of contents built in place, for the header `finish_chunk` writes there.
inline constexpr std::size_t chunk_header_room = 4 + 4 + 1 + 10;
// The chunk of the contents that follow `chunk_header_room` bytes of `buffer`, without copying them.
base::Bytes finish_chunk(ChunkType type, base::Bytes buffer, ChangeHash* hash = nullptr);

// Nothing when zlib fails.
std::optional<base::Bytes> deflate_raw(base::ByteView data);
std::expected<InflatedBytes, Error> inflate_raw(base::ByteView data, Limits& limits);

} // namespace automerge::detail
