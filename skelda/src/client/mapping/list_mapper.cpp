/*
 * Converts the service's renderer variants into package items. YouTubeListMapper visits each list
 * entry, hands it to the function for its kind and appends the result, while wrappers and sections
 * recurse into the same mapper, so nested content ends up in one flat list in reply order.
 * Continuation tokens, the corrected query and warnings gather in the mapper's fields across
 * calls. The per-kind functions are stateless and share the helpers for thumbnails, bylines and
 * badges, which other mappings use too.
 */
#include "client/mapping/list_mapper.hpp"

#include "base/overload.hpp"
#include "util/number_text.hpp"

#include <algorithm>
#include <variant>

namespace skelda::client {

namespace {

using namespace skelda::response;

using base::Overload;

bool has_overlay(const json::SilentSkippingList<TimeOverlay>& overlays, TimeOverlayStyle style)
{
    return std::any_of(overlays.items.begin(), overlays.items.end(), [&](const TimeOverlay& overlay) {
        return overlay.thumbnail_overlay_time_status_renderer.style == style;
    });
}

// Returns the length from the first Default plate whose text parses as a duration. Plates of other
// styles are skipped before parsing, and an unparsable Default plate does not end the search.
std::optional<std::uint32_t> overlay_length(const json::SilentSkippingList<TimeOverlay>& overlays)
{
    for (const auto& overlay : overlays.items) {
        const auto& plate = overlay.thumbnail_overlay_time_status_renderer;
        if (plate.style != TimeOverlayStyle::Default) continue;
        if (auto seconds = util::parse_duration(plate.text)) return seconds;
    }
    return std::nullopt;
}

model::VideoItem map_video(const VideoRenderer& r)
{
    model::VideoItem v;
    v.id = r.video_id;
    v.name = r.title;
    v.thumbnail = map_thumbnails(r.thumbnail);
    // A byline without a channel link leaves the channel unset, and then the avatar and badges
    // below have nothing to attach to.
    if (r.short_byline_text) v.channel = channel_from_byline(*r.short_byline_text);
    if (v.channel) {
        // Of the two places an avatar can come from, the renderer with the link is tried first.
        if (r.channel_thumbnail_supported_renderers) {
            v.channel->avatar =
                map_thumbnails(r.channel_thumbnail_supported_renderers->channel_thumbnail_with_link_renderer.thumbnail);
        } else if (r.channel_thumbnail) {
            v.channel->avatar = map_thumbnails(*r.channel_thumbnail);
        }
        // Replaces the verification that the byline gave, even when the badges yield None.
        v.channel->verification = verification_from_badges(r.owner_badges);
    }
    v.publish_date_txt = r.published_time_text;
    // The plates are consulted only when there is no length text at all; a text that fails to
    // parse does not fall back to them.
    v.length = r.length_text ? util::parse_duration(*r.length_text) : overlay_length(r.thumbnail_overlays);
    if (r.view_count_text) v.view_count = util::parse_large_number(*r.view_count_text);
    v.is_live = !r.badges.items.empty() || has_overlay(r.thumbnail_overlays, TimeOverlayStyle::Live);
    v.is_short = has_overlay(r.thumbnail_overlays, TimeOverlayStyle::Shorts);
    v.is_upcoming = r.upcoming_event_data.has_value();
    if (r.description_snippet) {
        v.short_description = r.description_snippet;
    } else if (r.detailed_metadata_snippets && !r.detailed_metadata_snippets->items.empty()) {
        // The plain snippet is preferred; otherwise the first detailed one is used and the rest
        // are ignored.
        v.short_description = r.detailed_metadata_snippets->items.front().snippet_text;
    }
    return v;
}

// Reels are shorts by kind, so the flag is set without looking at overlays. This mapping fills
// neither channel nor length.
model::VideoItem map_reel(const ReelItemRenderer& r)
{
    model::VideoItem v;
    v.id = r.video_id;
    v.name = r.headline;
    v.thumbnail = map_thumbnails(r.thumbnail);
    if (r.view_count_text) v.view_count = util::parse_large_number(*r.view_count_text);
    if (r.navigation_endpoint) {
        // The timestamp is buried in the player overlay of the watch endpoint, so without a
        // navigation endpoint there is no publish date.
        v.publish_date_txt = r.navigation_endpoint->reel_watch_endpoint.overlay.reel_player_overlay_renderer
                                 .reel_player_header_supported_renderers.reel_player_header_renderer.timestamp_text;
    }
    v.is_short = true;
    return v;
}

model::VideoItem map_shorts_lockup(const ShortsLockupViewModel& r)
{
    constexpr std::string_view prefix = "shorts-shelf-item-";
    model::VideoItem v;
    // The entity id wraps the video id: "shorts-shelf-item-abc" loses its 18-character prefix and
    // gives "abc". An id without the prefix is taken whole.
    v.id = r.entity_id.starts_with(prefix) ? r.entity_id.substr(prefix.size()) : r.entity_id;
    v.name = r.overlay_metadata.primary_text;
    v.thumbnail = map_thumbnails(r.thumbnail);
    if (r.overlay_metadata.secondary_text) v.view_count = util::parse_large_number(*r.overlay_metadata.secondary_text);
    v.is_short = true;
    return v;
}

// A channel the reply names without a link to it: known by name only.
model::ChannelTag named_channel(const model::TextComponent& name)
{
    // The id keeps its default value, as there is no link to take it from.
    model::ChannelTag tag;
    tag.name = name.text;
    tag.verification = name.verification;
    return tag;
}

model::VideoItem map_playlist_video(const PlaylistVideoRenderer& r)
{
    model::VideoItem v;
    v.id = r.video_id;
    v.name = r.title;
    v.thumbnail = map_thumbnails(r.thumbnail);
    if (r.short_byline_text) {
        // Entries of some playlists name their channel without linking it; the name is still theirs.
        v.channel = channel_from_byline(*r.short_byline_text);
        // Tried only after the link lookup fails, so a linked channel keeps its id. An empty
        // byline must not produce a nameless tag.
        if (!v.channel && !r.short_byline_text->text.empty()) v.channel = named_channel(*r.short_byline_text);
    }
    // Already a number of seconds here, unlike the other renderers, whose length is parsed from
    // text.
    v.length = r.length_seconds;
    // "1.2M views", " • ", "3 years ago"
    if (!r.video_info.empty()) v.view_count = util::parse_large_number(r.video_info.front());
    // The separator is an entry of its own, so the date is at index 2. With fewer than three
    // entries there is no date to read.
    if (r.video_info.size() >= 3) v.publish_date_txt = r.video_info[2];
    v.is_live = has_overlay(r.thumbnail_overlays, TimeOverlayStyle::Live);
    v.is_upcoming = r.upcoming_event_data.has_value();
    return v;
}

model::PlaylistItem map_playlist_renderer(const PlaylistRenderer& r)
{
    model::PlaylistItem p;
    p.id = r.playlist_id;
    p.name = r.title;
    // The single thumbnail set wins; otherwise the first of several sets is used, with a check
    // that one exists.
    if (r.thumbnail) {
        p.thumbnail = map_thumbnails(*r.thumbnail);
    } else if (r.thumbnails && !r.thumbnails->empty()) {
        p.thumbnail = map_thumbnails(r.thumbnails->front());
    }
    if (r.short_byline_text) p.channel = channel_from_byline(*r.short_byline_text);
    // The badges decide the verification and overwrite what the byline said.
    if (p.channel) p.channel->verification = verification_from_badges(r.owner_badges);
    p.video_count = r.video_count;
    // The numeric count is preferred, and the short text is parsed only when it is missing.
    if (!p.video_count && r.video_count_short_text) p.video_count = util::parse_large_number(*r.video_count_short_text);
    return p;
}

model::ChannelItem map_channel_renderer(const ChannelRenderer& r)
{
    model::ChannelItem c;
    c.id = r.channel_id;
    c.name = r.title;
    c.avatar = map_thumbnails(r.thumbnail);
    c.short_description = r.description_snippet;
    c.verification = verification_from_badges(r.owner_badges);
    // The web page now shows the handle where the subscriber count used to be, and the count
    // where the video count was.
    if (r.subscriber_count_text && r.subscriber_count_text->starts_with("@")) {
        c.handle = r.subscriber_count_text;
        if (r.video_count_text) c.subscriber_count = util::parse_large_number(*r.video_count_text);
    } else {
        if (r.subscriber_count_text) c.subscriber_count = util::parse_large_number(*r.subscriber_count_text);
        if (r.video_count_text) c.video_count = util::parse_digits(*r.video_count_text);
    }
    return c;
}

// Returns a pointer into the part, so it is valid only as long as the reply. Both lambdas must
// yield the same pointer type for std::visit to compile.
const model::TextComponent* part_component(const MetadataPart& part)
{
    return std::visit(
        Overload{[](const MetadataPart::Text& text) { return &text.component; },
                 [](const MetadataPart::AvatarStack& stack) { return &stack.avatar_stack_view_model.text; }},
        part.value);
}

// A collection's image sits one level deeper, in its primary thumbnail; both forms end as the same
// list.
std::vector<model::Thumbnail> lockup_image(const ContentImage& image)
{
    return std::visit(Overload{[](const ImageViewOl& view) { return map_thumbnails(view.image); },
                               [](const ContentImage::CollectionThumbnailViewModel& view) {
                                   return map_thumbnails(view.primary_thumbnail.thumbnail_view_model.image);
                               }},
                      image.value);
}

// The first badge text on the lockup's image that `parse` reads.
template <class Parse>
auto lockup_badge(const ContentImage& image, Parse parse) -> decltype(parse(std::string_view()))
{
    // Reduces both image forms to the one view that holds the overlays. The pointer refers into
    // image and is never null.
    const ImageViewOl* view = std::visit(Overload{[](const ImageViewOl& v) { return &v; },
                                                  [](const ContentImage::CollectionThumbnailViewModel& v) {
                                                      return &v.primary_thumbnail.thumbnail_view_model;
                                                  }},
                                         image.value);
    for (const auto& overlay : view->overlays.items) {
        for (const auto& badge : overlay.thumbnail_overlay_badge_view_model.thumbnail_badges.items) {
            // Tests whether a value was read, not whether it is nonzero, so a badge that parses as
            // 0 still ends the search.
            if (auto value = parse(badge.thumbnail_badge_view_model.text)) return value;
        }
    }
    return std::nullopt;
}

// Used for playlists, whose badge holds the number of videos.
std::optional<std::uint64_t> lockup_badge_count(const ContentImage& image)
{
    return lockup_badge(image, [](std::string_view text) { return util::parse_digits(text); });
}

// "11:40" on a video's image; "LIVE" and "SHORTS" plates give none.
std::optional<std::uint32_t> lockup_badge_length(const ContentImage& image)
{
    return lockup_badge(image, [](std::string_view text) { return util::parse_duration(text); });
}

// Tells statistics from names, so that "5 watching" or "3 years ago" in the first part is not
// mistaken for a channel. The match is a plain, case-sensitive substring search.
bool is_count_or_age(std::string_view text)
{
    return text.find("view") != std::string_view::npos || text.find("watching") != std::string_view::npos ||
           text.find("ago") != std::string_view::npos;
}

// Lockups carry untyped text parts, so the rows are scanned once for channel, views and date
// before the content type decides which item to build. For a linked "Name", "1.2M views" and "3
// years ago", the parts fill the channel, views and published in turn.
std::optional<model::YouTubeItem> map_lockup(const LockupViewModel& r)
{
    const auto& meta = r.metadata.lockup_metadata_view_model;
    std::optional<model::ChannelTag> channel;
    std::optional<std::uint64_t> views;
    std::optional<std::string> published;
    const model::TextComponent* first_part = nullptr;
    for (const auto& row : meta.metadata.content_metadata_view_model.metadata_rows.items) {
        for (const auto& part : row.metadata_parts.items) {
            const auto* component = part_component(part);
            // Remembered in case no part links to a channel; it points into the reply, which
            // outlives this function's use of it.
            if (!first_part) first_part = component;
            if (!channel) {
                if (auto tag = channel_from_byline(*component)) {
                    channel = std::move(tag);
                    // The part that names the channel is finished with, so words such as "view"
                    // inside the name are not read as statistics.
                    continue;
                }
            }
            if (component->text.find("view") != std::string::npos) {
                views = util::parse_large_number(component->text);
            } else if (component->text.find("ago") != std::string::npos) {
                published = component->text;
            }
        }
    }
    // Related videos name their channel in the first part without a link to it.
    if (!channel && first_part && !first_part->text.empty() && !is_count_or_age(first_part->text)) {
        channel = named_channel(*first_part);
    }
    switch (r.content_type) {
    case LockupContentType::Playlist: {
        // The values are positional: id, name, thumbnails, channel, video count. Reordering the
        // fields of PlaylistItem would break this line. Views and date are not used for playlists.
        model::PlaylistItem p{r.content_id, meta.title, lockup_image(r.content_image), std::move(channel),
                              lockup_badge_count(r.content_image)};
        return model::YouTubeItem{std::move(p)};
    }
    case LockupContentType::Video: {
        model::VideoItem v;
        v.id = r.content_id;
        v.name = meta.title;
        v.thumbnail = lockup_image(r.content_image);
        v.channel = std::move(channel);
        v.view_count = views;
        v.publish_date_txt = std::move(published);
        v.length = lockup_badge_length(r.content_image);
        return model::YouTubeItem{std::move(v)};
    }
    // Unknown kinds give none, and map_item then leaves them out without a warning.
    case LockupContentType::Unknown: break;
    }
    return std::nullopt;
}

} // namespace

std::vector<model::Thumbnail> map_thumbnails(const response::Thumbnails& thumbnails)
{
    std::vector<model::Thumbnail> out;
    out.reserve(thumbnails.thumbnails.size());
    for (const auto& t : thumbnails.thumbnails) out.push_back({t.url, t.width, t.height});
    return out;
}

// Requires a link of kind Channel, since the tag's id is the link's target. Callers that accept
// unlinked names build their tag separately.
std::optional<model::ChannelTag> channel_from_byline(const model::TextComponent& byline)
{
    if (!byline.link || byline.link->kind != model::Link::Kind::Channel) return std::nullopt;
    model::ChannelTag tag;
    tag.id = byline.link->target;
    tag.name = byline.text;
    tag.verification = byline.verification;
    return tag;
}

// An artist badge wins wherever it stands, so the loop returns at once on finding it. Other badges
// count as Verified, and an empty list gives None.
model::Verification verification_from_badges(const json::SilentSkippingList<response::ChannelBadge>& badges)
{
    model::Verification found = model::Verification::None;
    for (const auto& badge : badges.items) {
        if (badge.metadata_badge_renderer.style == ChannelBadgeStyle::VerifiedArtist)
            return model::Verification::Artist;
        found = model::Verification::Verified;
    }
    return found;
}

// Appends to what earlier calls gathered and resets nothing, so several lists can be fed to one
// mapper. The warnings of a nested section are collected when map_item calls back into this
// function.
void YouTubeListMapper::map_response(const json::ItemSkippingList<response::YouTubeListItem>& list)
{
    for (const auto& warning : list.warnings) warnings.push_back(warning.text);
    for (const auto& item : list.items) map_item(item);
}

// Handles one entry of any kind. Without a catch-all handler, a new alternative in the variant
// stops the build here until it gets a handler.
void YouTubeListMapper::map_item(const response::YouTubeListItem& item)
{
    std::visit(Overload{
                   [&](const VideoRenderer& r) { items.push_back({map_video(r)}); },
                   [&](const ReelItemRenderer& r) { items.push_back({map_reel(r)}); },
                   [&](const ShortsLockupViewModel& r) { items.push_back({map_shorts_lockup(r)}); },
                   [&](const PlaylistVideoRenderer& r) { items.push_back({map_playlist_video(r)}); },
                   [&](const PlaylistRenderer& r) { items.push_back({map_playlist_renderer(r)}); },
                   [&](const ChannelRenderer& r) { items.push_back({map_channel_renderer(r)}); },
                   [&](const LockupViewModel& r) {
                       // A lockup of unknown type maps to nothing, so it is tested before being
                       // moved into the list.
                       if (auto mapped = map_lockup(r)) items.push_back(std::move(*mapped));
                   },
                   [&](const ContinuationItemRenderer& r) {
                       // The last token seen wins, nested lists included. An entry without a token
                       // leaves the earlier one in place.
                       if (const auto* token = r.continuation_endpoint.token()) ctoken = *token;
                   },
                   [&](const ShowingResultsForRenderer& r) { corrected_query = r.corrected_query; },
                   [&](const RichItemRenderer& r) { map_item(*r.content); },
                   [&](const ItemSectionRenderer& r) { map_response(r.contents); },
                   [&](const ChannelAgeGateRenderer&) {},
                   [&](const json::Skipped&) {},
               },
               item.value);
}

// Empties the mapper: videos are moved out and the other items are discarded, so a second call
// returns nothing. The token, query and warnings remain and can be read afterwards.
std::vector<model::VideoItem> YouTubeListMapper::take_videos()
{
    std::vector<model::VideoItem> videos;
    for (auto& item : items) {
        if (auto* video = std::get_if<model::VideoItem>(&item.value)) videos.push_back(std::move(*video));
    }
    items.clear();
    return videos;
}

} // namespace skelda::client
