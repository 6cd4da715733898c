/*
 * Checks UTF-8 repair, validation, slicing by code point and encoding. One table serves both
 * repair and validation: text counts as valid exactly when its expected repair equals the input.
 */
#include "base/utf8.hpp"

#include <gtest/gtest.h>

namespace base::utf8 {
namespace {

struct LossyCase {
    std::string_view input;
    std::string_view expected;
};

// E2 82 is the start of a good sequence, so it gives one U+FFFD as a whole; ED A0 80 gives three,
// since A0 cannot follow ED and each byte then stands alone.
TEST(Utf8, LossyReplacesEachMaximalInvalidSubsequence)
{
    const LossyCase cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"a\x80z", "a\xEF\xBF\xBDz"}, // lone continuation byte
        {"\xC3", "\xEF\xBF\xBD"},     // truncated at the end
        {"\xE2\x82", "\xEF\xBF\xBD"}, // one replacement for a cut prefix
        {"\xE2\x82x", "\xEF\xBF\xBDx"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                                 // overlong lead
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                 // surrogate
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // above U+10FFFF
        {"\xF0\x9F\x98", "\xEF\xBF\xBD"},
        {"\xFF\xFE", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {std::string_view("a\0b", 3), std::string_view("a\0b", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(to_lossy(c.input), c.expected) << testing::PrintToString(std::string(c.input));
        EXPECT_EQ(is_valid(c.input), c.input == c.expected);
    }
}

TEST(Utf8, SlicesByCodePoint)
{
    std::string_view text = "a\xC3\xA9\xF0\x9F\x98\x80z"; // a é 😀 z
    EXPECT_EQ(code_point_count(text), 4u);
    // Start and count are in code points: two from index 1 are six bytes. A start past the end
    // gives an empty slice, not an error.
    EXPECT_EQ(slice_code_points(text, 1, 2), "\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(slice_code_points(text, 3), "z");
    EXPECT_EQ(slice_code_points(text, 9, 1), "");
    EXPECT_EQ(slice_code_points(text, 0, 0), "");
}

TEST(Utf8, AppendEncodesAndReplacesSurrogates)
{
    std::string out;
    append(out, U'\u00E9');
    append(out, U'\U0001F600');
    // A surrogate has no UTF-8 form, so U+FFFD is written.
    append(out, 0xD800);
    EXPECT_EQ(out, "\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBD");
}

} // namespace
} // namespace base::utf8
