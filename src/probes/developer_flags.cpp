/*
 * Turns the command line into at most one DeveloperMode. select_mode tests the flags in a fixed
 * order and returns at the first that matches, so that order, not the order of the arguments,
 * decides between several flags. Values are read as "flag value" or "flag=value" through
 * find_flag, and missing or unusable ones are replaced by the defaults.
 */
#include "probes/developer_flags.hpp"

#include <algorithm>
#include <array>
#include <charconv>

namespace ambro::probes {
namespace {

constexpr std::string_view live_shots_flag = "--live-shots";
constexpr std::string_view bench_scroll_flag = "--bench-scroll";

// The text after "flag=" of an argument that find_flag matched in that form.
std::string after_equals(const std::string& arg, std::string_view flag) { return arg.substr(flag.size() + 1); }

bool has_switch(std::span<const std::string> args, std::string_view flag)
{
    return std::ranges::find(args, flag) != args.end();
}

// The first argument that is the flag itself or the flag followed by "=".
std::span<const std::string>::iterator find_flag(std::span<const std::string> args, std::string_view flag)
{
    return std::ranges::find_if(args, [flag](const std::string& arg) {
        // Demanding "=" right after the name keeps "--probe" from matching "--probe-ytdlp". The
        // size test comes first so that the index is in range.
        return arg == flag || (arg.size() > flag.size() && arg.starts_with(flag) && arg[flag.size()] == '=');
    });
}

std::string or_default(std::string value, std::string_view fallback)
{
    return value.empty() ? std::string(fallback) : value;
}

std::uint64_t count_or(std::string_view text, std::uint64_t fallback)
{
    std::uint64_t count = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    // The whole text must be a number: "120" gives 120, while "", "12x", "-5" and a value too
    // large for 64 bits give the fallback. "0" is accepted as zero.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return fallback;
    return count;
}

std::optional<mode::LiveShots> live_shots(std::span<const std::string> args)
{
    auto flag = find_flag(args, live_shots_flag);
    if (flag == args.end()) return std::nullopt;
    std::string folder;
    auto folder_arg = flag;
    if (*flag == live_shots_flag) {
        folder_arg = std::next(flag);
        // A bare flag at the very end names no folder, so the mode isn't chosen and select_mode
        // goes on to the later flags.
        if (folder_arg == args.end()) return std::nullopt;
        folder = *folder_arg;
    } else {
        folder = after_equals(*flag, live_shots_flag);
    }
    // The query is the argument after the folder in both forms: "--live-shots out cats" and
    // "--live-shots=out cats" both search for "cats". If another flag follows instead, the default
    // query is used.
    auto query_arg = std::next(folder_arg);
    bool has_query = query_arg != args.end() && !query_arg->starts_with("--");
    return mode::LiveShots{std::move(folder), has_query ? *query_arg : std::string(default_search_query)};
}

} // namespace

std::optional<std::string> flag_value(std::span<const std::string> args, std::string_view flag)
{
    auto found = find_flag(args, flag);
    if (found == args.end()) return std::nullopt;
    // find_flag matches a longer argument only when "=" follows the name, so the size alone tells
    // the two forms apart. "--probe=" yields an empty text.
    if (found->size() > flag.size()) return after_equals(*found, flag);
    auto next = std::next(found);
    if (next == args.end() || next->starts_with("--")) return std::string();
    return *next;
}

std::optional<DeveloperMode> select_mode(std::span<const std::string> args)
{
    if (has_switch(args, "--probe-trending")) return mode::ProbeTrending{};
    // The aliases are tried in this order, so with "--probe-gst=a --probe-play=b" the video is b.
    for (std::string_view flag :
         std::array<std::string_view, 4>{"--probe-engine", "--probe-play", "--probe-stream", "--probe-gst"}) {
        if (auto id = flag_value(args, flag)) return mode::ProbeEngine{or_default(std::move(*id), default_video_id)};
    }
    if (auto shots = live_shots(args)) return std::move(*shots);
    if (auto query = flag_value(args, "--probe-ytdlp")) {
        return mode::ProbeYtdlp{or_default(std::move(*query), default_movie_query)};
    }
    if (auto query = flag_value(args, "--probe-avatars")) {
        return mode::ProbeAvatars{or_default(std::move(*query), default_movie_query)};
    }
    if (auto query = flag_value(args, "--probe")) {
        return mode::ProbeLive{or_default(std::move(*query), default_search_query)};
    }
    auto bench = find_flag(args, bench_scroll_flag);
    if (bench == args.end()) return std::nullopt;
    std::string count_text;
    if (bench->size() > bench_scroll_flag.size()) {
        count_text = after_equals(*bench, bench_scroll_flag);
    } else if (std::next(bench) != args.end()) {
        // The next argument is taken unchecked because count_or sorts it out: in "--bench-scroll
        // --watch" the text isn't a number, so the frames stay at 90, and has_switch still finds
        // "--watch".
        count_text = *std::next(bench);
    }
    // The values are matched by position, so they must follow the field order of BenchScroll.
    return mode::BenchScroll{count_or(count_text, default_scroll_frames),
                             has_switch(args, "--watch"),
                             has_switch(args, "--loaded"),
                             has_switch(args, "--thumbnails"),
                             has_switch(args, "--window"),
                             count_or(flag_value(args, "--cards").value_or(""), default_scroll_cards),
                             has_switch(args, "--subscriptions")};
}

} // namespace ambro::probes
