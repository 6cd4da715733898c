/*
 * Reduces a list of frame times to one number: a sorted copy, a scan or a 64-bit sum.
 */
#include "probes/frame_stats.hpp"

#include <algorithm>
#include <numeric>
#include <vector>

namespace ambro::probes {

std::uint64_t median_micros(std::span<const std::uint64_t> micros)
{
    if (micros.empty()) return 0;
    std::vector<std::uint64_t> sorted(micros.begin(), micros.end());
    std::ranges::sort(sorted);
    // With an even count this is the upper middle value: 10, 20, 30, 40 reads index 2 and gives
    // 30.
    return sorted[sorted.size() / 2];
}

std::uint64_t max_micros(std::span<const std::uint64_t> micros)
{
    return micros.empty() ? 0 : *std::ranges::max_element(micros);
}

std::uint64_t average_micros(std::span<const std::uint64_t> micros)
{
    if (micros.empty()) return 0;
    return std::accumulate(micros.begin(), micros.end(), std::uint64_t{0}) / micros.size();
}

} // namespace ambro::probes
