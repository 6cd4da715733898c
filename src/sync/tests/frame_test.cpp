/*
 * Checks the wire format from both sides: payloads are split into frames, parsed and reassembled,
 * and crafted segments must fail with exact messages. The size bounds are tested at their edge,
 * for streams that are kept, for streams that are only counted and for gzip payloads as they
 * inflate. Later tests cover the base64 spellings accepted for keys and the shortening of the
 * announced name. The helpers build predictable bytes and hand-made segments, so each expected
 * number can be worked out from the inputs.
 */
#include "frame.hpp"
#include "session.hpp"
#include "stream_segment.hpp"

#include <gtest/gtest.h>

#include <random>

namespace ambro::sync {
namespace {

base::Bytes filler(std::size_t size)
{
    base::Bytes bytes(size);
    // Gives 7, 38, 69 and so on, modulo 256. As 31 is odd, the pattern repeats only after 256
    // bytes, so a chunk put back in the wrong place shows up unless it is off by a multiple of
    // 256.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + 7);
    return bytes;
}

std::uint32_t u32_at(const base::Bytes& bytes, std::size_t at)
{
    // Little-endian: the bytes 9, 0, 0, 0 read as 9. The caller must make sure that four bytes
    // follow the position.
    return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 | std::uint32_t(bytes[at + 2]) << 16 |
           std::uint32_t(bytes[at + 3]) << 24;
}

// One expected stream frame: sub-opcode 0 starts a stream, 1 continues it and 2 ends it. The
// offset of a start is not compared, because that segment carries the total size in its place.
struct PlannedFrame {
    std::uint8_t sub_opcode;
    std::size_t chunk;
    std::uint32_t offset;
};

// Frame plaintexts and segments for payloads at and around the single-frame limit.
TEST(SyncFrames, PayloadsSplitIntoSegmentsAtTheFrameLimit)
{
    struct Case {
        std::size_t size;
        std::vector<PlannedFrame> frames; // empty: one plain frame
    };
    // The chunks add up to the payload: 65,501 + 65,504 + 65,504 + 3,491 = 200,000. Each offset is
    // the sum of the chunks before it, so the last one is 196,509.
    const Case cases[] = {
        {65'512, {}},
        {65'513, {{0, 65'501, 0}, {2, 12, 65'501}}},
        {200'000, {{0, 65'501, 0}, {1, 65'504, 65'501}, {1, 65'504, 131'005}, {2, 3'491, 196'509}}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.size);
        base::Bytes payload = filler(each.size);
        // The last argument is the stream id that each segment must repeat.
        auto frames = plan_frames(4, 202, 1, payload, 9).value();
        if (each.frames.empty()) {
            ASSERT_EQ(frames.size(), 1u);
            // 65,512 bytes of payload and the 7-byte header. The 16 added below are the cipher's
            // authentication tag, which brings the message to 65,535, the largest Noise allows.
            EXPECT_EQ(frames[0].size(), 65'519u);
            EXPECT_LE(frames[0].size() + 16, max_noise_message);
            continue;
        }
        ASSERT_EQ(frames.size(), each.frames.size());
        StreamAssembler assembler;
        std::optional<SyncFrame> completed;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            auto frame = parse_frame(frames[i]).value();
            EXPECT_EQ(frame.opcode, std::uint8_t(SyncOpcode::Stream));
            EXPECT_EQ(frame.sub_opcode, each.frames[i].sub_opcode);
            EXPECT_EQ(u32_at(frame.payload, 0), 9u); // stream id
            // Each segment has a 4-byte id and a 4-byte number; the first adds three bytes for the
            // payload's opcode, sub-opcode and encoding. A full start chunk is therefore three
            // bytes shorter than a full data chunk.
            std::size_t header = i == 0 ? 11 : 8;
            EXPECT_EQ(frame.payload.size() - header, each.frames[i].chunk);
            std::uint32_t second = i == 0 ? static_cast<std::uint32_t>(each.size) : each.frames[i].offset;
            EXPECT_EQ(u32_at(frame.payload, 4), second);
            EXPECT_LE(frames[i].size() + 16, max_noise_message);
            auto accepted = assembler.accept(frame.sub_opcode, frame.payload, [](std::uint8_t) { return true; });
            ASSERT_TRUE(accepted) << accepted.error().text();
            // The outer result tells whether the segment was valid, the inner one holds a frame
            // only once the stream is complete.
            if (*accepted) completed = std::move(**accepted);
        }
        ASSERT_TRUE(completed);
        EXPECT_EQ(completed->sub_opcode, 202);
        EXPECT_EQ(completed->encoding, 1);
        EXPECT_EQ(completed->payload, payload);
        // A finished stream must give up its place, as the number of open streams is limited.
        EXPECT_EQ(assembler.open_streams(), 0u);
    }
}

TEST(SyncFrames, ParseRefusesShortAndMismatchedFrames)
{
    EXPECT_EQ(parse_frame(base::Bytes{3, 0, 0, 0}).error().text(), "packet shorter than header (7 bytes)");
    base::Bytes frame = build_frame(4, 202, 0, filler(5));
    frame.pop_back();
    // The size field leaves out its own four bytes: 3 header bytes and 5 of payload make 8. With
    // the last byte gone, 11 bytes remain, and 11 less 4 is 7.
    EXPECT_EQ(parse_frame(frame).error().text(), "incomplete packet: size field 8 != actual 7");
    auto parsed = parse_frame(build_frame(2, 1, 0, {})).value();
    // A header without payload is a valid frame, not a short one.
    EXPECT_EQ(parsed, (SyncFrame{2, 1, 0, {}}));
}

// What follows the id and the declared size in a start segment: opcode 4, the sub-opcode, encoding
// 0 for raw, then the first chunk.
base::Bytes start_rest(std::uint8_t sub_opcode, std::size_t chunk)
{
    base::Bytes rest{4, sub_opcode, 0};
    base::Bytes bytes = filler(chunk);
    rest.insert(rest.end(), bytes.begin(), bytes.end());
    return rest;
}

// Crafted segment sequences: each must end in its error with no more than the declared memory.
TEST(SyncFrames, CraftedSegmentsEndInTheirErrors)
{
    struct Step {
        std::uint8_t kind;
        base::Bytes payload;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::string error; // of the last step
    };
    // A segment is given as id, then declared size or offset, then the rest. After a start with 2
    // of 10 bytes, 9 more at offset 2 would reach 11, and an end with 1 byte stops at 3; both must
    // fail. A start with only two bytes after its numbers is one short of the 11 it needs.
    const Case cases[] = {
        {"short header", {{0, base::Bytes(7, 0)}}, "stream segment too short"},
        {"start without its header", {{0, segment(1, 10, {4, 202})}}, "stream segment too short"},
        {"declared beyond the peer's limit",
         {{0, segment(1, 10'000'001, start_rest(202, 1))}},
         "stream declaration exceeds resource bounds"},
        // A payload the desktop keeps is bounded by 8 MiB, whatever its encoding.
        {"a kept raw stream beyond 8 MiB",
         {{0, segment(1, max_payload_bytes + 1, start_rest(202, 1))}},
         "stream declaration exceeds resource bounds"},
        {"first chunk beyond the declaration",
         {{0, segment(1, 2, start_rest(202, 3))}},
         "stream declaration exceeds resource bounds"},
        {"id in use",
         {{0, segment(1, 10, start_rest(202, 1))}, {0, segment(1, 10, start_rest(202, 1))}},
         "stream declaration exceeds resource bounds"},
        {"fifth stream",
         {{0, segment(1, 10, start_rest(202, 1))},
          {0, segment(2, 10, start_rest(202, 1))},
          {0, segment(3, 10, start_rest(202, 1))},
          {0, segment(4, 10, start_rest(202, 1))},
          {0, segment(5, 10, start_rest(202, 1))}},
         "stream declaration exceeds resource bounds"},
        {"data for unknown id", {{1, segment(7, 0, filler(1))}}, "stream data for unknown id"},
        {"end for unknown id", {{2, segment(7, 0, filler(1))}}, "stream end for unknown id"},
        {"data at a wrong offset",
         {{0, segment(1, 10, start_rest(202, 2))}, {1, segment(1, 3, filler(1))}},
         "stream offset mismatch"},
        {"data beyond the declaration",
         {{0, segment(1, 10, start_rest(202, 2))}, {1, segment(1, 2, filler(9))}},
         "stream data exceeds declared size"},
        {"end at a wrong offset",
         {{0, segment(1, 10, start_rest(202, 2))}, {2, segment(1, 1, filler(1))}},
         "stream offset mismatch at end"},
        {"end beyond the declaration",
         {{0, segment(1, 10, start_rest(202, 2))}, {2, segment(1, 2, filler(9))}},
         "stream end exceeds declared size"},
        {"end short of the declaration",
         {{0, segment(1, 10, start_rest(202, 2))}, {2, segment(1, 2, filler(1))}},
         "reassembled stream size mismatch"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        StreamAssembler assembler;
        for (std::size_t i = 0; i < each.steps.size(); ++i) {
            // Every kind is wanted here, so the stricter bound for kept payloads applies as well.
            auto accepted =
                assembler.accept(each.steps[i].kind, each.steps[i].payload, [](std::uint8_t) { return true; });
            // Steps before the last must succeed, or the case would fail for another reason than
            // the one it names.
            if (i + 1 < each.steps.size()) {
                ASSERT_TRUE(accepted) << accepted.error().text();
            } else {
                ASSERT_FALSE(accepted);
                EXPECT_EQ(accepted.error().text(), "transport error: " + each.error);
            }
        }
    }
}

TEST(SyncFrames, UnusedStreamsAreCountedNotKept)
{
    StreamAssembler assembler;
    // Stands for a desktop that uses sub-opcode 203 alone; 210 below is then counted and thrown
    // away.
    auto only_history = [](std::uint8_t kind) { return kind == 203; };
    // A kept stream may be declared at the bound exactly.
    ASSERT_TRUE(assembler.accept(0, segment(2, max_payload_bytes, start_rest(203, 1)), only_history));
    // A 10,000,000-byte declaration of a payload the desktop does not use costs nothing.
    ASSERT_TRUE(assembler.accept(0, segment(1, 10'000'000, start_rest(210, 100)), only_history));
    // 100 bytes came with the start, so the end sits at offset 100 and its 9,999,900 bytes reach
    // the declared 10,000,000 exactly.
    auto end = assembler.accept(2, segment(1, 100, filler(9'999'900)), only_history);
    ASSERT_TRUE(end) << end.error().text();
    // Success without a frame: the stream ended correctly, but nothing was kept to hand over.
    EXPECT_FALSE(*end);
}

TEST(SyncFrames, InflationStopsAtEightMebibytes)
{
    base::Bytes exact(max_payload_bytes, 'a');
    auto at_limit = gzip_compress(exact).value();
    EXPECT_LT(at_limit.size(), 20'000u); // a bomb: tiny on the wire
    // Encoding 1 marks the payload as gzip.
    auto inflated = decode_data_payload(SyncFrame{4, 203, 1, at_limit});
    ASSERT_TRUE(inflated) << inflated.error().text();
    EXPECT_EQ((*inflated)->bytes.size(), max_payload_bytes);

    // One byte past the bound turns the same payload from accepted to refused.
    exact.push_back('a');
    auto over = decode_data_payload(SyncFrame{4, 203, 1, gzip_compress(exact).value()});
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().text(), "transport error: decompressed sync payload exceeds resource bound");

    auto corrupt = gzip_compress(base::as_bytes("hello")).value();
    corrupt[corrupt.size() / 2] ^= 0xff;
    EXPECT_FALSE(decode_data_payload(SyncFrame{4, 203, 1, corrupt}));
    // A stream cut after 40 bytes must be an error, not a shorter payload.
    EXPECT_FALSE(decode_data_payload(SyncFrame{4, 203, 1, base::Bytes(at_limit.begin(), at_limit.begin() + 40)}));
    // Any encoding but gzip is raw; other opcodes carry no data payload.
    EXPECT_EQ((*decode_data_payload(SyncFrame{4, 202, 7, {1, 2}}).value()).bytes, (base::Bytes{1, 2}));
    // No error here, only an empty optional: the frame is valid but carries no data.
    EXPECT_FALSE(decode_data_payload(SyncFrame{2, 0, 0, {}}).value());
}

TEST(SyncFrames, Base64AnyFormAndTheAnnouncedName)
{
    base::Bytes key = filler(32);
    std::string standard = encode_base64(key);
    std::string url = standard;
    for (char& c : url) c = c == '+' ? '-' : c == '/' ? '_' : c;
    // 32 bytes encode to 44 characters ending in one "=", so the forms are both alphabets with and
    // without padding, and the standard one with white space around it.
    for (std::string text : {standard, standard.substr(0, standard.find('=')), url, url.substr(0, url.find('=')),
                             "  " + standard + "\n"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(decode_base64_any(text).value(), key);
    }
    EXPECT_EQ(decode_base64_any("%%%").error().text(), "pairing failed: invalid base64 value");

    EXPECT_EQ(announced_name("Kesto Ambro"), "Kesto Ambro");
    // The accent takes two bytes in UTF-8, so the name is 65 bytes long. Cutting at 64 would leave
    // half a character, so the whole accent goes and 63 bytes remain.
    std::string long_name = std::string(63, 'a') + "é"; // the accent would straddle byte 64
    EXPECT_EQ(announced_name(long_name), std::string(63, 'a'));
    // Single-byte characters can be cut at the limit itself.
    EXPECT_EQ(announced_name(std::string(80, 'b')).size(), 64u);
}

} // namespace
} // namespace ambro::sync
