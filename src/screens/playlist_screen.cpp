// The playlist page: picture, title, "Play all" and the playlist's known videos as rows.
#include "screens/builders.hpp"
#include "screens/screens.hpp"

#include <kesto_ui/text/format.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace ambro::screens {
namespace {

// Why a playlist shows no rows: still fetching, failed, empty, or its videos are unknown here.
Flex empty_list_state(const LayoutContext& ctx, const SharedPendingInvocations& pending, const Playlist& playlist,
                      bool loading, const std::optional<std::string>& failure)
{
    // Loading is tested before failure, so a fetch in progress hides a failure that is still
    // recorded.
    if (loading) return section_header(ctx, "Loading playlist…", "Fetching the playlist's videos.");
    if (failure) return failure_block(ctx, pending, "Playlist unavailable", *failure, "playlist_retry");
    // Both tests are needed. No ids with a count of 12 means the videos exist but are not known
    // here, which falls through to the last message.
    if (playlist.video_ids.empty() && playlist.video_count == 0)
        return section_header(ctx, "This playlist is empty", "It has no videos yet.");
    return section_header(ctx, "Videos unavailable", "This playlist's videos have not been loaded.");
}

} // namespace

// Looks up the playlist record and the state of its fetch separately, since either can be present
// without the other. Without a record a single message fills the page; with one the header is
// drawn, and the fetch state matters only if there are no rows to show.
Scrollable playlist_screen(const CardSources& cards, const FetchStatus& fetch_status, const LayoutContext& ctx,
                           const SharedPendingInvocations& pending, const Images& images,
                           const std::string& playlist_id)
{
    const auto& theme = ctx.theme;
    const Playlist* playlist = cards.fetched.playlist_by_id(playlist_id);
    bool loading = fetch_status.playlist_loads.is_loading(playlist_id);
    std::optional<std::string> failure;
    if (const std::string* failed = fetch_status.playlist_loads.failure(playlist_id)) failure = *failed;
    // There is no title or picture to draw yet, so the message replaces the whole page. It has one
    // child and needs no gap, so plain scroll_page is enough.
    if (!playlist) {
        Flex state = loading   ? section_header(ctx, "Loading playlist…", "Fetching the playlist's videos.")
                     : failure ? failure_block(ctx, pending, "Playlist unavailable", *failure, "playlist_retry")
                               : section_header(ctx, "Playlist unavailable", "");
        return scroll_page(Flex::column().with_padding(24).with_child(std::move(state)));
    }

    // Ids whose record is not known are skipped, unlike on the queue and history pages, where they
    // get a pending row. With ids a, b, c and no record for b, the rows are a and c. The pointers
    // are borrowed from the fetched records and used only while this page is being built.
    std::vector<const Video*> entries;
    for (const std::string& id : playlist->video_ids) {
        if (const Video* video = cards.fetched.video_by_id(id)) entries.push_back(video);
    }

    Flex info = Flex::column();
    info.grow = 1;
    info.min_width = 0;
    info.gap = 8;
    info.align_items = FlexAlign::Start;
    // The count comes from the playlist record and not from `entries`, so the header can say 12
    // videos above fewer rows.
    info =
        std::move(info)
            .with_child(text_label(playlist->title, 26))
            .with_child(text_label(
                joined_nonblank({playlist->channel_name, counted(playlist->video_count, "video", "videos")}, "  •  "),
                13.5, theme.secondary_text));
    // Opens the first video whose record is known, which may not be the first id in the playlist.
    // The check also guards front(), which must not be called on an empty vector.
    if (!entries.empty())
        info = std::move(info).with_child(
            chip(ctx, pending, "Play all", 74, intent::OpenVideo{entries.front()->id}, true).with_id("playlist_play"));

    // 240 wide by 135 high gives the picture a 16:9 shape.
    Flex picture = Flex::column();
    picture.width = Length::points(240);
    auto thumbnail = Thumbnail(playlist->seed, 0).with_image(images, playlist->thumbnail_url);
    thumbnail.height = 135;
    picture = std::move(picture).with_child(std::move(thumbnail));

    Flex header = Flex::row();
    header.width = Length::fill();
    header.gap = 18;
    header.align_items = FlexAlign::Start;
    header = std::move(header).with_child(std::move(picture)).with_child(std::move(info));

    Flex list = Flex::column();
    list.width = Length::fill();
    list.gap = 8;
    list.align_items = FlexAlign::Stretch;
    // Known rows win over the fetch state: while a playlist reloads, or after that reload fails,
    // its rows stay and no message is added.
    if (entries.empty()) {
        list = std::move(list).with_child(empty_list_state(ctx, pending, *playlist, loading, failure));
    } else {
        for (const Video* video : entries)
            list = std::move(list).with_child(video_row(cards, ctx, pending, images, *video));
    }

    Flex page = Flex::column().with_id("playlist_page").with_padding(theme.page_padding);
    page.width = Length::fill();
    page.gap = 18;
    page = std::move(page)
               .with_child(std::move(header))
               .with_child(panel_divider(ctx))
               .with_child(text_label("Videos", 16))
               .with_child(std::move(list));
    // The 18 point gap between header, divider, title and list survives only through the gapped
    // version; scroll_page on its own would make this page a block.
    return gapped_scroll_page(std::move(page));
}

} // namespace ambro::screens
