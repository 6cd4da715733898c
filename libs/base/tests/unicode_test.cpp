/*
 * Checks lower-casing, accent folding and white-space trimming of UTF-8 text with tables of input
 * and expected bytes. Non-ASCII text is spelled as byte escapes, so composed and decomposed forms,
 * which look alike, stay distinct. Lower-casing and folding both turn a bad byte into U+FFFD and
 * carry embedded NULs through.
 */
#include "base/unicode.hpp"

#include <gtest/gtest.h>

namespace base::unicode {
namespace {

TEST(Unicode, LowerCasesFullUnicode)
{
    // The length may change: İ grows from two bytes to three. The NUL case needs an explicit
    // length, as a view of the bare literal would stop at the first NUL.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"MUSIC", "music"},
        {"\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"},                                               // ÉTÉ → été
        {"\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91", "\xCF\x83\xCE\xBF\xCF\x86\xCE\xB9\xCE\xB1"}, // ΣΟΦΙΑ
        {"\xD0\x9C\xD0\xA3\xD0\x97\xD0\xAB\xD0\x9A\xD0\x90",
         "\xD0\xBC\xD1\x83\xD0\xB7\xD1\x8B\xD0\xBA\xD0\xB0"}, // МУЗЫКА
        {"\xC4\xB0", "i\xCC\x87"},                            // İ → i + combining dot
        {"already lower 123", "already lower 123"},
        {"bad\xFF", "bad\xEF\xBF\xBD"},
        {std::string_view("A\0B\0", 4), std::string_view("a\0b\0", 4)},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(to_lower(input), expected) << input;
    }
}

TEST(Unicode, FoldsAccentsAndCompatibilityForms)
{
    // Latin and Greek accents go, but Devanagari vowel signs, which are marks too, must stay. One
    // literal is split before "ber" because the hex escape would otherwise swallow the b and the
    // e.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"Caf\xC3\xA9", "Cafe"},  // precomposed é
        {"Cafe\xCC\x81", "Cafe"}, // e + combining acute
        {"\xC3\x89T\xC3\x89 \xC3\xB1o\xC3\xB1o \xC3\xBC"
         "ber",
         "ETE nono uber"},
        {"\xCE\xAC\xCE\xBB\xCF\x86\xCE\xB1", "\xCE\xB1\xCE\xBB\xCF\x86\xCE\xB1"},         // άλφα → αλφα
        {"\xEF\xAC\x81ne \xEF\xBC\xA6\xEF\xBD\x95\xEF\xBD\x8C\xEF\xBD\x8C", "fine Full"}, // ligature, full width
        {"\xED\x95\x9C\xEA\xB5\xAD", "\xED\x95\x9C\xEA\xB5\xAD"},                         // 한국 stays composed
        {"\xE0\xA4\xB9\xE0\xA4\xBF\xE0\xA4\x82\xE0\xA4\xA6\xE0\xA5\x80",
         "\xE0\xA4\xB9\xE0\xA4\xBF\xE0\xA4\x82\xE0\xA4\xA6\xE0\xA5\x80"}, // हिंदी keeps its vowel signs
        {"bad\xFF", "bad\xEF\xBF\xBD"},
        {std::string_view("\xC3\xA9\0\xC3\xA8", 5), std::string_view("e\0e", 3)},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(fold_accents(input), expected) << input;
}

TEST(Unicode, TrimsUnicodeWhiteSpace)
{
    // Only the ends are trimmed, so inner spaces stay.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"  a b  ", "a b"},
        {"\t\n x\r\n", "x"},
        {"\xE3\x80\x80wide\xE3\x80\x80", "wide"}, // ideographic space
        {"\xC2\xA0nbsp\xC2\xA0", "nbsp"},
        {"   ", ""},
        {"", ""},
        {"\xE2\x80\x8Bzw", "\xE2\x80\x8Bzw"}, // zero-width space is not white space
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(trim(input), expected) << input;
    }
    // The trailing space must survive here, unlike with trim.
    EXPECT_EQ(trim_start("\xE3\x80\x80 a b "), "a b ");
    EXPECT_EQ(trim_start(" \t"), "");
}

} // namespace
} // namespace base::unicode
