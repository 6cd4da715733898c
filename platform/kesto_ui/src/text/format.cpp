/*
 * Turns counts, ages and durations into short display strings, cutting fractions off rather than
 * rounding up. The functions share no state and do not call one another; whole_seconds yields the
 * unsigned type that timecode takes.
 */
#include "kesto_ui/text/format.hpp"

#include <cmath>
#include <fmt/format.h>

#include <array>

namespace kesto_ui::format {

std::string compact_count(std::uint64_t count)
{
    struct Unit {
        std::uint64_t size;
        char suffix;
    };
    // Largest first, since the loop stops at the first unit that fits.
    static constexpr std::array<Unit, 4> units{
        {{1'000'000'000'000ull, 'T'}, {1'000'000'000ull, 'B'}, {1'000'000ull, 'M'}, {1'000ull, 'K'}}};
    for (const auto& unit : units) {
        if (count < unit.size) continue;
        std::uint64_t whole = count / unit.size;
        // One truncated decimal below 10 of a unit, so 999,999 reads "999K" and never "1000K".
        std::uint64_t tenth = (count % unit.size) / (unit.size / 10);
        // 1,250,000 leaves 250,000, hence tenth 2 and "1.2M"; 2,040,000 has tenth 0 and reads
        // "2M".
        if (whole < 10 && tenth != 0) return fmt::format("{}.{}{}", whole, tenth, unit.suffix);
        return fmt::format("{}{}", whole, unit.suffix);
    }
    return fmt::format("{}", count);
}

std::string relative(std::int64_t seconds_ago)
{
    struct Step {
        std::int64_t seconds;
        std::int64_t next; // where the following unit takes over
        const char* unit;
    };
    static constexpr std::int64_t minute = 60, hour = 3600, day = 86400;
    static constexpr std::array<Step, 6> steps{{{minute, hour, "minute"},
                                                {hour, day, "hour"},
                                                {day, 7 * day, "day"},
                                                {7 * day, 30 * day, "week"},
                                                {30 * day, 365 * day, "month"},
                                                {365 * day, INT64_MAX, "year"}}};
    // Negative ages, times still ahead, also end here.
    if (seconds_ago < minute) return "now";
    for (const auto& step : steps) {
        // The last step has no upper bound, so any age from 365 days up is told in years. 45 days
        // passes day and week, then 45 / 30 gives "1 month ago".
        if (step.next != INT64_MAX && seconds_ago >= step.next) continue;
        std::int64_t n = seconds_ago / step.seconds;
        return fmt::format("{} {}{} ago", n, step.unit, n == 1 ? "" : "s");
    }
    return "now";
}

std::uint64_t whole_seconds(double seconds)
{
    // NaN fails the comparison and infinity the finite test: converting either to an integer is
    // undefined.
    return seconds > 0.0 && std::isfinite(seconds) ? static_cast<std::uint64_t>(seconds) : 0;
}

std::string timecode(std::uint64_t seconds)
{
    std::uint64_t h = seconds / 3600;
    std::uint64_t m = seconds / 60 % 60;
    std::uint64_t s = seconds % 60;
    // Hours are not wrapped into days: 3725 gives "1:02:05", 90000 gives "25:00:00".
    if (h > 0) return fmt::format("{}:{:02}:{:02}", h, m, s);
    return fmt::format("{}:{:02}", m, s);
}

} // namespace kesto_ui::format
