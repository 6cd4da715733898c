/*
 * Packs messages into length-prefixed frames and unpacks them again. A payload too large for one
 * frame is cut by plan_frames into a start segment, data segments and an end segment, and
 * StreamAssembler::accept joins them by stream id, keeping the unfinished ones in streams_.
 * Segments of one stream must arrive in the order they were planned, since each carries the offset
 * it starts at. Compression is separate: decode_data_payload unzips a frame once it is whole.
 * Number fields are 32 bits, lowest byte first.
 */
#include "frame.hpp"

#include <fmt/format.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace ambro::sync {
namespace {

SyncError stream_bounds() { return transport_error("stream declaration exceeds resource bounds"); }

} // namespace

// Needs four readable bytes; callers check the length first. The result does not depend on the
// machine's byte order: 01 02 00 00 gives 513. Each byte is widened before its shift, so the top
// one can't run into an int's sign bit.
std::uint32_t read_u32(const std::uint8_t* at)
{
    return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 | std::uint32_t(at[3]) << 24;
}

void put_u32(base::Bytes& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::string FrameDecodeError::text() const
{
    if (kind == Kind::TooShort) return fmt::format("packet shorter than header ({} bytes)", frame_header_size);
    return fmt::format("incomplete packet: size field {} != actual {}", size_field, actual);
}

std::expected<SyncFrame, FrameDecodeError> parse_frame(base::ByteView plaintext)
{
    if (plaintext.size() < frame_header_size) return std::unexpected(FrameDecodeError{});
    std::uint32_t size = read_u32(plaintext.data());
    // The size field does not count its own four bytes. A payload of 10 bytes has a size field of
    // 13 in a packet of 17.
    auto actual = static_cast<std::uint32_t>(plaintext.size() - 4);
    if (size != actual) return std::unexpected(FrameDecodeError{FrameDecodeError::Kind::SizeMismatch, size, actual});
    // Copies the payload, so the frame may outlive the packet's bytes.
    return SyncFrame{plaintext[4], plaintext[5], plaintext[6],
                     base::Bytes(plaintext.begin() + frame_header_size, plaintext.end())};
}

base::Bytes build_frame(std::uint8_t opcode, std::uint8_t sub_opcode, std::uint8_t encoding, base::ByteView payload)
{
    base::Bytes out;
    out.reserve(frame_header_size + payload.size());
    // The 3 stands for the opcode, sub-opcode and encoding bytes, which parse_frame counts too.
    put_u32(out, static_cast<std::uint32_t>(payload.size() + 3));
    out.push_back(opcode);
    out.push_back(sub_opcode);
    out.push_back(encoding);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// The second number depends on the segment: the whole size in a start segment, the offset in later
// ones. `rest` is a view into `payload` and is valid only as long as that is.
SyncResult<SegmentHeader> split_segment_header(base::ByteView payload)
{
    if (payload.size() < 8) return std::unexpected(transport_error("stream segment too short"));
    return SegmentHeader{read_u32(payload.data()), read_u32(payload.data() + 4), payload.subspan(8)};
}

SyncResult<std::vector<base::Bytes>> plan_frames(std::uint8_t opcode, std::uint8_t sub_opcode, std::uint8_t encoding,
                                                 base::ByteView encoded, std::uint32_t stream_id)
{
    std::vector<base::Bytes> frames;
    if (encoded.size() <= max_frame_payload) {
        frames.push_back(build_frame(opcode, sub_opcode, encoding, encoded));
        return frames;
    }
    if (encoded.size() > max_stream_declaration)
        return std::unexpected(transport_error("stream segment bounds are invalid"));
    // The start segment carries the message's own opcode, sub-opcode and encoding after the id and
    // size, because the frame around it only says Stream. The first chunk follows those 11 bytes.
    base::Bytes start;
    put_u32(start, stream_id);
    put_u32(start, static_cast<std::uint32_t>(encoded.size()));
    start.push_back(opcode);
    start.push_back(sub_opcode);
    start.push_back(encoding);
    // Relies on first_chunk_size being no larger than max_frame_payload; only then are there
    // surely that many bytes here.
    start.insert(start.end(), encoded.begin(), encoded.begin() + first_chunk_size);
    frames.push_back(build_frame(std::uint8_t(SyncOpcode::Stream), std::uint8_t(StreamSegmentKind::Start), 0, start));
    std::size_t offset = first_chunk_size;
    while (offset < encoded.size()) {
        std::size_t remaining = encoded.size() - offset;
        std::size_t chunk = std::min(remaining, later_chunk_size);
        // Exactly later_chunk_size bytes left make an end segment, so no empty one has to follow.
        // Two full chunks and one byte left give Data, Data and a one-byte End.
        auto kind = remaining > later_chunk_size ? StreamSegmentKind::Data : StreamSegmentKind::End;
        base::Bytes segment;
        segment.reserve(8 + chunk);
        put_u32(segment, stream_id);
        put_u32(segment, static_cast<std::uint32_t>(offset));
        segment.insert(segment.end(), encoded.begin() + offset, encoded.begin() + offset + chunk);
        frames.push_back(build_frame(std::uint8_t(SyncOpcode::Stream), std::uint8_t(kind), 0, segment));
        offset += chunk;
    }
    return frames;
}

SyncResult<base::Bytes> gzip_compress(base::ByteView bytes)
{
    z_stream stream{};
    // 15 + 16: a gzip wrapper rather than zlib's.
    if (deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::unexpected(transport_error("io: gzip initialisation failed"));
    // deflateBound gives the worst case for the settings made above, so a single deflate call with
    // Z_FINISH has room for everything. It must come after deflateInit2.
    base::Bytes out(deflateBound(&stream, bytes.size()) + 32);
    // zlib's next_in is not const by default, though the input is only read.
    stream.next_in = const_cast<Bytef*>(bytes.data());
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    int status = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    // Comes before the status check so that zlib's state is freed on failure too.
    deflateEnd(&stream);
    if (status != Z_STREAM_END) return std::unexpected(transport_error("io: gzip compression failed"));
    return out;
}

// Unzips up to the end of the first gzip member; bytes after it are not looked at.
SyncResult<base::Bytes> gunzip_bounded(base::ByteView bytes, std::size_t limit)
{
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 16) != Z_OK)
        return std::unexpected(transport_error("io: gzip initialisation failed"));
    base::Bytes out;
    // The output grows by what each round really produced, so a small input can't claim much
    // memory before the limit is checked.
    std::uint8_t chunk[64 * 1024];
    stream.next_in = const_cast<Bytef*>(bytes.data());
    stream.avail_in = static_cast<uInt>(bytes.size());
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        stream.next_out = chunk;
        stream.avail_out = sizeof chunk;
        status = inflate(&stream, Z_NO_FLUSH);
        // Includes Z_BUF_ERROR, which inflate returns when it can make no progress, so input that
        // breaks off may be reported here as corrupt.
        if (status != Z_OK && status != Z_STREAM_END) {
            inflateEnd(&stream);
            return std::unexpected(transport_error("io: corrupt gzip stream"));
        }
        std::size_t produced = sizeof chunk - stream.avail_out;
        // Checked before appending, so `out` never grows past the limit. Output of exactly `limit`
        // bytes passes.
        if (out.size() + produced > limit) {
            inflateEnd(&stream);
            return std::unexpected(transport_error(std::string(inflate_bound_exceeded)));
        }
        out.insert(out.end(), chunk, chunk + produced);
        // All input was taken and nothing came out, yet the end was not reached: more rounds would
        // bring nothing.
        if (status == Z_OK && produced == 0 && stream.avail_in == 0) {
            inflateEnd(&stream);
            return std::unexpected(transport_error("io: truncated gzip stream"));
        }
    }
    inflateEnd(&stream);
    return out;
}

