/*
 * Looks up recorded headers by scanning them in wire order, ignoring case.
 */
#include "loopback/recorded_request.hpp"

#include "base/ascii.hpp"

namespace loopback {

std::vector<std::string> RecordedRequest::values(std::string_view name) const
{
    std::vector<std::string> found;
    for (const auto& header : headers) {
        if (base::ascii::equals_ignoring_case(header.name, name)) found.push_back(header.value);
    }
    return found;
}

// Stops at the first match; a header sent without a value gives an empty string, not nullopt.
std::optional<std::string> RecordedRequest::header(std::string_view name) const
{
    for (const auto& header : headers) {
        if (base::ascii::equals_ignoring_case(header.name, name)) return header.value;
    }
    return std::nullopt;
}

} // namespace loopback
