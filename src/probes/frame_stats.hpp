#pragma once

#include <cstdint>
#include <span>

namespace ambro::probes {

// Summaries of per-frame times in microseconds; an empty list gives 0 for each.
std::uint64_t median_micros(std::span<const std::uint64_t> micros);
std::uint64_t max_micros(std::span<const std::uint64_t> micros);
std::uint64_t average_micros(std::span<const std::uint64_t> micros);

inline double to_millis(std::uint64_t micros) { return double(micros) / 1000.0; }

} // namespace ambro::probes
