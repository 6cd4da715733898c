#pragma once

#include "loopback/reply.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace loopback {

// One request as it arrived: header lines in wire order, duplicates kept.
struct RecordedRequest {
    std::string method;
    std::string target; // as sent, query included
    std::string path;   // the target without its query
    std::string version;
    std::vector<HeaderLine> headers;
    std::string body;
    std::size_t connection = 0; // numbered from 1 in accept order

    // Every value of the header `name` (case-insensitive), in order.
    std::vector<std::string> values(std::string_view name) const;
    std::optional<std::string> header(std::string_view name) const;
};

} // namespace loopback
