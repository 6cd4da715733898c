/*
 * Feeds whole JSON texts through parse, decode_document and decode_document_located, and checks
 * rules that belong to the document and not to one type: nesting depth, UTF-8, syntax errors with
 * their positions, wide integers and reuse of parsers. Tree has no fields to satisfy, so it serves
 * where the reader itself is tested, while Continuation shows what a record makes of the same
 * text. A result holds either the value or an Error, whose message and position are compared
 * exactly. The parser a thread keeps is state that outlives a single call, and the later tests
 * measure it or decode while it is in use.
 */
#include "test_records.hpp"

#include "parser_pool.hpp"
#include "json/locate.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <thread>

namespace json::testing {
namespace {

// nested(2, "1") gives [[1]]. With no inner text the innermost array is empty and the depth is
// exactly `levels`; an object passed as inner adds one more.
std::string nested(std::size_t levels, std::string_view inner = "")
{
    return std::string(levels, '[') + std::string(inner) + std::string(levels, ']');
}

TEST(JsonDocument, NestingLimitCountsSkippedValuesToo)
{
    // 127 levels hold values as well as nothing; a value is no level of its own.
    for (std::string_view inner : {"", "1", "123456789012345678901234567890", R"({"a":null})"}) {
        // The object is a level itself, so 126 arrays around it reach the same 127 as bare arrays
        // do.
        std::size_t levels = inner.starts_with('{') ? 126 : 127;
        auto decoded = parse<Tree>(nested(levels, inner));
        // The streamed text is evaluated only when the check fails, so error() is not called on a
        // good result.
        EXPECT_TRUE(decoded) << inner << ": " << decoded.error().text();
        auto too_deep = parse<Tree>(nested(levels + 1, inner));
        ASSERT_FALSE(too_deep) << inner;
        EXPECT_EQ(too_deep.error().message, "recursion limit exceeded");
        // Column 128 fits both kinds of input: it is the 128th bracket, or the brace that follows
        // 127 brackets.
        EXPECT_EQ(too_deep.error().position, (Position{1, 128}));
    }

    // The record's own object is level 1; an unknown key's value takes 126 more.
    for (std::string_view inner : {"", R"("deep")"}) {
        // 1 + 126 = 127 levels, the deepest allowed; one more array below makes 128. Skipping a
        // value therefore has to count depth just as decoding it does.
        std::string skipped_126 = R"({"token":"a","skip":)" + nested(126, inner) + "}";
        auto decoded = parse<Continuation>(skipped_126);
        ASSERT_TRUE(decoded) << inner << ": " << decoded.error().text();
        EXPECT_EQ(decoded->token, "a");
        std::string skipped_127 = R"({"token":"a","skip":)" + nested(127, inner) + "}";
        auto refused = parse<Continuation>(skipped_127);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().message, "recursion limit exceeded");
    }
}

TEST(JsonDocument, InvalidUtf8IsReplacedNotRefused)
{
    // C3 opens a two-byte sequence that '(' cannot continue, so only C3 is replaced and '('
    // survives. FF is never valid. The unknown key ends in two bytes of a three-byte sequence and
    // must not fail the record either.
    auto decoded = parse<Continuation>("{\"token\":\"a\xC3(b\xFF\",\"x\xE2\x82\":1}");
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_EQ(decoded->token, "a\xEF\xBF\xBD(b\xEF\xBF\xBD");
}

TEST(JsonDocument, OwnPayloadsRefuseInvalidUtf8AtTheFirstBadByte)
{
    auto refused = decode_document_located<Continuation>("{\n \"token\":\"a\xC3(b\"}");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "invalid unicode code point at line 2 column 12");
    EXPECT_TRUE(decode_document_located<Continuation>("{\"token\":\"\xC3\xA9\"}"));
}

