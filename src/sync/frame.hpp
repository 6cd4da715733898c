#pragma once

// Frames inside Noise transport messages, stream segments for payloads too large for one frame,
// and the gzip coding of data payloads.

#include "sync_error.hpp"

#include "base/bytes.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ambro::sync {

enum class SyncOpcode : std::uint8_t { Ping = 0, Pong = 1, Notify = 2, Stream = 3, Data = 4 };
enum class NotifyKind : std::uint8_t { Authorized = 0, Unauthorized = 1 };
enum class StreamSegmentKind : std::uint8_t { Start = 0, Data = 1, End = 2 };
enum class SyncDataKind : std::uint8_t { StateExchange = 150, Subscriptions = 202, History = 203 };
enum class ContentEncoding : std::uint8_t { Raw = 0, Gzip = 1 };

inline constexpr std::size_t frame_header_size = 7;
inline constexpr std::size_t max_noise_message = 65535;
inline constexpr std::size_t max_frame_plaintext = max_noise_message - 16;
inline constexpr std::size_t max_frame_payload = max_frame_plaintext - frame_header_size; // 65,512
inline constexpr std::size_t first_chunk_size = max_frame_payload - 11;                   // 65,501
inline constexpr std::size_t later_chunk_size = max_frame_payload - 8;                    // 65,504
inline constexpr std::size_t max_payload_bytes = 8 * 1024 * 1024;
// What a peer may declare for a stream the desktop does not use, counted and dropped: the
// peer's own limit. A stream that is kept may be declared at most `max_payload_bytes`.
inline constexpr std::size_t max_stream_declaration = 10'000'000;
inline constexpr std::size_t max_open_streams = 4;

struct SyncFrame {
    std::uint8_t opcode = 0;
    std::uint8_t sub_opcode = 0;
    std::uint8_t encoding = 0;
    base::Bytes payload;
    friend bool operator==(const SyncFrame&, const SyncFrame&) = default;
};

struct FrameDecodeError {
    enum class Kind : std::uint8_t { TooShort, SizeMismatch } kind = Kind::TooShort;
    std::uint32_t size_field = 0;
    std::uint32_t actual = 0;

    std::string text() const;
};

// The protocol's 32-bit fields are little-endian.
void put_u32(base::Bytes& out, std::uint32_t value);
std::uint32_t read_u32(const std::uint8_t* at);

std::expected<SyncFrame, FrameDecodeError> parse_frame(base::ByteView plaintext);
base::Bytes build_frame(std::uint8_t opcode, std::uint8_t sub_opcode, std::uint8_t encoding, base::ByteView payload);

struct SegmentHeader {
    std::uint32_t id = 0;
    std::uint32_t second = 0; // total size for Start, offset for Data and End
    base::ByteView rest;
};
SyncResult<SegmentHeader> split_segment_header(base::ByteView payload);

// The frames one encoded payload travels in: one frame, or a stream of segments.
SyncResult<std::vector<base::Bytes>> plan_frames(std::uint8_t opcode, std::uint8_t sub_opcode, std::uint8_t encoding,
                                                 base::ByteView encoded, std::uint32_t stream_id);

SyncResult<base::Bytes> gzip_compress(base::ByteView bytes);
// Inflates at most `limit` bytes; more is an error, as is a corrupt stream.
SyncResult<base::Bytes> gunzip_bounded(base::ByteView bytes, std::size_t limit);
// The error of a payload that inflates beyond its bound.
inline constexpr std::string_view inflate_bound_exceeded = "decompressed sync payload exceeds resource bound";
// How many bytes a gzip stream inflates to, counted without keeping them, up to `cap`; none when
// it is corrupt.
std::optional<std::size_t> gunzip_size(base::ByteView bytes, std::size_t cap);

// A Data payload by sub-opcode, inflated when gzipped (at most 8 MiB).
struct DataPayload {
    std::uint8_t sub_opcode = 0;
    base::Bytes bytes;
};
SyncResult<std::optional<DataPayload>> decode_data_payload(const SyncFrame& frame);

// Reassembles inbound streams. Streams of Data payloads that `wanted` refuses are counted, not
// kept, so a peer's large unused payloads cost no memory.
class StreamAssembler {
public:
    using Wanted = std::function<bool(std::uint8_t sub_opcode)>;

    // A completed stream comes back as a frame with the Start's opcode, sub-opcode and encoding.
    SyncResult<std::optional<SyncFrame>> accept(std::uint8_t segment_kind, base::ByteView payload,
                                                const Wanted& wanted);
    std::size_t open_streams() const { return streams_.size(); }
    // A kept payload of this sub-opcode declared beyond the payload bound is counted instead of
    // refused; its end is reported by `take_oversized`.
    void tolerate_oversized(std::uint8_t sub_opcode) { tolerated_ = sub_opcode; }
    // The sub-opcode and declared size of a tolerated payload too large to keep that has just
    // ended; each is answered once.
    std::optional<std::pair<std::uint8_t, std::size_t>> take_oversized() { return std::exchange(oversized_, {}); }

private:
    struct Partial {
        base::Bytes buffer;
        std::size_t received = 0;
        std::size_t declared = 0;
        std::uint8_t opcode = 0;
        std::uint8_t sub_opcode = 0;
        std::uint8_t encoding = 0;
        bool kept = false;
        bool oversized = false;
    };
    std::map<std::uint32_t, Partial> streams_;
    std::optional<std::uint8_t> tolerated_;
    std::optional<std::pair<std::uint8_t, std::size_t>> oversized_;
};

} // namespace ambro::sync
