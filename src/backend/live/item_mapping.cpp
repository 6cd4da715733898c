/*
 * Converts the client library's models into the program's own records. Optional fields become
 * empty text or zero, and thumbnails and avatars become URLs built with the given endpoints. Each
 * mapper fills a fresh record and calls bound_texts as its last step, so text assigned after that
 * call would go through without it. Nothing here does I/O or keeps state between calls.
 */
#include "backend/live/item_mapping.hpp"

#include "backend/ids.hpp"
#include "backend/live/live_mapping.hpp"
#include "library/remote_text_bounds.hpp"

#include "skelda/model/text_component.hpp"

namespace ambro::backend::live {

namespace {

// A comment's author, when the reply names none; an item without a channel shows no channel line.
constexpr std::string_view unknown_name = "Unknown";

// Ids come from the reply: only a well-formed one goes into the image URL.
std::string thumbnail_for(const std::string& id, const ServiceEndpoints& endpoints)
{
    return valid_video_id(id) ? default_thumbnail_url(id, endpoints) : std::string();
}

std::string plain_text(const skelda::model::richtext::RichText& text, const ServiceEndpoints& endpoints)
{
    // Passing the configured web origin makes links written into the plain text use that host.
    return skelda::model::to_plaintext_yt_host(text, endpoints.web_origin);
}

// A search result's channel and a channel page carry the same fields under the same names.
template <class Source>
Channel channel_record(const Source& source, const std::string& description, const ServiceEndpoints& endpoints)
{
    // A template because the two source types are unrelated. The description comes in as its own
    // argument, since the field has a different name in each.
    Channel c;
    c.id = source.id;
    c.seed = source.id;
    c.name = source.name;
    // A channel without a handle shows its id instead, so the field is not left empty by a missing
    // handle.
    c.handle = source.handle.value_or(source.id);
    c.description = description;
    c.avatar_url = image_url(source.avatar, endpoints);
    c.subscribers = source.subscriber_count.value_or(0);
    c.verified = source.verification != skelda::model::Verification::None;
    bound_texts(c);
    return c;
}

} // namespace

Video map_search_item(const skelda::model::VideoItem& item, const ServiceEndpoints& endpoints)
{
    Video v;
    v.id = item.id;
    v.seed = item.id;
    v.title = item.name;
    // The channel fields stay at their defaults when the item names no channel, as the reply may
    // leave it out.
    if (item.channel) {
        v.channel_id = item.channel->id;
        v.channel_seed = item.channel->id;
        v.channel_name = item.channel->name;
        v.channel_avatar_url = image_url(item.channel->avatar, endpoints);
    }
    v.views = item.view_count.value_or(0);
    v.published = item.publish_date_txt.value_or("");
    v.duration = item.length.value_or(0);
    v.description = item.short_description.value_or("");
    // Built from the id and not from the item's own images; an id that fails the check leaves the
    // URL empty.
    v.thumbnail_url = thumbnail_for(item.id, endpoints);
    v.category = "Search";
    v.live = item.is_live;
    bound_texts(v);
    return v;
}

Playlist map_playlist_item(const skelda::model::PlaylistItem& item, const ServiceEndpoints& endpoints)
{
    Playlist p;
    p.id = item.id;
    p.seed = item.id;
    p.title = item.name;
    // A playlist without a channel gets an empty id and name, not the placeholder used for comment
    // authors.
    p.channel_id = item.channel ? item.channel->id : std::string();
    p.channel_name = item.channel ? item.channel->name : std::string();
    p.thumbnail_url = image_url(item.thumbnail, endpoints);
    p.video_count = item.video_count.value_or(0);
    bound_texts(p);
    return p;
}

Channel map_channel_item(const skelda::model::ChannelItem& item, const ServiceEndpoints& endpoints)
{
    return channel_record(item, item.short_description, endpoints);
}

Channel
map_channel(const skelda::model::Channel<skelda::model::paginator::Paginator<skelda::model::VideoItem>>& channel,
            const ServiceEndpoints& endpoints)
{
    return channel_record(channel, channel.description, endpoints);
}

Video map_video_details(const skelda::model::VideoDetails& details, const ServiceEndpoints& endpoints)
{
    Video v;
    v.id = details.id;
    v.seed = details.id;
    v.title = details.name;
    v.channel_id = details.channel.id;
    v.channel_seed = details.channel.id;
    v.channel_name = details.channel.name;
    v.channel_avatar_url = image_url(details.channel.avatar, endpoints);
    v.channel_subscribers = details.channel.subscriber_count;
    v.published = details.publish_date_txt.value_or("");
    v.description = plain_text(details.description, endpoints);
    v.likes = details.like_count.value_or(0);
    // Tells a hidden count from a real zero: without a count, likes is 0 and this is true; with a
    // count of 0, likes is 0 and this is false.
    v.likes_hidden = !details.like_count;
    v.watching_text = details.live_viewers_text;
    v.comment_count = details.top_comments.count;
    v.comments_turned_off = details.comments_turned_off;
    v.views = details.view_count;
    v.thumbnail_url = thumbnail_for(details.id, endpoints);
    v.category = "Video";
    v.live = details.is_live;
    // Marks the record as coming from the full details; map_search_item does not set this.
    v.from_watch_page = true;
    bound_texts(v);
    return v;
}

Comment map_comment(const skelda::model::Comment& comment, const ServiceEndpoints& endpoints)
{
    Comment c;
    // A note carries only its text, so it returns early and keeps the default author, likes and
    // time. The early return needs its own bound_texts call.
    if (comment.note) {
        c.note = true;
        c.text = plain_text(comment.text, endpoints);
        bound_texts(c);
        return c;
    }
    c.author = comment.author ? comment.author->name : std::string(unknown_name);
    // Derived after the fallback name is set, so a comment without an author gets initials from
    // "Unknown".
    c.initials = comment_initials(c.author);
    c.text = plain_text(comment.text, endpoints);
    c.likes = comment.like_count.value_or(0);
    c.time_ago = comment.publish_date_txt;
    c.pinned = comment.pinned;
    c.hearted = comment.hearted;
    c.replies = comment.reply_count;
    bound_texts(c);
    return c;
}

} // namespace ambro::backend::live