TEST(JsonDocument, OnlyWhitespaceMayFollowTheDocument)
{
    EXPECT_TRUE(parse<Continuation>(" \n{\"token\":\"a\"}\r\n\t "));
    struct Case {
        std::string_view input;
        std::string_view message;
        Position position;
    };
    // Positions mostly name the offending byte: in the first case the object fills columns 1 to
    // 13, and the second one starts at 15. At the end of input it is the last byte read, hence
    // column 0 for empty text, and a number out of range is reported where it starts.
    const Case cases[] = {
        {R"({"token":"a"} {"token":"b"})", "trailing characters", {1, 15}},
        {"{\"token\":\"a\"}\n x", "trailing characters", {2, 2}},
        {"", "EOF while parsing a value", {1, 0}},
        {std::string_view{}, "EOF while parsing a value", {1, 0}}, // no data pointer at all
        {R"({"token":"a",})", "trailing comma", {1, 14}},
        {R"({"token" "a"})", "expected `:`", {1, 10}},
        {R"({"token":"a")", "EOF while parsing an object", {1, 12}},
        {"{\"token\":\"a\nb\"}", "control character (\\u0000-\\u001F) found while parsing a string", {1, 12}},
        {R"({"token":tru})", "expected ident", {1, 13}},
        {R"({"token":01})", "expected `,` or `}`", {1, 11}},
        {R"({"token":"\q"})", "invalid escape", {1, 12}},
        {R"(["\ud800"])", "unexpected end of hex escape", {1, 9}},
        {R"([1e999])", "number out of range", {1, 2}},
    };
    for (const auto& [input, message, position] : cases) {
        auto result = parse<Tree>(input);
        ASSERT_FALSE(result) << input;
        EXPECT_EQ(result.error().message, message) << input;
        EXPECT_EQ(result.error().position, position) << input;
        EXPECT_EQ(result.error().text(),
                  fmt::format("{} at line {} column {}", message, position.line, position.column));
    }
}

TEST(JsonDocument, IntegersWiderThan64BitsReadAsFloats)
{
    // An unknown key with a huge count must not cost the whole reply.
    auto skipped = parse<Continuation>(R"({"token":"a","total":123456789012345678901234567890})");
    ASSERT_TRUE(skipped) << skipped.error().message;

    // The first number is the largest 64-bit unsigned value and stays an integer. The second is
    // one above it and the third one below the smallest signed value, so both become doubles.
    auto tree = parse<Tree>(R"([18446744073709551615,18446744073709551616,-9223372036854775809])");
    ASSERT_TRUE(tree) << tree.error().message;
    const auto& items = std::get<Tree::Array>(tree->value);
    EXPECT_EQ(items[0], Tree{std::uint64_t{18446744073709551615u}});
    EXPECT_EQ(items[1], Tree{18446744073709551616.0});
    EXPECT_EQ(items[2], Tree{-9223372036854775809.0});

    // The twenty nines have already been rounded to 1e+20 when the u32 field sees them, so the
    // error speaks of a floating point and not of a range.
    EXPECT_EQ(failure<Continuation>(R"({"token":"a","count":99999999999999999999})"),
              "invalid type: floating point `1e+20`, expected u32");
}

TEST(JsonDocument, DecodesOnManyThreadsAtOnce)
{
    std::vector<std::thread> threads;
    // Each thread increments only its own element, so no lock is needed. A std::vector<bool> would
    // not do here, because its elements can share a byte.
    std::vector<int> good(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&good, t] {
            for (int i = 0; i < 200; ++i) {
                // Doubled braces are literal ones to fmt: t = 1, i = 5 gives
                // {"token":"t1-5","count":5}. Text that differs per thread and round would expose
                // a parser shared between threads.
                std::string body = fmt::format(R"({{"token":"t{}-{}","count":{}}})", t, i, i);
                auto decoded = parse<Continuation>(body);
                if (decoded && decoded->token == fmt::format("t{}-{}", t, i) && decoded->count == unsigned(i)) {
                    ++good[static_cast<std::size_t>(t)];
                }
            }
        });
    }
    // The counts may be read only after all threads have been joined.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(good, (std::vector<int>{200, 200, 200, 200}));
}

TEST(JsonDocument, NestedDocumentInsideADecoderKeepsTheOuterOne)
{
    // A field holding JSON text is decoded while the outer document is still being read.
    struct Envelope {
        Continuation inner;
        std::string after;
        // Passed to required<> as the codec of `inner`, it replaces the way Continuation would
        // otherwise be decoded from a value.
        struct Embedded {
            static Status decode(const Value& value, Continuation& out)
            {
                std::string text;
                if (auto status = decode_string(value, text); !status) return status;
                // This starts a second document while the outer one is still open, so it must not
                // take over the outer one's parser. `text` holds the unescaped inner JSON and
                // lives until the call has returned.
                auto inner = decode_document<Continuation>(text);
                if (!inner) return std::unexpected(inner.error());
                out = *inner;
                return {};
            }
        };
        static constexpr auto json_schema()
        {
            return record<Envelope>("Envelope", required<&Envelope::inner, Embedded>("inner"),
                                    required<&Envelope::after>("after"));
        }
    };
    // `after` follows `inner` in the text, so reading it shows that the outer document survived
    // the inner decode.
    auto decoded = parse<Envelope>(R"({"inner":"{\"token\":\"in\"}","after":"out"})");
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_EQ(decoded->inner.token, "in");
    EXPECT_EQ(decoded->after, "out");
}