// Counts the unzipped bytes without keeping them. A result equal to `cap` means that size or more,
// and damage behind the point where counting stops goes unnoticed.
std::optional<std::size_t> gunzip_size(base::ByteView bytes, std::size_t cap)
{
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 16) != Z_OK) return std::nullopt;
    std::uint8_t chunk[64 * 1024];
    stream.next_in = const_cast<Bytef*>(bytes.data());
    stream.avail_in = static_cast<uInt>(bytes.size());
    std::size_t total = 0;
    int status = Z_OK;
    while (status != Z_STREAM_END && total < cap) {
        stream.next_out = chunk;
        stream.avail_out = sizeof chunk;
        status = inflate(&stream, Z_NO_FLUSH);
        std::size_t produced = sizeof chunk - stream.avail_out;
        if ((status != Z_OK && status != Z_STREAM_END) || (status == Z_OK && produced == 0 && stream.avail_in == 0)) {
            inflateEnd(&stream);
            return std::nullopt;
        }
        total += produced;
    }
    inflateEnd(&stream);
    // The last chunk can overshoot: with a cap of 100000, two full chunks count 131072 and the
    // result is 100000.
    return std::min(total, cap);
}

// An empty optional means the frame is not data, which is no error. Any encoding other than gzip
// is passed on as raw bytes.
SyncResult<std::optional<DataPayload>> decode_data_payload(const SyncFrame& frame)
{
    if (frame.opcode != std::uint8_t(SyncOpcode::Data)) return std::optional<DataPayload>{};
    if (frame.encoding != std::uint8_t(ContentEncoding::Gzip))
        return std::optional<DataPayload>{DataPayload{frame.sub_opcode, frame.payload}};
    auto inflated = gunzip_bounded(frame.payload, max_payload_bytes);
    if (!inflated) return std::unexpected(inflated.error());
    return std::optional<DataPayload>{DataPayload{frame.sub_opcode, std::move(*inflated)}};
}

