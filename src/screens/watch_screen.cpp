/*
 * Builds the watch page for one video id, with the player on top and the details and "Up next"
 * below it. watch_screen looks the video up first and, if it is not there, returns a loading or
 * failure page without touching the player. Otherwise it pushes the marks and the menu into the
 * shared player, works out the box and the skip segment, and passes them to player_section, while
 * body lays out the rest. The page is derived from the model on each call, so a change in load
 * state or playback position shows at the next build.
 */
#include "screens/screens.hpp"

#include "screens/builders.hpp"
#include "screens/remote_text.hpp"
#include "screens/watch_parts.hpp"
#include "screens/watch_player_state.hpp"

#include <algorithm>

namespace ambro::screens {
namespace {

using widgets::player_host::PlayerHost;
using widgets::player_host::SharedPlayer;

// Content widths from which "Up next" sits beside the video instead of under it.
constexpr double two_column_width = 900;
// Applies to the two-column layout alone; stacked under the video, the column gets no width from
// this code.
constexpr float up_next_width = 360;

Flex player_section(const LayoutContext& ctx, const SharedPendingInvocations& pending, const SharedPlayer& player,
                    watch::PlayerBox box, bool marked, const Segment* skip)
{
    // The box gets its size in points on both axes, and the same height goes to the host, so the
    // two must come from the same PlayerBox.
    Flex player_box = Flex::column();
    player_box.width = Length::points(box.width);
    player_box.height = Length::points(box.height);
    player_box = std::move(player_box).with_child(PlayerHost(player, box.height));
    if (skip) {
        // The skip button sits in an overlay layer, so it covers part of the video instead of
        // adding height below it. End on both axes pushes it to the far corner, and the padding
        // holds it off the edges.
        Flex layer = Flex::column();
        layer.overlay = true;
        layer.align_items = FlexAlign::End;
        layer.justify = FlexAlign::End;
        layer.padding = {0, 0, 16, 52};
        player_box =
            std::move(player_box).with_child(std::move(layer).with_child(watch::skip_button(ctx, pending, *skip)));
    }

    // A full-width row centres the box, which is narrower than the page whenever the viewport's
    // height limits it.
    Flex centred = Flex::row();
    centred.width = Length::fill();
    centred.justify = FlexAlign::Center;
    centred = std::move(centred).with_child(std::move(player_box));

    Flex section = Flex::column();
    // The id exists only when the timeline has marks, so finding it tells that marks were pushed.
    if (marked) section = std::move(section).with_id("sb_timeline");
    section.width = Length::fill();
    return std::move(section).with_child(std::move(centred));
}

Flex body(const AmbroModel& model, const LayoutContext& ctx, const SharedPendingInvocations& pending,
          const Images& images, const Video& video, double content_width)
{
    Flex left = Flex::column();
    left.gap = 14;
    left = std::move(left).with_child(watch::top_row(ctx, pending));
    if (!model.screen.notices.empty())
        left = std::move(left).with_child(watch::notices_block(ctx, model.screen.notices));
    left = std::move(left)
               .with_child(remote_text(display_title(model.library, video), 22))
               .with_child(watch::stats_row(model.library, model.fetched, ctx, pending, video))
               .with_child(panel_divider(ctx))
               .with_child(watch::creator_row(model.library, model.fetched, ctx, pending, images, video));
    // What only the video's own page tells is shown once it came, never a list's snippet for it.
    if (video.from_watch_page) {
        left = std::move(left)
                   .with_child(watch::description_box(ctx, video))
                   .with_child(panel_divider(ctx))
                   .with_child(watch::comments_block(model.library, ctx, video));
    } else if (const std::string* failure = model.fetch_status.video_loads.failure(video.id)) {
        // A recorded failure is tested before loading, so it stays visible if both hold. When
        // neither holds, nothing stands in for the details, and once the watch page's data has
        // come, a later failure is not shown here.
        left = std::move(left).with_child(failure_block(ctx, pending, "Details unavailable", *failure, "watch_retry"));
    } else if (model.fetch_status.video_loads.is_loading(video.id)) {
        left = std::move(left).with_child(
            text_label("Loading the video's details…", 13, ctx.theme.secondary_text).with_id("watch_loading"));
    }
    Flex up_next = watch::up_next_column(card_sources(model), ctx, pending, images, video);

    // At a content width of 900 the columns sit side by side, and the left one grows into what the
    // fixed column and the gap leave: 900 - 360 - 24 = 516. Below 900 they are stacked, and the
    // left one fills the width instead of growing.
    Flex body = content_width >= two_column_width ? Flex::row() : Flex::column();
    body.width = Length::fill();
    body.gap = 24;
    if (content_width >= two_column_width) {
        // Start keeps both columns at the top when their heights differ.
        body.align_items = FlexAlign::Start;
        left.grow = 1;
        up_next.width = Length::points(up_next_width);
    } else {
        left.width = Length::fill();
    }
    return std::move(body).with_child(std::move(left)).with_child(std::move(up_next));
}

} // namespace

Scrollable watch_screen(const AmbroModel& model, const LayoutContext& ctx, const SharedPendingInvocations& pending,
                        const Images& images, const std::string& video_id, const SharedPlayer& player, double width,
                        double viewport_height)
{
    const Video* video = model.fetched.video_by_id(video_id);
    if (!video) {
        // Loading is tested first here, the reverse of the order in body, so a retry in progress
        // is shown in place of an earlier failure. An id with neither state gets the plain "Video
        // unavailable" header.
        Flex state = model.fetch_status.video_loads.is_loading(video_id)
                         ? section_header(ctx, "Loading video…", "Fetching the video's page.")
                     : model.fetch_status.video_loads.failure(video_id)
                         ? failure_block(ctx, pending, "Video unavailable",
                                         *model.fetch_status.video_loads.failure(video_id), "watch_retry")
                         : section_header(ctx, "Video unavailable", "");
        return scroll_page(Flex::column().with_padding(24).with_child(std::move(state)));
    }

    // The player is dereferenced here, so it must not be null once the video is found.
    const bool marked = watch::push_player_state(*player, model.library.settings, *video);

    const watch::PlayerBox box = watch::player_box(width, viewport_height);
    // Points into the video's own segment list, so it is used within this build and not kept.
    const Segment* skip = watch::active_skip_segment(model.library.settings, *video, model.playback.position);

    Flex padded = Flex::column().with_padding(20);
    padded.width = Length::fill();
    // The 40 is the padding of 20 on both sides, so two columns begin at a page width of 940. The
    // max keeps a page narrower than the padding from giving a negative width.
    padded = std::move(padded).with_child(body(model, ctx, pending, images, *video, std::max(width - 40, 0.0)));

    Flex page = Flex::column();
    page.width = Length::fill();
    // The player section is added outside the padded part and so spans the whole page width.
    return scroll_page(std::move(page)
                           .with_child(player_section(ctx, pending, player, box, marked, skip))
                           .with_child(std::move(padded)));
}

} // namespace ambro::screens