// A thread keeps one parser between replies, grown to the largest reply it read up to the kept
// size (a reply of megabytes would otherwise fault in fresh buffers every time), but not the
// buffers of a reply past that size.
TEST(JsonDocument, AThreadKeepsOneParserGrownForRepliesUpToTheKeptSize)
{
    // Adds tags of 103 bytes (100 letters, two quotes, a comma) until the body reaches `bytes`,
    // then turns the last comma into the closing bracket. `bytes` must exceed the 21 opening
    // characters, or that step would overwrite the opening bracket.
    auto reply_of = [](std::size_t bytes) {
        std::string body = R"({"token":"t","tags":[)";
        while (body.size() < bytes) body += fmt::format(R"("{}",)", std::string(100, 'x'));
        body.back() = ']';
        return body + "}";
    };
    const std::string ordinary = reply_of(300 * 1024);
    const std::string megabytes = reply_of(5 * 1024 * 1024);
    const std::string larger = reply_of(detail::kept_parser_capacity + 1024 * 1024);
    // A thread of its own: the parsers other tests left on this one would count too.
    std::thread([&] {
        ASSERT_TRUE(parse<Continuation>(ordinary));
        EXPECT_GE(detail::kept_parser_bytes(), ordinary.size()) << "an ordinary reply's parser is kept";

        ASSERT_TRUE(parse<Continuation>(megabytes));
        EXPECT_GE(detail::kept_parser_bytes(), megabytes.size()) << "the parser grown for megabytes is kept";
        // Had the first parser been kept beside the grown one, the sum would be at least both
        // sizes together.
        EXPECT_LT(detail::kept_parser_bytes(), megabytes.size() + ordinary.size()) << "one parser, not two";
        std::size_t kept = detail::kept_parser_bytes();
        ASSERT_TRUE(parse<Continuation>(ordinary));
        EXPECT_EQ(detail::kept_parser_bytes(), kept) << "the grown parser reads the next ordinary reply";

        auto decoded = parse<Continuation>(larger);
        ASSERT_TRUE(decoded) << decoded.error().text();
        // The reply is 22 bytes plus 103 per tag, so the integer division gives the exact number
        // of tags.
        EXPECT_EQ(decoded->tags.size(), larger.size() / 103);
        // This relies on the 5 MiB reply being within kept_parser_capacity and on `larger` being
        // past it.
        EXPECT_EQ(detail::kept_parser_bytes(), kept) << "a larger reply's parser is given back, the kept one stays";
    }).join();
}

// A body whose buffer has room past its end is parsed where it lies; whatever that room holds
// must not change what is read, nor the errors and their positions.
TEST(JsonDocument, TextWithRoomPastItsEndReadsAsTheSameText)
{
    // The texts end in the middle of different things: a closed object, a bare number, a string,
    // an open string, nothing at all. A read past the end would show up differently in each.
    const std::string_view texts[] = {
        R"({"token":"a","count":7,"tags":["x","y"]})",
        R"(["ends in a string","\u00e9\"q"])",
        "12345",
        "\"a root string\"",
        "{\"token\":\"a\xC3(b\"}",                                 // repaired UTF-8
        R"({"token":"a","total":123456789012345678901234567890})", // integers wider than 64 bits
        R"({"token":"a",})",                                       // syntax error
        R"({"token":"unterminated)",
        "",
    };
    for (std::string_view text : texts) {
        // These bytes could close an open string, start an escape, lengthen a number, close an
        // object or break the UTF-8.
        for (char junk : {'"', '\\', '1', '}', '\xFF'}) {
            std::string body = std::string(text) + std::string(document_padding, junk);
            // Shrinking writes a terminator at the new end and leaves the rest of the junk behind
            // it, within the string's capacity. The assertion below makes sure that the room is
            // really there.
            body.resize(text.size());
            ASSERT_TRUE(DocumentText(body).padded());
            auto in_place = decode_document<Tree>(body);
            // A view cannot tell how much room lies past its end, unlike the std::string above, so
            // this call gives the reference result.
            auto copied = decode_document<Tree>(std::string_view(body));
            ASSERT_EQ(in_place.has_value(), copied.has_value()) << text;
            if (in_place) {
                EXPECT_EQ(*in_place, *copied) << text;
            } else {
                EXPECT_EQ(in_place.error().text(), copied.error().text()) << text;
            }
        }
    }
}

} // namespace
} // namespace json::testing
