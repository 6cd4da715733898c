#pragma once

// The `ambro://` links the palette's and the desktop's search results carry, written and read back.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace ambro {

namespace result_link {
struct Watch {
    std::string video_id;
    friend bool operator==(const Watch&, const Watch&) = default;
};
struct Channel {
    std::string channel_id;
    friend bool operator==(const Channel&, const Channel&) = default;
};
} // namespace result_link

using ResultLink = std::variant<result_link::Watch, result_link::Channel>;

// "ambro://watch/{id}" or "ambro://channel/{id}".
std::string write_result_link(const ResultLink& link);
// What a link written by `write_result_link` names; none for any other text. The id is what
// follows the prefix, as it is: the page that opens it judges it.
std::optional<ResultLink> parse_result_link(std::string_view link);

} // namespace ambro
