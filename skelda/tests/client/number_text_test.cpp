/*
 * Pins how interface text such as view counts and video lengths turns into numbers, and what the
 * version and visitor-data patterns capture. Text without a usable value gives nullopt, so a
 * caller can tell it from zero.
 */
#include "util/number_text.hpp"
#include "util/regex.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace skelda::util {
namespace {

TEST(NumberText, CountsAsTheInterfaceWritesThem)
{
    // A suffix scales the decimal: 3.4M is 3.4 × 1,000,000 = 3,400,000. Twenty nines exceed the
    // 64-bit maximum and give nullopt, not a wrapped number.
    const std::pair<const char*, std::optional<std::uint64_t>> large[] = {
        {"1,234,567 views", 1234567},
        {"90K views", 90000},
        {"1.2K", 1200},
        {"3.4M views", 3400000},
        {"2.5B", 2500000000},
        {"987", 987},
        {"No views", std::nullopt},
        {"12 videos", 12},
        {"98.7K subscribers", 98700},
        {"99999999999999999999", std::nullopt},
    };
    for (auto [text, value] : large) EXPECT_EQ(parse_large_number(text), value) << text;
    EXPECT_EQ(parse_digits("like this video along with 1,024 other people"), 1024u);
    EXPECT_EQ(parse_digits("none"), std::nullopt);
}

TEST(NumberText, Durations)
{
    // 1:02:03 is 1 × 3600 + 2 × 60 + 3 = 3723. A fourth part or an empty first part is refused.
    const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
        {"1:02:03", 3723},         {"12:01", 721},        {"0:07", 7},        {"7", 7}, {"LIVE", std::nullopt},
        {"1:2:3:4", std::nullopt}, {":12", std::nullopt}, {"", std::nullopt},
    };
    for (auto [text, value] : cases) EXPECT_EQ(parse_duration(text), value) << text;
}

TEST(Regexes, CaptureOnlyTightClasses)
{
    EXPECT_EQ(
        get_cg_from_regex(client_version_regex(), R"({\"INNERTUBE_CONTEXT_CLIENT_VERSION\":\"2.20241216.05.00\"})", 1),
        "2.20241216.05.00");
    // The backslashes are literal characters in this raw string. They fail the whole match, so the
    // leading 2.2024 is not captured alone.
    EXPECT_EQ(get_cg_from_regex(client_version_regex(), R"("INNERTUBE_CONTEXT_CLIENT_VERSION":"2.2024\r\nX: 1")", 1),
              std::nullopt);
    EXPECT_EQ(get_cg_from_regex(visitor_data_regex(), R"("VISITOR_DATA":"Cgt_ab-c%3D%3D")", 1), "Cgt_ab-c%3D%3D");
    EXPECT_EQ(get_cg_from_regex(visitor_data_regex(), R"("VISITOR_DATA":"a b")", 1), std::nullopt);
    EXPECT_EQ(get_cg_from_regex(visitor_data_regex(), R"("VISITOR_DATA":"x")", 5), std::nullopt);
}

} // namespace
} // namespace skelda::util
