/*
 * Writes an id behind one of two fixed prefixes and reads it back by testing the same constants,
 * which keeps both directions in step.
 */
#include "search/result_link.hpp"

namespace ambro {
namespace {

constexpr std::string_view watch_prefix = "ambro://watch/";
constexpr std::string_view channel_prefix = "ambro://channel/";

} // namespace

std::string write_result_link(const ResultLink& link)
{
    if (const auto* watch = std::get_if<result_link::Watch>(&link)) return std::string(watch_prefix) + watch->video_id;
    // Relies on ResultLink having two alternatives: with a third, std::get would throw for it
    // here.
    return std::string(channel_prefix) + std::get<result_link::Channel>(link).channel_id;
}

std::optional<ResultLink> parse_result_link(std::string_view link)
{
    if (link.starts_with(watch_prefix)) return result_link::Watch{std::string(link.substr(watch_prefix.size()))};
    if (link.starts_with(channel_prefix)) return result_link::Channel{std::string(link.substr(channel_prefix.size()))};
    return std::nullopt;
}

} // namespace ambro
