#pragma once

#include <expected>
#include <ostream>
#include <string>

namespace ambro::probes {

// Where a probe writes: its report, and its progress and problems.
struct Streams {
    std::ostream& out;
    std::ostream& err;
};

// The exit status of a finished probe (0, 2 or 3), or the error that ends it with status 1.
using ProbeResult = std::expected<int, std::string>;

// The status of a finished run; an error is printed as "Error: " and its quoted text first.
int exit_status(const ProbeResult& result, Streams io);

inline constexpr int found_nothing_status = 2;
inline constexpr int no_frame_status = 3;

} // namespace ambro::probes
