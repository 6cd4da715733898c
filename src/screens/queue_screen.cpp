/*
 * Lays out the shared queue as one padded column: headings with the number of saved videos, then
 * either an empty-state block or one entry for each queued id. The library supplies the ids and
 * their order, while the fetched records supply the video behind an id, so an entry can be on the
 * page before its record is. queue_screen first turns the width it is given into a bounded panel
 * width. It passes that to the headings and the empty state, which use it only in their large-text
 * layouts.
 */
#include "screens/screens.hpp"

#include "screens/builders.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace ambro::screens {
namespace {

namespace queue_icon {
inline constexpr std::uint8_t empty = 67;
inline constexpr std::uint8_t heading = 64;
} // namespace queue_icon

// Caps both the page column and the panel width worked out in queue_screen, so the large-text
// blocks do not grow wider than the page.
constexpr float page_max_width = 920;

// Takes the Flex by value and hands it back, so it can wrap a temporary in the middle of a builder
// chain.
Flex full_width(Flex flex)
{
    flex.width = Length::fill();
    return flex;
}

// A full-width row that centres one text.
Flex centred_text(Text text)
{
    Flex row = full_width(Flex::row());
    row.justify = FlexAlign::Center;
    return std::move(row).with_child(std::move(text));
}

// A full-width row holding one text at the start.
Flex text_row(Text text) { return full_width(Flex::row()).with_child(std::move(text)); }

// Normal text uses the common section header. Large text gets a panel of fixed width with shorter
// sentences, each in its own full-width row, so that each can be centred and has its own id. Both
// forms carry the same outer id, so a lookup by that id works at either text size.
Flex empty_state(const LayoutContext& ctx, float panel_width)
{
    if (!large_text(ctx))
        return section_header(ctx, "Your shared queue is empty",
                              "Add a video from its watch page. Queue membership syncs with collaborators when a "
                              "collaboration host is available.")
            .with_id("queue_empty_state");
    const kesto_ui::Theme& theme = ctx.theme;
    Flex panel = Flex::column().with_id("queue_empty_state").with_padding(48);
    panel.width = Length::points(panel_width);
    panel.gap = 12;
    panel.align_items = FlexAlign::Center;
    return std::move(panel)
        .with_child(icon(queue_icon::empty, 40, theme.secondary_text))
        .with_child(centred_text(text_with_id(text_label("Queue empty", 18), "queue_empty_title")))
        .with_child(centred_text(
            text_with_id(text_label("Add from a video's watch page.", 13, theme.secondary_text), "queue_empty_add")))
        .with_child(centred_text(text_with_id(text_label("Sync needs a collaboration host.", 13, theme.secondary_text),
                                              "queue_empty_sync")));
}

// Builds the top of the page in the same two forms as the empty state. The normal form handles the
// plural, so 1 gives "1 saved video" and 3 gives "3 saved videos"; the large-text form says "3
// saved", which needs no plural.
Flex headings(const LayoutContext& ctx, std::size_t count, float panel_width)
{
    const kesto_ui::Theme& theme = ctx.theme;
    Flex column = full_width(Flex::column().with_id("queue_headings"));
    column.gap = 8;
    if (!large_text(ctx)) {
        return std::move(column)
            .with_child(notice_panel(ctx, queue_icon::heading, "Shared queue",
                                     fmt::format("{} saved video{}", count, count == 1 ? "" : "s")))
            .with_child(
                text_label("Shared membership; each person controls local playback order.", 13, theme.secondary_text));
    }
    // Replaces the fill width set above with the bounded width in points.
    column.width = Length::points(panel_width);
    Flex title = Flex::row();
    title.gap = 10;
    title.align_items = FlexAlign::Center;
    title = std::move(title)
                .with_child(icon(queue_icon::heading, 22, theme.accent))
                .with_child(text_with_id(text_label("Shared queue", 21), "queue_heading_title"));
    // The fixed box adds to the column's gap and sets the two notes apart from the count: 8 + 8 +
    // 8 = 24 points there, against 8 between the other lines.
    return std::move(column)
        .with_child(std::move(title))
        .with_child(text_row(
            text_with_id(text_label(fmt::format("{} saved", count), 13, theme.secondary_text), "queue_heading_count")))
        .with_child(fixed_box(1, 8))
        .with_child(text_row(
            text_with_id(text_label("Membership is shared.", 13, theme.secondary_text), "queue_heading_membership")))
        .with_child(text_row(
            text_with_id(text_label("Playback order stays local.", 13, theme.secondary_text), "queue_heading_order")));
}

} // namespace

Scrollable queue_screen(const CardSources& cards, const FetchStatus& fetch_status, const LayoutContext& ctx,
                        const SharedPendingInvocations& pending, const Images& images, double width)
{
    // A width of 1200 gives 1136, which is cut to 920; 700 gives 636; 40 gives -24, which is
    // raised to 1. NaN is tested first because it compares false with both bounds, so clamp would
    // return it unchanged and it would end up as a layout width.
    const float panel_width = std::isnan(width) ? 1.0f : std::clamp(float(width - 64), 1.0f, page_max_width);
    // Counts queued ids, including those whose record has not arrived, so the heading agrees with
    // the number of entries below.
    const std::size_t count = cards.library.queue.size();

    Flex list = full_width(Flex::column());
    list.gap = 10;
    if (cards.library.queue.empty()) list = std::move(list).with_child(empty_state(ctx, panel_width));
    // An id whose record has not arrived keeps its place: a loading row, or why it is missing.
    for (const std::string& id : cards.library.queue) {
        const Video* video = cards.fetched.video_by_id(id);
        Flex entry = full_width(Flex::column());
        entry.gap = 8;
        // The queue button is given the id and not the record, so an entry that shows only a
        // pending row still has its button.
        list = std::move(list).with_child(std::move(entry)
                                              .with_child(video ? video_row(cards, ctx, pending, images, *video)
                                                                : pending_video_row(fetch_status, ctx, pending, id))
                                              .with_child(queue_button(cards.library, cards.fetched, ctx, id)));
    }

    Flex page = full_width(Flex::column().with_id("queue_page").with_padding(24));
    page.gap = 18;
    page.max_width = page_max_width;
    // The scroll page stacks its children as blocks, which have no gap; the page column inside it
    // keeps its own.
    return scroll_page(
        full_width(Flex::column())
            .with_child(std::move(page).with_child(headings(ctx, count, panel_width)).with_child(std::move(list))));
}

} // namespace ambro::screens
