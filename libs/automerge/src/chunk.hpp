#pragma once

#include "byte_reader.hpp"
#include "limits.hpp"

#include "automerge/change_hash.hpp"

#include <cstdint>
#include <expected>
#include <optional>

namespace automerge::detail {

enum class ChunkType : std::uint8_t { Document = 0, Change = 1, CompressedChange = 2 };

// A checked chunk; a compressed change comes out inflated, as type `Change`.
struct Chunk {
    ChunkType type = ChunkType::Document;
    base::Bytes contents;
    ChangeHash hash{}; // SHA-256 of type, length and contents; its first four bytes are the checksum
};

std::expected<Chunk, Error> read_chunk(ByteReader& reader, Limits& limits);
// The whole chunk (magic, checksum, type, length, contents); `hash` receives the chunk's hash.
base::Bytes write_chunk(ChunkType type, base::ByteView contents, ChangeHash* hash = nullptr);

// Nothing when zlib fails.
std::optional<base::Bytes> deflate_raw(base::ByteView data);
std::expected<base::Bytes, Error> inflate_raw(base::ByteView data, Limits& limits);

} // namespace automerge::detail