// Gives a frame only at the end segment of a kept stream; an empty optional means the segment was
// taken in or ignored.
SyncResult<std::optional<SyncFrame>> StreamAssembler::accept(std::uint8_t segment_kind, base::ByteView payload,
                                                             const Wanted& wanted)
{
    auto kind = StreamSegmentKind(segment_kind);
    if (kind != StreamSegmentKind::Start && kind != StreamSegmentKind::Data && kind != StreamSegmentKind::End)
        return std::optional<SyncFrame>{};
    auto header = split_segment_header(payload);
    if (!header) return std::unexpected(header.error());
    if (kind == StreamSegmentKind::Start) {
        // The three bytes of opcode, sub-opcode and encoding that plan_frames puts before the
        // first chunk.
        if (header->rest.size() < 3) return std::unexpected(transport_error("stream segment too short"));
        base::ByteView chunk = header->rest.subspan(3);
        // The first chunk may fill the whole declared size; the stream still stays open until its
        // end segment. An id can't be used again while its stream is open.
        if (header->second > max_stream_declaration || chunk.size() > header->second ||
            streams_.size() >= max_open_streams || streams_.contains(header->id))
            return std::unexpected(stream_bounds());
        Partial partial;
        partial.declared = header->second;
        partial.opcode = header->rest[0];
        partial.sub_opcode = header->rest[1];
        partial.encoding = header->rest[2];
        // Without a `wanted` function nothing is kept. Such streams are still tracked, so that
        // their later segments are not taken for unknown ids.
        partial.kept = partial.opcode == std::uint8_t(SyncOpcode::Data) && wanted && wanted(partial.sub_opcode);
        // What is kept is bounded by the payload limit, raw or gzipped; only what is counted and
        // dropped may go to the peer's own limit.
        if (partial.kept && partial.declared > max_payload_bytes) {
            // Only the tolerated sub-opcode may go over the limit, and its stream is then counted
            // without a buffer.
            if (tolerated_ != partial.sub_opcode) return std::unexpected(stream_bounds());
            partial.kept = false;
            partial.oversized = true;
        }
        if (partial.kept) {
            partial.buffer.reserve(partial.declared);
            partial.buffer.assign(chunk.begin(), chunk.end());
        }
        partial.received = chunk.size();
        streams_.emplace(header->id, std::move(partial));
        return std::optional<SyncFrame>{};
    }
    bool end = kind == StreamSegmentKind::End;
    auto found = streams_.find(header->id);
    if (found == streams_.end())
        return std::unexpected(transport_error(end ? "stream end for unknown id" : "stream data for unknown id"));
    Partial* partial = &found->second;
    Partial taken;
    if (end) {
        // An end segment takes the stream out of the map before any check, so its slot and id are
        // free again even when a check fails. `partial` then has to point at the moved copy, as
        // the map's entry is gone.
        taken = std::move(found->second);
        streams_.erase(found);
        partial = &taken;
    }
    // The offset must be just what has arrived so far, which rules out gaps, repeats and swapped
    // segments.
    if (header->second != partial->received)
        return std::unexpected(transport_error(end ? "stream offset mismatch at end" : "stream offset mismatch"));
    // Written as a subtraction because `received` never exceeds `declared`, so it can't wrap
    // around.
    if (header->rest.size() > partial->declared - partial->received)
        return std::unexpected(
            transport_error(end ? "stream end exceeds declared size" : "stream data exceeds declared size"));
    if (partial->kept) partial->buffer.insert(partial->buffer.end(), header->rest.begin(), header->rest.end());
    partial->received += header->rest.size();
    if (!end) return std::optional<SyncFrame>{};
    if (partial->received != partial->declared)
        return std::unexpected(transport_error("reassembled stream size mismatch"));
    // Noted only once the whole stream has arrived with the right size, not when it was announced.
    if (partial->oversized) oversized_ = std::pair{partial->sub_opcode, partial->declared};
    if (!partial->kept) return std::optional<SyncFrame>{};
    return std::optional<SyncFrame>{
        SyncFrame{partial->opcode, partial->sub_opcode, partial->encoding, std::move(partial->buffer)}};
}

} // namespace ambro::sync
