#include "base/quote.hpp"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(Quote, EscapesWhatWouldBreakOneLine)
{
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", "\"\""},
        {"plain", "\"plain\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"l1\nl2\r\t", "\"l1\\nl2\\r\\t\""},
        {"\x1b[0m\x7f", "\"\\u{1b}[0m\\u{7f}\""},
        {std::string_view("\0", 1), "\"\\u{0}\""},
        {"caf\xC3\xA9", "\"caf\xC3\xA9\""},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(quoted(input), expected);
}

} // namespace
} // namespace base
