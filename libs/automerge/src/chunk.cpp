/*
 * Frames document and change data as chunks: magic, a four-byte checksum, a type byte, a LEB128
 * length, then the contents. Reading walks these fields in order, inflates a compressed change and
 * checks the checksum last, over the plain bytes. Writing goes the other way round and fills in
 * the header last, because both checksum and length depend on the finished contents. The raw
 * deflate and inflate helpers wrap zlib, and inflating charges its output to the caller's limits.
 */
#include "chunk.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace automerge::detail {

namespace {

constexpr std::array<std::uint8_t, 4> magic{0x85, 0x6f, 0x4a, 0x83};

// Type and length are hashed ahead of the contents, so equal contents under another type give
// another hash. Magic and checksum stay out of it, since the checksum is itself the start of this
// digest.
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
    // Input shorter than four bytes is reported like a wrong magic, not as truncated.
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
    // The enum runs from 0 to 2 without gaps, so this one comparison guarantees that the cast
    // below yields a named type.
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
        // From here on the chunk counts as a plain change: the hash takes type 1 and the inflated
        // length, so a change has the same hash in either form. `contents` may view `inflated`
        // because its block stays put when the chunk is returned.
        chunk.type = ChunkType::Change;
        chunk.inflated = std::move(*inflated);
        chunk.contents = chunk.inflated.view();
    } else {
        // This view points into the reader's input, which has to outlive the chunk.
        chunk.contents = *contents;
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
    // The contents are copied once, behind the room that `finish_chunk` fills; reserving first
    // avoids a second allocation.
    base::Bytes buffer;
    buffer.reserve(chunk_header_room + contents.size());
    buffer.resize(chunk_header_room);
    buffer.insert(buffer.end(), contents.begin(), contents.end());
    return finish_chunk(type, std::move(buffer), hash);
}

// `buffer` must hold at least `chunk_header_room` bytes. The length field varies in width, so the
// header is placed flush against the contents and the unused bytes in front are cut off. For 300
// bytes of contents the length takes 2 bytes, `start` is 19 - 9 - 2 = 8, and the header fills
// bytes 8 to 18. A 64-bit length needs at most 10 bytes, so `start` cannot drop below zero.
base::Bytes finish_chunk(ChunkType type, base::Bytes buffer, ChangeHash* hash)
{
    base::ByteView contents = base::ByteView(buffer).subspan(chunk_header_room);
    ChangeHash digest = chunk_hash(type, contents);
    base::Bytes length;
    write_uleb(length, contents.size());
    std::size_t start = chunk_header_room - 9 - length.size();
    auto at = buffer.begin() + static_cast<std::ptrdiff_t>(start);
    at = std::copy(magic.begin(), magic.end(), at);
    at = std::copy_n(digest.begin(), 4, at);
    *at++ = static_cast<std::uint8_t>(type);
    std::copy(length.begin(), length.end(), at);
    buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(start));
    if (hash) {
        *hash = digest;
    }
    return buffer;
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
    // Columns shrink to a quarter or less; the buffer doubles when one does not, rather than
    // zero-filling the worst case every time.
    base::Bytes out(std::min<std::size_t>(deflateBound(&stream, data.size()), data.size() / 4 + 1024));
    std::size_t in_pos = 0;
    std::size_t out_pos = 0;
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        if (out_pos == out.size()) {
            out.resize(out.size() * 2 + 64);
        }
        std::size_t in_take = std::min(data.size() - in_pos, step);
        std::size_t out_take = std::min(out.size() - out_pos, step);
        // The pointers are set anew in each round because `resize` may have moved the output.
        stream.next_in = const_cast<Bytef*>(data.data() + in_pos);
        stream.avail_in = static_cast<uInt>(in_take);
        stream.next_out = out.data() + out_pos;
        stream.avail_out = static_cast<uInt>(out_take);
        // Z_FINISH is passed once the rest of the input fits in this step. Empty input gets it at
        // once and still produces a valid, empty stream.
        status = deflate(&stream, in_pos + in_take == data.size() ? Z_FINISH : Z_NO_FLUSH);
        in_pos += in_take - stream.avail_in;
        out_pos += out_take - stream.avail_out;
        // Z_BUF_ERROR is not fatal in zlib: it means no progress was possible with the space
        // given, so the loop goes on with more.
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
            deflateEnd(&stream);
            return std::nullopt;
        }
    }
    deflateEnd(&stream);
    out.resize(out_pos);
    return out;
}

std::expected<InflatedBytes, Error> inflate_raw(base::ByteView data, Limits& limits)
{
    z_stream stream{};
    if (inflateInit2(&stream, -15) != Z_OK) {
        return std::unexpected(malformed("cannot start inflating"));
    }
    // Straight into the result, which grows geometrically; every byte it reserves is charged first.
    constexpr std::size_t step = 16384;
    InflatedBytes out;
    std::size_t capacity = 0;
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    int status = Z_OK;
    // Failures inside the loop leave through here, so that zlib's state is freed.
    auto fail = [&](Error error) {
        inflateEnd(&stream);
        return std::unexpected(std::move(error));
    };
    while (status != Z_STREAM_END) {
        if (capacity - out.size_ < step) {
            // Columns deflate to about a quarter: start there, then double.
            std::size_t guess = capacity == 0 ? data.size() * 4 : capacity;
            // For 1000 input bytes the guess of 4000 is raised to 16384; the next growth adds the
            // current capacity, giving 32768.
            std::size_t grow = std::max(step, std::min(guess, std::size_t{1} << 30));
            if (auto taken = limits.take(grow); !taken) {
                return fail(taken.error());
            }
            auto* block = static_cast<std::uint8_t*>(std::realloc(out.data_.get(), capacity + grow));
            // A failed `realloc` leaves the old block alone, and `out` still owns it. After
            // success the old pointer is no longer valid, so it is released without being freed
            // before the new one is adopted.
            if (block == nullptr) {
                return fail(Limits::too_large());
            }
            (void)out.data_.release();
            out.data_.reset(block);
            capacity += grow;
        }
        std::size_t room = std::min(capacity - out.size_, std::size_t{1} << 30);
        stream.next_out = out.data_.get() + out.size_;
        stream.avail_out = static_cast<uInt>(room);
        status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) {
            return fail(malformed("compressed data does not inflate"));
        }
        std::size_t produced = room - stream.avail_out;
        out.size_ += produced;
        // No output and no input left, yet no end of stream: the data breaks off early.
        if (status == Z_OK && produced == 0 && stream.avail_in == 0) {
            return fail(truncated("compressed data"));
        }
    }
    // zlib stops at the end of the stream and leaves the rest unread, so leftover input shows that
    // the data holds more than one stream.
    bool trailing = stream.avail_in != 0;
    inflateEnd(&stream);
    if (trailing) {
        return std::unexpected(malformed("bytes after the end of compressed data"));
    }
    return out;
}

} // namespace automerge::detail
