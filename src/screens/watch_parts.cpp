/*
 * Builds the blocks of the watch page from the model: skip button, notices, statistics, creator,
 * description, comments and related videos. The public functions do not call one another; each
 * reads the library projection, the fetched data or the video it is given and returns a new Flex
 * by value, so the caller decides placement and order. Controls do not change the model here: they
 * carry an intent bound to the shared pending invocations, and the new state shows when the blocks
 * are built again. Text from the service goes through remote_text, while fixed or locally
 * formatted wording mostly uses text_label.
 */
#include "screens/watch_parts.hpp"

#include "library/subscription_entries.hpp"
#include "screens/remote_text.hpp"

#include <kesto_ui/paint/surface.hpp>
#include <kesto_ui/text/format.hpp>

#include <fmt/format.h>

#include <algorithm>

namespace ambro::screens::watch {
namespace {

using kesto_ui::format::compact_count;
namespace surface = kesto_ui::surface;

// An upper limit, not a promise: 20 related videos give 6 rows, 4 give 4. The type is std::size_t
// so that std::min can compare it with related.size() without a cast.
constexpr std::size_t up_next_limit = 6;

// Takes the box by value and hands it back, so it can wrap a temporary in the middle of a builder
// expression.
Flex full_width(Flex flex)
{
    flex.width = Length::fill();
    return flex;
}

// A list's record knows no likes: its 0 is no count.
bool likes_known(const Video& video) { return video.from_watch_page && !video.likes_hidden; }

} // namespace

// The same text serves as the visible words and as the control's label, so the two cannot drift
// apart. The target is the segment's end, not an offset from the current position: a segment from
// 30 to 45 jumps to 45 wherever inside it the button is pressed.
Flex skip_button(const LayoutContext& ctx, const SharedPendingInvocations& pending, const Segment& segment)
{
    const std::string text = fmt::format("Skip {}", display_label(segment.category));
    Flex button = Flex::row().with_id("sb_skip_btn");
    button.gap = 6;
    button.padding = {13, 8, 13, 8};
    button.align_items = FlexAlign::Center;
    // White on translucent black is fixed rather than taken from the theme. On hover the outline
    // goes and the accent colour fills the button, with the same corner radius so that its shape
    // stays put.
    button.surface = surface::Surface{true,
                                      1.0,
                                      kesto_ui::Color::rgb8(255, 255, 255, 40),
                                      ctx.theme.control_radius,
                                      true,
                                      kesto_ui::Color::rgb8(0, 0, 0, 200)};
    button.hover_surface = surface::Surface{false, 0, {}, ctx.theme.control_radius, true, ctx.theme.accent};
    button = std::move(button)
                 .with_child(text_label(text, 13, kesto_ui::white))
                 .with_child(icon(icon_code::skip, 14, kesto_ui::white));
    return bind_control_intent(std::move(button), pending, intent::SkipTo{segment.end}).with_label(text);
}

Flex top_row(const LayoutContext& ctx, const SharedPendingInvocations& pending)
{
    Flex row = full_width(Flex::row());
    row.gap = 12;
    row.align_items = FlexAlign::Center;
    return std::move(row)
        .with_child(flexible_spacer())
        .with_child(icon_button(ctx, pending, icon_code::settings, intent::Navigate{route::Settings{}})
                        .with_id("watch_settings"));
}

// Rows follow the order of the vector, with no sorting here, so the caller must pass the newest
// notice first. An empty vector still gives a full-width column with its id but no rows.
Flex notices_block(const LayoutContext& ctx, const std::vector<std::string>& notices)
{
    Flex block = full_width(Flex::column().with_id("notices"));
    block.gap = 6;
    for (const std::string& notice : notices) {
        Flex row = full_width(Flex::row());
        row.gap = 8;
        row.padding = {12, 8, 12, 8};
        row.align_items = FlexAlign::Center;
        row.surface = surface::control_surface(ctx.theme);
        // with_child consumes the block and returns the extended one; assigning it back makes the
        // block usable for the next pass of the loop.
        block = std::move(block).with_child(std::move(row)
                                                .with_child(icon(icon_code::skip, 14, ctx.theme.accent))
                                                .with_child(remote_text(notice, 12.5, ctx.theme.primary_text)));
    }
    return block;
}

// The like chip shows a number only when likes_known holds. A video known from a list, or one
// whose likes are hidden, gets the word "Like" instead of a misleading 0. The count comes from
// like_count_with_own rather than straight from the video, and the last argument marks whether the
// user has liked it.
Flex stats_row(const LibraryProjection& library, const FetchedData& fetched, const LayoutContext& ctx,
               const SharedPendingInvocations& pending, const Video& video)
{
    const kesto_ui::Theme& theme = ctx.theme;
    Flex row = full_width(Flex::row());
    row.gap = 12;
    row.align_items = FlexAlign::Center;
    row.wrap = true;
    // When watching_text is present it takes the place of the view count before the published
    // date; otherwise meta_line formats views and date.
    row = std::move(row)
              .with_child(remote_text(video.watching_text
                                          ? joined_nonblank({*video.watching_text, video.published}, " \u2022 ")
                                          : meta_line(video.views, video.published),
                                      13, theme.secondary_text))
              .with_child(flexible_spacer())
              .with_child(chip(ctx, pending,
                               likes_known(video) ? compact_count(library.like_count_with_own(video)) : "Like",
                               icon_code::like, intent::ToggleLike{video.id}, library.is_liked(video.id))
                              .with_id("like_btn"));
    // The pill depends on the setting, not on the data: while no count has been fetched it shows a
    // dash. The test is for presence, so a fetched count of zero is still shown as a count. The
    // pill gets no intent here and is a display, unlike the like chip.
    if (library.settings.return_dislike) {
        auto dislikes = fetched.dislike_count(video.id);
        Flex pill = Flex::row().with_id("dislike_pill");
        pill.gap = theme.pill_gap;
        pill.padding = {theme.pill_padding, 9, theme.pill_padding, 9};
        pill.align_items = FlexAlign::Center;
        pill.surface = surface::control_surface(theme);
        row = std::move(row).with_child(
            std::move(pill)
                .with_child(icon(icon_code::dislike, 16, theme.primary_text))
                .with_child(text_label(dislikes ? compact_count(*dislikes) : "—", 14, theme.primary_text)));
    }
    return std::move(row)
        .with_child(queue_button(library, fetched, ctx, video.id))
        .with_child(
            chip(ctx, pending, "Share", icon_code::share, intent::CopyShareLink{video.id}, false).with_id("share_btn"));
}

Flex creator_row(const LibraryProjection& library, const FetchedData& fetched, const LayoutContext& ctx,
                 const SharedPendingInvocations& pending, const Images& images, const Video& video)
{
    const kesto_ui::Theme& theme = ctx.theme;
    // Stays empty when the channel has not been fetched, and the name then stands without a second
    // line.
    std::optional<std::string> subscribers;
    if (const Channel* channel = fetched.channel_by_id(video.channel_id))
        subscribers = subscriber_count_label(channel->subscribers);

    Flex name = Flex::column();
    name.gap = 2;
    name.grow = 1;
    // The label argument is evaluated even when the condition is false, so value_or is needed:
    // calling value() on the empty optional would throw.
    name = std::move(name)
               .with_child(remote_text(video.channel_name, 15))
               .with_child_if(subscribers.has_value(), text_label(subscribers.value_or(""), 12, theme.secondary_text));
    // The intent is bound to the name column and not to the whole row, which keeps opening the
    // channel apart from the subscribe chip's own action. The column grows, so the chip ends up at
    // the far end.
    name = bind_control_intent(std::move(name), pending, intent::OpenChannel{video.channel_id})
               .with_label(fmt::format("Open creator: {}", video.channel_name));

    Flex row = full_width(Flex::row());
    row.gap = 12;
    row.align_items = FlexAlign::Center;
    row = std::move(row)
              .with_child(channel_avatar_for(images, fetched, video.channel_id, video.channel_name, 48))
              .with_child(std::move(name));
    // A video whose reply named no channel offers nothing to subscribe to.
    if (!is_subscription_key(video.channel_id)) return row;
    const bool subscribed = is_subscribed(library, fetched, video.channel_id);
    // Both forms send the same toggle intent and share one id, so the control keeps its identity
    // when the state flips. The final flag is true for "Subscribe", which emphasises the chip
    // while there is something to do and leaves "Subscribed" plain.
    Flex subscribe = subscribed
                         ? chip(ctx, pending, "Subscribed", icon_code::subscribed,
                                intent::ToggleSubscription{video.channel_id}, false)
                         : chip(ctx, pending, "Subscribe", no_icon, intent::ToggleSubscription{video.channel_id}, true);
    return std::move(row).with_child(std::move(subscribe).with_id("subscribe_btn"));
}

// The box is drawn whatever the description holds; a caller that wants no panel for an empty
// description must leave out the call.
Flex description_box(const LayoutContext& ctx, const Video& video)
{
    Flex box = Flex::column().with_padding(14);
    box.gap = 6;
    box.surface = surface::panel_surface(ctx.theme);
    return std::move(box).with_child(remote_text(video.description, 13.5, ctx.theme.secondary_text));
}

namespace {

Flex pinned_tag(const LayoutContext& ctx)
{
    Flex tag = Flex::row();
    tag.padding = {6, 2, 6, 2};
    tag.surface = surface::Surface{false, 0, {}, 4, true, ctx.theme.subtle_surface};
    return std::move(tag).with_child(text_label("Pinned", 10.5, ctx.theme.secondary_text));
}

// Three lines stacked beside the avatar: author and time, the text, then likes and replies. Pinned
// and hearted marks appear only when set, and a comment without replies shows no reply count. The
// optional parts are built either way and then dropped by with_child_if.
Flex comment_row(const LayoutContext& ctx, const Comment& comment)
{
    const kesto_ui::Theme& theme = ctx.theme;
    Flex head = Flex::row();
    head.gap = 8;
    head.align_items = FlexAlign::Center;
    head = std::move(head)
               .with_child_if(comment.pinned, pinned_tag(ctx))
               .with_child(remote_text(comment.author, 13, theme.primary_text))
               .with_child(remote_text(comment.time_ago, 11.5, theme.secondary_text))
               .with_child_if(comment.hearted, icon(icon_code::like, 12, theme.danger));

    Flex foot = Flex::row();
    foot.gap = 6;
    foot.align_items = FlexAlign::Center;
    // The fixed box widens the space between likes and replies: its width of 8 plus the gap of 6
    // on each side gives 20, against 6 between the icon and its number.
    foot = std::move(foot)
               .with_child(icon(icon_code::like, 13, theme.secondary_text))
               .with_child(text_label(compact_count(comment.likes), 11.5, theme.secondary_text))
               .with_child(fixed_box(8, 1))
               .with_child_if(comment.replies != 0,
                              text_label(counted(comment.replies, "reply", "replies"), 11.5, theme.secondary_text));

    Flex body = Flex::column();
    body.gap = 4;
    body.grow = 1;
    body = std::move(body)
               .with_child(std::move(head))
               .with_child(remote_text(comment.text, 13.5))
               .with_child(std::move(foot));

    Flex row = Flex::row();
    row.gap = 12;
    row.align_items = FlexAlign::Start;
    return std::move(row).with_child(initials_avatar(comment.author)).with_child(std::move(body));
}

// The service's own words between the comments: no author, no likes, set apart in the
// secondary colour.
Flex note_row(const LayoutContext& ctx, const Comment& note)
{
    Flex text = Flex::row().with_child(remote_text(note.text, 13, ctx.theme.secondary_text));
    // Growing takes the width left beside the icon, and the zero minimum lets a long note be
    // narrower than its natural width instead of forcing the row wider.
    text.grow = 1;
    text.min_width = 0;
    Flex row = Flex::row();
    row.gap = 12;
    row.align_items = FlexAlign::Center;
    return std::move(row).with_child(icon(icon_code::note, 16, ctx.theme.secondary_text)).with_child(std::move(text));
}

} // namespace

Flex comments_block(const LibraryProjection& library, const LayoutContext& ctx, const Video& video)
{
    Flex header = Flex::row();
    header.gap = 10;
    header.align_items = FlexAlign::Center;
    Flex block = full_width(Flex::column());
    block.gap = 14;
    // Checked first because it overrides everything else: the service's own message becomes the
    // header, and neither a count nor the show_comments setting matters.
    if (video.comments_turned_off) {
        header = std::move(header).with_child(remote_text(*video.comments_turned_off, 17));
        return std::move(block).with_child(std::move(header));
    }
    // The service's count; the first page holds only some of them, and its notes are no comments.
    // No count and no comments is no "0".
    auto comments =
        static_cast<std::uint64_t>(std::ranges::count_if(video.comments, [](const Comment& c) { return !c.note; }));
    std::string title = "Comments";
    // The service's total wins over the loaded number: a total of 1200 with 20 comments loaded is
    // titled from 1200. With no total, three comments and one note give "3 Comments". A total that
    // is present but zero is still shown, and with neither the title stays "Comments".
    if (video.comment_count || comments > 0)
        title = fmt::format("{} Comments", compact_count(video.comment_count.value_or(comments)));
    header = std::move(header).with_child(text_label(std::move(title), 17));
    block = std::move(block).with_child(std::move(header));
    // The header is already in the block at this point, so hiding comments still shows the title
    // and count and replaces just the list.
    if (!library.settings.show_comments)
        return std::move(block).with_child(
            text_label("Comments hidden (enable in settings).", 13, ctx.theme.secondary_text));
    // Notes and comments share one list and are drawn in its order, so a note keeps its place
    // between the comments around it.
    for (const Comment& comment : video.comments)
        block = std::move(block).with_child(comment.note ? note_row(ctx, comment) : comment_row(ctx, comment));
    return block;
}

// The switch shows the stored autoplay setting and sends a toggle intent; it does not flip the
// setting itself. With no related videos the column still holds its header, so the switch stays
// within reach.
Flex up_next_column(const CardSources& cards, const LayoutContext& ctx, const SharedPendingInvocations& pending,
                    const Images& images, const Video& video)
{
    Flex autoplay = Flex::row();
    autoplay.gap = 8;
    autoplay.align_items = FlexAlign::Center;
    autoplay =
        std::move(autoplay)
            .with_child(text_label("Autoplay", 12.5, ctx.theme.secondary_text))
            .with_child(Switch(pending, intent::ToggleSetting{SettingFlag::Autoplay}, cards.library.settings.autoplay)
                            .with_label("Autoplay")
                            // Toggling rebuilds the page; the id lets keyboard focus stay on it.
                            .with_id("autoplay_switch"));

    Flex header = full_width(Flex::row());
    header.gap = 10;
    header.align_items = FlexAlign::Center;
    header = std::move(header)
                 .with_child(text_label("Up next", 16))
                 .with_child(flexible_spacer())
                 .with_child(std::move(autoplay));

    Flex column = full_width(Flex::column());
    column.gap = 10;
    column = std::move(column).with_child(std::move(header));
    auto related = cards.fetched.related_videos(video.id);
    // The bound is the smaller of the list size and the limit, so a short list is never read past
    // its end. The order is the one related_videos returns.
    for (std::size_t i = 0; i < std::min(related.size(), up_next_limit); ++i)
        column = std::move(column).with_child(video_row(cards, ctx, pending, images, *related[i]));
    return column;
}

} // namespace ambro::screens::watch
