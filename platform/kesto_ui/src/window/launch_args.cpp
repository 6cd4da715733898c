/*
 * Turns the command line into launch options and a launch failure into text. The raw arguments,
 * program name first, are matched against the switches and value flags the caller declares. What
 * matches neither these nor the size option is dropped without an error, so a mistyped flag looks
 * the same as an absent one.
 */
#include "kesto_ui/window/launch.hpp"

#include "kesto_ui/paint/image.hpp"

#include <fmt/format.h>

#include <charconv>
#include <fstream>
#include <iterator>

namespace kesto_ui::launch {
namespace {

std::optional<std::uint32_t> side(std::string_view text)
{
    // Empty text, a sign, trailing characters and overflow all fail here, so "800px" gives nothing
    // rather than 800.
    std::uint32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value == 0 || value > max_image_side)
        return std::nullopt;
    return value;
}

std::optional<WindowSize> parse_size(std::string_view text)
{
    // Splits at the first x: "800x600x2" leaves "600x2" as the height, which is refused.
    auto x = text.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    auto w = side(text.substr(0, x));
    auto h = side(text.substr(x + 1));
    if (!w || !h) return std::nullopt;
    return WindowSize{*w, *h};
}

bool declared(const std::vector<std::string>& list, std::string_view flag)
{
    return std::find(list.begin(), list.end(), flag) != list.end();
}

} // namespace

std::optional<std::string> LaunchArgs::value(std::string_view flag) const
{
    auto it = values_.find(flag);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

LaunchArgs parse_launch_args(const std::vector<std::string>& args, const std::vector<std::string>& switches,
                             const std::vector<std::string>& value_flags)
{
    LaunchArgs parsed;
    for (std::size_t i = 1; i < args.size(); ++i) {
        std::string_view arg = args[i];
        if (declared(switches, arg)) {
            parsed.switches_.emplace(arg);
            continue;
        }
        if (arg.starts_with("--size=")) {
            // A malformed size is skipped and leaves an earlier valid one standing.
            if (auto size = parse_size(arg.substr(7))) parsed.size = size;
            continue;
        }
        // Only the first equals sign splits, so "--a=b=c" gives --a the value "b=c"; a repeated
        // flag keeps its last value.
        auto eq = arg.find('=');
        if (eq != std::string_view::npos && declared(value_flags, arg.substr(0, eq))) {
            parsed.values_[std::string(arg.substr(0, eq))] = std::string(arg.substr(eq + 1));
        } else if (declared(value_flags, arg) && i + 1 < args.size()) {
            // The next argument is taken whatever it looks like, even another flag, and the
            // increment keeps it from being parsed again.
            parsed.values_[std::string(arg)] = args[++i];
        }
    }
    return parsed;
}

std::string LaunchError::display() const
{
    std::string text = message;
    for (auto cause = source; cause; cause = cause->source) text += ": " + cause->message;
    return text;
}

std::string LaunchError::debug() const
{
    // Indexed by the numeric value of kind, so the order must follow the enumerators.
    static constexpr std::string_view kinds[] = {"Window", "RecordOpenError", "ThawError", "App", "Unsaved"};
    std::string text = fmt::format("LaunchError {{ kind: {}, message: {:?}", kinds[std::size_t(kind)], message);
    if (source) text += ", source: " + source->debug();
    return text + " }";
}

std::vector<std::string> process_args()
{
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    std::size_t start = 0;
    while (start < all.size()) {
        auto end = all.find('\0', start);
        // Each argument ends in a NUL; empty ones are kept, and an unreadable file gives an empty
        // list.
        if (end == std::string::npos) end = all.size();
        args.emplace_back(all, start, end - start);
        start = end + 1;
    }
    return args;
}

} // namespace kesto_ui::launch
