/*
 * Turns the library's settings and one video into what the player needs: timeline marks, a
 * resolution menu, a box size and the segment a skip button would offer. The functions compute
 * values from their arguments, except push_player_state, which writes the marks and the menu into
 * the player it is given. Marks and the skip button use different category tests, so a segment can
 * have a mark on the timeline without being offered for skipping.
 */
#include "screens/watch_player_state.hpp"

#include "backend/enrichment/sponsorblock.hpp"

#include <algorithm>
#include <string>

namespace ambro::screens::watch {
namespace {

constexpr std::uint8_t resolution_icon = 9;
constexpr std::uint32_t resolution_kind = 1;

kesto_ui::Color marker_color(SponsorCategory category)
{
    auto [r, g, b] = backend::enrichment::sponsor_category_color(category);
    return kesto_ui::Color::rgb8(r, g, b);
}

} // namespace

std::vector<SponsorMark> sponsor_marks(const LibrarySettings& settings, const Video& video)
{
    std::vector<SponsorMark> marks;
    if (!settings.sponsorblock) return marks;
    // The floor of 1 keeps the divisions below from dividing by zero. With a duration of 200, a
    // segment from 50 to 100 becomes a mark from 0.25 to 0.5.
    const float duration = float(std::max<std::uint32_t>(video.duration, 1));
    for (const Segment& segment : video.sponsor) {
        if (!sponsor_category_enabled(settings, segment.category)) continue;
        marks.push_back(SponsorMark{float(segment.start) / duration, float(segment.end) / duration,
                                    marker_color(segment.category)});
    }
    return marks;
}

std::size_t resolution_index(std::string_view preferred_quality)
{
    auto found = std::ranges::find(resolution_options, preferred_quality);
    // Index 0 is both "1080p" and the fallback: "480p" gives 2, while an unknown text gives 0 and
    // so selects "1080p".
    return found == resolution_options.end() ? 0 : std::size_t(found - resolution_options.begin());
}

PlayerSetting resolution_setting(const LibrarySettings& settings)
{
    std::vector<std::string> options(resolution_options.begin(), resolution_options.end());
    return PlayerSetting("resolution", "Resolution", std::move(options), resolution_index(settings.preferred_quality),
                         resolution_icon, resolution_kind);
}

const Segment* active_skip_segment(const LibrarySettings& settings, const Video& video, double position)
{
    for (const Segment& segment : video.sponsor) {
        // With the end excluded, a segment from 10 to 20 no longer matches at 20, where an
        // adjoining one can take over. The returned pointer refers into video.sponsor and lasts
        // only as long as that list is unchanged.
        if (sponsor_category_shown(settings, segment.category) && segment.start <= position && position < segment.end)
            return &segment;
    }
    return nullptr;
}

PlayerBox player_box(double width, double viewport_height)
{
    // For a viewport 1000 high and a page 1000 wide, the height alone would allow about 1156 of
    // width, so the page width wins and the box is 1000 by 562.5.
    const float by_height = float(viewport_height * 0.65 * 16.0 / 9.0);
    const float player_width = std::max(std::min(by_height, float(width)), 1.0f);
    return PlayerBox{player_width, std::max(player_width * 9.0f / 16.0f, 1.0f)};
}

bool push_player_state(kesto_ui::widget::video_player::VideoPlayer& player, const LibrarySettings& settings,
                       const Video& video)
{
    auto marks = sponsor_marks(settings, video);
    // Taken before the move below, after which the contents of marks can no longer be relied on.
    const bool marked = !marks.empty();
    player.set_sponsor_marks(std::move(marks));
    player.set_setting(resolution_setting(settings));
    return marked;
}

} // namespace ambro::screens::watch
