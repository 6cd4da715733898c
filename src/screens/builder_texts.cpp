// The short texts and colour pairs of the shared builders.
#include "screens/builders.hpp"

#include <base/unicode.hpp>

#include <kesto_ui/text/format.hpp>

#include <fmt/format.h>

namespace ambro::screens {

// The comparison includes the limit, so a scale of exactly 1.5 is already large.
bool large_text(const LayoutContext& ctx) { return ctx.theme.text_scale >= large_text_scale; }

std::string counted(std::uint64_t count, std::string_view one, std::string_view many)
{
    // The noun follows the raw count, not its shortened text, so 0 takes the plural.
    return fmt::format("{} {}", kesto_ui::format::compact_count(count), count == 1 ? one : many);
}

std::string compact_count_label(std::uint64_t count) { return counted(count, "view", "views"); }

std::optional<std::string> subscriber_count_label(std::uint64_t count)
{
    if (count == 0) return std::nullopt;
    return counted(count, "subscriber", "subscribers");
}

std::string joined_nonblank(std::initializer_list<std::string_view> parts, std::string_view separator)
{
    std::string line;
    for (std::string_view part : parts) {
        // Trimming only decides whether a part counts; the part itself is appended with its
        // spaces. The separator waits until the line has text, so "a", " ", "b" joined by ", "
        // give "a, b".
        if (base::unicode::trim(part).empty()) continue;
        if (!line.empty()) line += separator;
        line += part;
    }
    return line;
}

std::string meta_line(std::uint64_t views, std::string_view published)
{
    // The list holds views, and the temporary count string lives until the end of this full
    // expression, so it outlasts the call. Storing the list in a variable first would leave a
    // dangling view.
    return joined_nonblank({views != 0 ? compact_count_label(views) : std::string(), published}, " \u2022 ");
}

std::string handle_and_subscribers(const Channel& channel, std::string_view separator)
{
    // A handle that only repeats the id says nothing.
    std::string_view handle = channel.handle != channel.id ? std::string_view(channel.handle) : std::string_view();
    return joined_nonblank({handle, subscriber_count_label(channel.subscribers).value_or("")}, separator);
}

Color contrast_text_color(Color background)
{
    // On a white background white text scores 1 and black scores far higher, so black is chosen.
    double on_white = kesto_ui::color::contrast_ratio(kesto_ui::white, background);
    double on_black = kesto_ui::color::contrast_ratio(kesto_ui::black, background);
    return on_white >= on_black ? kesto_ui::white : kesto_ui::black;
}

ChipColors chip_colors(Color color) { return {color, contrast_text_color(color)}; }

} // namespace ambro::screens
