// The history page: the owner-local watch history as rows, newest first, with "Clear history".
#include "screens/builders.hpp"
#include "screens/screens.hpp"

namespace ambro::screens {

Scrollable history_screen(const CardSources& cards, const FetchStatus& fetch_status, const LayoutContext& ctx,
                          const SharedPendingInvocations& pending, const Images& images)
{
    const auto& theme = ctx.theme;
    Flex list = Flex::column();
    list.width = Length::fill();
    list.gap = theme.pill_gap;
    // The empty and failure blocks centre across the list like the rows span it.
    list.align_items = FlexAlign::Stretch;
    // An id whose record has not arrived keeps its place: a loading row, or why it is missing.
    for (const std::string& id : cards.history.video_ids) {
        const Video* video = cards.fetched.video_by_id(id);
        list = std::move(list).with_child(video ? video_row(cards, ctx, pending, images, *video)
                                                : pending_video_row(fetch_status, ctx, pending, id));
    }
    if (cards.history.video_ids.empty())
        list = std::move(list).with_child(section_header(ctx, "Nothing watched yet", "Videos you watch show up here."));
    // The rows the model still has stay above the failure.
    if (cards.history.error)
        list = std::move(list).with_child(section_header(ctx, "History recovery needed", *cards.history.error));

    Flex heading = Flex::row();
    heading.grow = 1;
    heading.min_width = 0;
    heading = std::move(heading).with_child(
        notice_panel(ctx, 60, "Watch history", "Private to this profile — syncs across your devices"));
    Flex header = Flex::row();
    header.width = Length::fill();
    header.gap = 12;
    header.align_items = FlexAlign::Center;
    header = std::move(header).with_child(std::move(heading));
    if (!cards.history.video_ids.empty())
        header = std::move(header).with_child(chip(ctx, pending, "Clear history", 78, intent::ClearHistory{}, false));

    Flex page = Flex::column().with_padding(theme.page_padding);
    page.width = Length::fill();
    page.max_width = 820;
    page.gap = 18;
    page = std::move(page).with_child(std::move(header)).with_child(std::move(list));
    return gapped_scroll_page(std::move(page));
}

} // namespace ambro::screens
