// The short texts and colour pairs of the shared builders.
#include "screens/builders.hpp"

#include <base/unicode.hpp>

#include <kesto_ui/format.hpp>

#include <fmt/format.h>

namespace ambro::screens {

bool large_text(const LayoutContext& ctx) { return ctx.theme.text_scale >= large_text_scale; }

std::string compact_count_label(std::uint64_t count)
{
    return fmt::format("{} views", kesto_ui::format::compact_count(count));
}

std::optional<std::string> subscriber_count_label(std::uint64_t count)
{
    if (count == 0) return std::nullopt;
    return fmt::format("{} subscribers", kesto_ui::format::compact_count(count));
}

std::string meta_line(std::uint64_t views, std::string_view published)
{
    std::string line;
    if (views != 0) line = compact_count_label(views);
    if (!base::unicode::trim(published).empty()) {
        if (!line.empty()) line += " \u2022 ";
        line += published;
    }
    return line;
}

std::string display_title_and_thumbnail(const Video& video, bool titles_replaced)
{
    if (titles_replaced && video.dearrow_title) return *video.dearrow_title;
    return video.title;
}

std::string display_title(const AmbroModel& model, const Video& video)
{
    return display_title_and_thumbnail(video, model.settings.dearrow && model.settings.dearrow_titles);
}

Color contrast_text_color(Color background)
{
    double on_white = kesto_ui::color::contrast_ratio(kesto_ui::white, background);
    double on_black = kesto_ui::color::contrast_ratio(kesto_ui::black, background);
    return on_white >= on_black ? kesto_ui::white : kesto_ui::black;
}

ChipColors chip_colors(Color color) { return {color, contrast_text_color(color)}; }

} // namespace ambro::screens
