// Video cards, video rows and playlist cards.
#include "screens/builders.hpp"

#include <kesto_ui/paint/theme.hpp>
#include <kesto_ui/text/format.hpp>

#include <fmt/format.h>

namespace ambro::screens {
namespace {

// Shared by video and playlist cards, so the pictures of both have the same height.
constexpr float card_thumbnail_height = 169;
constexpr float row_thumbnail_width = 160;
// 160 × 9 / 16 = 90, so a row's picture keeps the 16:9 shape.
constexpr float row_thumbnail_height = 90;

// Leaves the height to the caller, because a card needs 169 and a row 90. The picture address
// comes from `display_thumbnail`, which is given the library and the fetched data as well as the
// video.
Thumbnail video_thumbnail(const CardSources& sources, const Images& images, const Video& video)
{
    Thumbnail thumbnail =
        Thumbnail(video.seed, video.duration)
            .with_image(images, std::string(display_thumbnail(sources.library, sources.fetched, video)));
    thumbnail.live = video.live;
    return thumbnail;
}

Flex card_info(const CardSources& sources, const LayoutContext& ctx, const Images& images, const Video& video,
               const std::string& title, const std::string& meta)
{
    const kesto_ui::Theme& theme = ctx.theme;
    // Large text takes a path of its own: no avatar and no verified mark, just the three texts
    // handed to one widget. An empty channel name or meta is passed on as it is, whereas the
    // normal layout below leaves such lines out.
    if (large_text(ctx)) {
        Flex info = Flex::column().with_child(LargeVideoMeta(title, video.channel_name, meta));
        info.width = Length::fill();
        return info;
    }
    // May be null, since a video can name a channel that has no record; the name is still drawn
    // from the video itself.
    const Channel* channel = sources.fetched.channel_by_id(video.channel_id);
    // Text columns stretch their labels to their own width: a long unbroken word then wraps
    // inside the card instead of widening it.
    Flex name = Flex::column().with_child(text_label(video.channel_name, 12.5, theme.secondary_text));
    name.grow = 1;
    name.min_width = 0;
    name.align_items = FlexAlign::Stretch;
    // The null test has to come before `verified` is read. A channel without a record simply shows
    // no mark.
    Flex channel_line =
        std::move(Flex::row().with_child(std::move(name)))
            .with_child_if(channel && channel->verified, icon(icon_code::verified, 12, theme.secondary_text));
    channel_line.width = Length::fill();
    channel_line.gap = 5;
    channel_line.align_items = FlexAlign::Center;

    // Shorts in results may name no channel: no line and no avatar rather than a made-up name.
    const bool has_channel = !video.channel_name.empty();
    Flex texts = std::move(Flex::column().with_child(text_label(title, 14.5)))
                     .with_child_if(has_channel, std::move(channel_line))
                     .with_child_if(!meta.empty(), text_label(meta, 12.5, theme.secondary_text));
    texts.gap = 3;
    texts.grow = 1;
    texts.min_width = 0;
    texts.align_items = FlexAlign::Stretch;

    // The avatar argument is built even when `has_channel` is false, since C++ evaluates arguments
    // before the call. `channel_avatar_for` must therefore accept an id without a record, which it
    // does by using an empty picture address.
    Flex info = std::move(Flex::row())
                    .with_child_if(has_channel, channel_avatar_for(images, sources.fetched, video.channel_id,
                                                                   video.channel_name, 36))
                    .with_child(std::move(texts));
    info.width = Length::fill();
    info.gap = 10;
    info.align_items = FlexAlign::Start;
    return info;
}

// The picture beside the texts, a row that opens the video.
Flex compact_row(const LayoutContext& ctx, const SharedPendingInvocations& pending, Flex picture, Flex texts,
                 const std::string& video_id, const std::string& title)
{
    const kesto_ui::Theme& theme = ctx.theme;
    // The picture is held at 160 points while the texts grow into the rest of the row. Their zero
    // minimum width lets them shrink, so a long title wraps instead of pushing the row wider.
    picture.width = Length::points(row_thumbnail_width);
    texts.grow = 1;
    texts.min_width = 0;
    texts.gap = theme.tight_gap;
    texts.align_items = FlexAlign::Stretch;

    Flex row = Flex::row().with_padding(6).with_child(std::move(picture)).with_child(std::move(texts));
    row.width = Length::fill();
    row.gap = 10;
    row.min_width = 0;
    row.align_items = FlexAlign::Start;
    row.hover_surface = fill_surface(theme.subtle_hover, theme.row_radius);
    // One intent covers the whole row, so a click on the picture and a click on the texts open the
    // same video.
    row = bind_control_intent(std::move(row), pending, intent::OpenVideo{video_id});
    return std::move(row).with_label(fmt::format("Open video: {}", title));
}

} // namespace

// Where the newest history entry's bar stands when this run has not played it.
constexpr float last_watched_mark = 0.35f;

Flex video_card(const CardSources& sources, const LayoutContext& ctx, const SharedPendingInvocations& pending,
                const Images& images, const Video& video)
{
    // Resolved once and used for both the visible text and the label, so the two cannot differ.
    std::string title = display_title(sources.library, video);
    Thumbnail thumbnail = video_thumbnail(sources, images, video);
    thumbnail.height = card_thumbnail_height;
    // The newest history entry is marked, also after a restart: at how far this run played it
    // when it knows, else at the fixed mark. No other card is marked.
    if (!sources.history.video_ids.empty() && sources.history.video_ids.front() == video.id)
        thumbnail.progress = sources.playback.played_fraction(video).value_or(last_watched_mark);
    // With 0 views and "2 days ago" this is just "2 days ago"; with neither it is empty, and
    // `card_info` then adds no meta line.
    std::string meta = meta_line(video.views, video.published);

    Flex card = Flex::column()
                    .with_id(fmt::format("video_card_{}", video.id))
                    .with_padding(6)
                    .with_child(std::move(thumbnail))
                    .with_child(card_info(sources, ctx, images, video, title, meta));
    card.gap = 9;
    card.min_width = 0;
    card.hover_surface = fill_surface(ctx.theme.subtle_hover, ctx.theme.card_radius);
    // The intent carries the video's id, the same one that forms the card's id above.
    card = bind_control_intent(std::move(card), pending, intent::OpenVideo{video.id});
    return std::move(card).with_label(fmt::format("Open video: {}", title));
}

// Shows the same facts as `video_card` without the avatar, the verified mark or the played
// position. It sets no id of its own.
Flex video_row(const CardSources& sources, const LayoutContext& ctx, const SharedPendingInvocations& pending,
               const Images& images, const Video& video)
{
    const kesto_ui::Theme& theme = ctx.theme;
    std::string title = display_title(sources.library, video);
    Thumbnail thumbnail = video_thumbnail(sources, images, video);
    thumbnail.height = row_thumbnail_height;
    std::string meta = meta_line(video.views, video.published);
    // Only the title is certain to be there. A missing channel name or an empty meta adds no
    // label, so no blank line or extra gap appears between the others.
    Flex texts =
        std::move(Flex::column().with_child(text_label(title, 13)))
            .with_child_if(!video.channel_name.empty(), text_label(video.channel_name, 12, theme.secondary_text))
            .with_child_if(!meta.empty(), text_label(meta, 11.5, theme.secondary_text));
    return compact_row(ctx, pending, Flex::column().with_child(std::move(thumbnail)), std::move(texts), video.id,
                       title);
}

Flex pending_video_row(const FetchStatus& fetch_status, const LayoutContext& ctx,
                       const SharedPendingInvocations& pending, const std::string& video_id)
{
    const kesto_ui::Theme& theme = ctx.theme;
    auto error = fetch_status.video_errors.find(video_id);
    // An entry in `video_errors` means the load failed, and its text replaces the loading line.
    // Without an entry the iterator is the end one and must not be read, which the order of the
    // condition ensures.
    std::string status = error == fetch_status.video_errors.end() ? std::string("Loading details…") : error->second;
    // The placeholder has the 160 × 90 size of a real row's picture, so the picture's space stays
    // the same once the details arrive.
    Flex picture = Flex::column().with_child(
        placeholder_block(ctx, Length::Kind::Points, row_thumbnail_width, row_thumbnail_height, theme.card_radius));
    // The id stands where the title would be and is also passed as the title below, so the label
    // reads "Open video: " followed by the id.
    Flex texts = Flex::column()
                     .with_child(text_label(video_id, 13))
                     .with_child(text_label(std::move(status), 12, theme.secondary_text));
    // Opening it asks again, and shows the watch page's own state.
    return std::move(compact_row(ctx, pending, std::move(picture), std::move(texts), video_id, video_id))
        .with_id(fmt::format("pending_row_{}", video_id));
}

Flex playlist_card(const LayoutContext& ctx, const SharedPendingInvocations& pending, const Images& images,
                   const Playlist& playlist)
{
    const kesto_ui::Theme& theme = ctx.theme;
    // Drawn twice, in the badge and under the title, so it is passed by copy both times and must
    // not be moved into the first label.
    std::string count = counted(playlist.video_count, "video", "videos");

    Flex badge = Flex::row()
                     .with_child(icon(icon_code::playlist, 12, kesto_ui::white))
                     .with_child(text_label(count, 11, kesto_ui::white));
    badge.gap = 5;
    badge.align_items = FlexAlign::Center;
    badge.padding = {8, 4, 8, 4};
    // Black at an alpha of 200 out of 255, about 78 percent, lets some of the picture through
    // while keeping the white icon and text readable on bright images.
    badge.surface = fill_surface(kesto_ui::Color::rgb8(0, 0, 0, 200), 6);

    // The layer lies over the thumbnail instead of taking room below it. In a column,
    // `align_items` places the badge horizontally and `justify` vertically, so two `End` values
    // put it in the lower right corner, 8 in from the edges.
    Flex badge_layer = Flex::column().with_padding(8).with_child(std::move(badge));
    badge_layer.width = Length::fill();
    badge_layer.overlay = true;
    badge_layer.align_items = FlexAlign::End;
    badge_layer.justify = FlexAlign::End;

    // A playlist record is drawn without a length, so 0 goes where `video_thumbnail` passes the
    // duration.
    Thumbnail thumbnail = Thumbnail(playlist.seed, 0).with_image(images, playlist.thumbnail_url);
    thumbnail.height = card_thumbnail_height;
    Flex picture = Flex::column().with_child(std::move(thumbnail)).with_child(std::move(badge_layer));
    picture.width = Length::fill();
    // Matches the thumbnail's height, so the badge layer is placed against the picture's own lower
    // edge.
    picture.height = Length::points(card_thumbnail_height);

    // A blank channel name leaves just "Playlist", without a leading dot, because
    // `joined_nonblank` skips it. This line is therefore never empty and needs no condition.
    Flex texts = Flex::column()
                     .with_child(text_label(playlist.title, 14.5))
                     .with_child(text_label(joined_nonblank({playlist.channel_name, "Playlist"}, " \u2022 "), 12.5,
                                            theme.secondary_text))
                     .with_child(text_label(count, 12.5, theme.secondary_text));
    texts.gap = 3;
    texts.grow = 1;
    texts.min_width = 0;
    texts.align_items = FlexAlign::Stretch;

    Flex info = Flex::row().with_child(icon(icon_code::playlist, 22, theme.accent)).with_child(std::move(texts));
    info.width = Length::fill();
    info.gap = 10;
    info.align_items = FlexAlign::Start;

    Flex card = Flex::column()
                    .with_id(fmt::format("playlist_card_{}", playlist.id))
                    .with_padding(6)
                    .with_child(std::move(picture))
                    .with_child(std::move(info));
    card.width = Length::fill();
    card.min_width = 0;
    card.gap = 9;
    card.hover_surface = fill_surface(theme.subtle_hover, theme.card_radius);
    card = bind_control_intent(std::move(card), pending, intent::OpenPlaylist{playlist.id});
    return std::move(card).with_label(fmt::format("Open playlist: {}", playlist.title));
}

std::vector<Flex> playlist_cards(const LayoutContext& ctx, const SharedPendingInvocations& pending,
                                 const Images& images, std::span<const Playlist* const> playlists)
{
    std::vector<Flex> cards;
    cards.reserve(playlists.size());
    // Each pointer is dereferenced without a test, so the span must not contain null.
    for (const Playlist* playlist : playlists) cards.push_back(playlist_card(ctx, pending, images, *playlist));
    return cards;
}

} // namespace ambro::screens
