#include "chunk.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace automerge::detail {

namespace {

constexpr std::array<std::uint8_t, 4> magic{0x85, 0x6f, 0x4a, 0x83};

ChangeHash chunk_hash(ChunkType type, base::ByteView contents)
{
    base::Bytes header{static_cast<std::uint8_t>(type)};
    write_uleb(header, contents.size());
    base::Sha256 sha;
    sha.update(header);
    sha.update(contents);
    return sha.finish();
}

} // namespace

std::expected<Chunk, Error> read_chunk(ByteReader& reader, Limits& limits)
{
    auto head = reader.bytes(4);
    if (!head || !std::equal(head->begin(), head->end(), magic.begin())) {
        return std::unexpected(Error{ErrorCode::NotAutomerge, "not an Automerge document"});
    }
    auto checksum = reader.bytes(4);
    if (!checksum) {
        return std::unexpected(truncated("chunk header"));
    }
    auto type_byte = reader.byte();
    if (!type_byte) {
        return std::unexpected(truncated("chunk header"));
    }
    if (*type_byte > static_cast<std::uint8_t>(ChunkType::CompressedChange)) {
        return std::unexpected(malformed("unknown chunk type"));
    }
    auto contents = reader.prefixed();
    if (!contents) {
        return std::unexpected(truncated("chunk contents"));
    }
    Chunk chunk;
    chunk.type = static_cast<ChunkType>(*type_byte);
    if (chunk.type == ChunkType::CompressedChange) {
        auto inflated = inflate_raw(*contents, limits);
        if (!inflated) {
            return std::unexpected(inflated.error());
        }
        chunk.type = ChunkType::Change;
        chunk.contents = std::move(*inflated);
    } else {
        chunk.contents.assign(contents->begin(), contents->end());
    }
    // The checksum of a compressed change covers the change as it was before compression.
    chunk.hash = chunk_hash(chunk.type, chunk.contents);
    if (!std::equal(checksum->begin(), checksum->end(), chunk.hash.begin())) {
        return std::unexpected(Error{ErrorCode::ChecksumMismatch, "Automerge chunk checksum mismatch"});
    }
    return chunk;
}

base::Bytes write_chunk(ChunkType type, base::ByteView contents, ChangeHash* hash)
{
    ChangeHash digest = chunk_hash(type, contents);
    base::Bytes out(magic.begin(), magic.end());
    out.insert(out.end(), digest.begin(), digest.begin() + 4);
    out.push_back(static_cast<std::uint8_t>(type));
    write_uleb(out, contents.size());
    out.insert(out.end(), contents.begin(), contents.end());
    if (hash) {
        *hash = digest;
    }
    return out;
}

std::optional<base::Bytes> deflate_raw(base::ByteView data)
{
    z_stream stream{};
    // Raw deflate (no zlib header), as the format stores it. The fastest level: saves run on every
    // change, and repetitive columns compress almost as well as at the default level.
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return std::nullopt;
    }
    // zlib counts in 32 bits: larger data goes through in steps.
    constexpr std::size_t step = std::size_t{1} << 30;
    base::Bytes out(deflateBound(&stream, data.size()));
    std::size_t in_pos = 0;
    std::size_t out_pos = 0;
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        if (out_pos == out.size()) {
            out.resize(out.size() * 2 + 64);
        }
        std::size_t in_take = std::min(data.size() - in_pos, step);
        std::size_t out_take = std::min(out.size() - out_pos, step);
        stream.next_in = const_cast<Bytef*>(data.data() + in_pos);
        stream.avail_in = static_cast<uInt>(in_take);
        stream.next_out = out.data() + out_pos;
        stream.avail_out = static_cast<uInt>(out_take);
        status = deflate(&stream, in_pos + in_take == data.size() ? Z_FINISH : Z_NO_FLUSH);
        in_pos += in_take - stream.avail_in;
        out_pos += out_take - stream.avail_out;
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
            deflateEnd(&stream);
            return std::nullopt;
        }
    }
    deflateEnd(&stream);
    out.resize(out_pos);
    return out;
}

std::expected<base::Bytes, Error> inflate_raw(base::ByteView data, Limits& limits)
{
    z_stream stream{};
    if (inflateInit2(&stream, -15) != Z_OK) {
        return std::unexpected(malformed("cannot start inflating"));
    }
    base::Bytes out;
    std::array<std::uint8_t, 16384> buffer{};
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        stream.next_out = buffer.data();
        stream.avail_out = static_cast<uInt>(buffer.size());
        status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) {
            inflateEnd(&stream);
            return std::unexpected(malformed("compressed data does not inflate"));
        }
        std::size_t produced = buffer.size() - stream.avail_out;
        if (auto taken = limits.take(produced); !taken) {
            inflateEnd(&stream);
            return std::unexpected(taken.error());
        }
        out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(produced));
        if (status == Z_OK && produced == 0 && stream.avail_in == 0) {
            inflateEnd(&stream);
            return std::unexpected(truncated("compressed data"));
        }
    }
    bool trailing = stream.avail_in != 0;
    inflateEnd(&stream);
    if (trailing) {
        return std::unexpected(malformed("bytes after the end of compressed data"));
    }
    return out;
}

} // namespace automerge::detail
