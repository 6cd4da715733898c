/*
 * Checks the exact text of the count, relative-time and timecode formatters at the values where
 * their unit or layout changes.
 */
#include "kesto_ui/text/format.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace kesto_ui::format {
namespace {

TEST(Format, CompactCountTruncatesAndNeverReachesTheNextUnitsWorth)
{
    struct Case {
        std::uint64_t count;
        std::string_view text;
    };
    // The decimal is cut, not rounded, and shown only below ten units and when not zero: 1999
    // gives "1.9K", 10500 "10K", 1000 "1K". T is the last unit, so larger counts just gain digits.
    const Case cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1K"},
        {1250, "1.2K"},
        {1999, "1.9K"},
        {10500, "10K"},
        {842000, "842K"},
        {999999, "999K"},
        {1000000, "1M"},
        {6400000, "6.4M"},
        {1000000000, "1B"},
        {2500000000000, "2.5T"},
        {UINT64_MAX, "18446744T"},
    };
    for (const auto& c : cases) EXPECT_EQ(compact_count(c.count), c.text) << c.count;
}

TEST(Format, RelativePicksTheLargestWholeUnit)
{
    struct Case {
        std::int64_t seconds;
        std::string_view text;
    };
    constexpr std::int64_t day = 86400;
    // A month counts as 30 days and a year as 365, so 364 days is 364 / 30 = 12 whole months.
    // Negative ages read as "now".
    const Case cases[] = {
        {-5, "now"},
        {59, "now"},
        {60, "1 minute ago"},
        {3599, "59 minutes ago"},
        {7200, "2 hours ago"},
        {day, "1 day ago"},
        {6 * day, "6 days ago"},
        {7 * day, "1 week ago"},
        {29 * day, "4 weeks ago"},
        {30 * day, "1 month ago"},
        {364 * day, "12 months ago"},
        {365 * day, "1 year ago"},
        {INT64_MAX, "292471208677 years ago"},
    };
    for (const auto& c : cases) EXPECT_EQ(relative(c.seconds), c.text) << c.seconds;
}

TEST(Format, TimecodeShowsHoursOnlyWhenThereAreAny)
{
    EXPECT_EQ(timecode(0), "0:00");
    EXPECT_EQ(timecode(7), "0:07");
    EXPECT_EQ(timecode(754), "12:34");
    EXPECT_EQ(timecode(3599), "59:59");
    // 3600 + 2 * 60 + 3: minutes are padded to two digits once hours precede them.
    EXPECT_EQ(timecode(3723), "1:02:03");
    EXPECT_EQ(timecode(100 * 3600), "100:00:00");
}

} // namespace
} // namespace kesto_ui::format
