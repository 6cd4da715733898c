#pragma once

#include <cstdint>
#include <string>

namespace kesto_ui::format {

// Short counts: "950", "1.2K", "842K", "6.4M", "2B"; digits are truncated, never rounded up.
std::string compact_count(std::uint64_t count);

// How long ago something happened, from elapsed seconds: "now", "5 minutes ago", "1 day ago",
// "3 weeks ago", "2 months ago", "4 years ago". Negative ages count as now.
std::string relative(std::int64_t seconds_ago);

// "0:07", "12:34", "1:02:03".
std::string timecode(std::uint64_t seconds);
// A position in seconds as whole seconds; negative, NaN and infinite positions read as 0.
std::uint64_t whole_seconds(double seconds);

} // namespace kesto_ui::format
