// Lookups, lists and changes of what the service's answers brought.

#include "library/fetched_data.hpp"

#include "library/model.hpp"
#include "library/record_lookup.hpp"

#include "base/unicode.hpp"

#include <algorithm>
#include <map>
#include <set>

namespace ambro {

namespace {

// The stored list when it was fetched for `key` and names at least one known video.
std::optional<std::vector<const Video*>> stored_videos(const std::vector<Video>& videos, std::string_view key,
                                                       std::string_view stored_for, const std::vector<std::string>& ids)
{
    // An empty id list counts as nothing stored. This matters for a blank query, which equals a
    // blank results_query but must still reach the caller's fallback.
    if (key != stored_for || ids.empty()) return std::nullopt;
    auto stored = record_lookup::known(videos, ids);
    if (stored.empty()) return std::nullopt;
    return stored;
}

} // namespace

const Video* FetchedData::video_by_id(std::string_view id) const { return record_lookup::find_by_id(videos, id); }

const Channel* FetchedData::channel_by_id(std::string_view id) const { return record_lookup::find_by_id(channels, id); }

const Playlist* FetchedData::playlist_by_id(std::string_view id) const
{
    return record_lookup::find_by_id(playlists, id);
}

std::optional<std::uint64_t> FetchedData::dislike_count(std::string_view video_id) const
{
    auto found = dislikes.find(video_id);
    if (found == dislikes.end()) return std::nullopt;
    return found->second;
}

std::vector<const Video*> FetchedData::videos_of_channel(std::string_view channel_id) const
{
    std::vector<const Video*> out;
    for (const Video& video : videos) {
        if (video.channel_id == channel_id) out.push_back(&video);
    }
    return out;
}

std::vector<const Video*> FetchedData::search_videos(std::string_view query) const
{
    // The service's results are used only for the exact query text they were stored for, with no
    // trimming or case folding; any other query, or results whose videos are all unknown, falls to
    // the local search.
    if (auto stored = stored_videos(videos, query, results_query, result_video_ids)) return *stored;
    return local_search_videos(query);
}

std::vector<const Video*> FetchedData::local_search_videos(std::string_view query) const
{
    // Folded once for all videos: " Jazz " becomes "jazz" and matches the title "Smooth JAZZ". A
    // blank query gives an empty needle, which matches every video.
    std::string needle = lowercase_trimmed(query);
    std::vector<const Video*> out;
    for (const Video& video : videos) {
        bool matches = needle.empty() || base::unicode::to_lower(video.title).find(needle) != std::string::npos ||
                       base::unicode::to_lower(video.channel_name).find(needle) != std::string::npos ||
                       base::unicode::to_lower(video.category).find(needle) != std::string::npos;
        if (matches) out.push_back(&video);
    }
    return out;
}

std::vector<const Playlist*> FetchedData::search_result_playlists(std::string_view query) const
{
    // There is no local search to fall back on here, so a query other than the stored one gets an
    // empty list.
    if (query != results_query) return {};
    return record_lookup::known(playlists, result_playlist_ids);
}

std::vector<const Channel*> FetchedData::search_result_channels(std::string_view query) const
{
    if (query != results_query) return {};
    return record_lookup::known(channels, result_channel_ids);
}

std::vector<const Video*> FetchedData::related_videos(std::string_view video_id) const
{
    // The id is passed as both key and stored_for, so that check always holds and only an empty or
    // wholly unknown list falls through.
    if (auto listed = related.find(video_id); listed != related.end())
        if (auto stored = stored_videos(videos, video_id, video_id, listed->second)) return *stored;
    if (!relates_by_category) return {};
    return related_by_category(video_id);
}

std::vector<const Video*> FetchedData::related_by_category(std::string_view video_id) const
{
    const Video* subject = video_by_id(video_id);
    std::string_view category = subject ? std::string_view(subject->category) : std::string_view();
    std::vector<const Video*> same;
    std::vector<const Video*> rest;
    for (const Video& video : videos) {
        // The subject is never related to itself. For a Music subject, the others A (Music), B
        // (News) and C (Music) come out as A, C, B.
        if (video.id == video_id) continue;
        (video.category == category ? same : rest).push_back(&video);
    }
    same.insert(same.end(), rest.begin(), rest.end());
    return same;
}

std::vector<std::string> FetchedData::channel_ids_missing_avatars(const std::vector<std::string>& video_ids) const
{
    std::vector<std::string> out;
    for (const std::string& id : video_ids) {
        const Video* video = video_by_id(id);
        // Checking out as well names each channel once, in the order of its first video. Videos
        // not held and those without a channel id are passed over.
        if (!video || video->channel_id.empty() || record_lookup::contains(out, video->channel_id)) continue;
        const Channel* channel = channel_by_id(video->channel_id);
        // A channel with no record at all counts as missing its avatar too.
        if (!channel || channel->avatar_url.empty()) out.push_back(video->channel_id);
    }
    return out;
}

// The new record wins, but gaps in it are first filled from the old one; the merged record then
// takes the old one's place in the list. The fills may move out of old because that last
// assignment overwrites it whole.
void FetchedData::upsert_video(Video video)
{
    Video* old = record_lookup::find_by_id(videos, video.id);
    if (!old) {
        videos.push_back(std::move(video));
        return;
    }
    if (video.sponsor.empty()) video.sponsor = std::move(old->sponsor);
    if (video.comments.empty()) video.comments = std::move(old->comments);
    // A record from a list knows nothing of the comment section; one from the watch page does.
    if (!video.comment_count && !video.comments_turned_off) {
        video.comment_count = old->comment_count;
        video.comments_turned_off = std::move(old->comments_turned_off);
    }
    // A list's record of a video opened before keeps what only its page told.
    if (old->from_watch_page && !video.from_watch_page) {
        // Carrying the mark over makes the next list record keep these fields too; without it a
        // second one would replace the description. Likes come from the page even when the list
        // brought a count.
        video.from_watch_page = true;
        video.description = std::move(old->description);
        video.likes = old->likes;
        video.likes_hidden = old->likes_hidden;
        if (!video.channel_subscribers) video.channel_subscribers = old->channel_subscribers;
    }
    if (!video.dearrow_title) video.dearrow_title = std::move(old->dearrow_title);
    if (video.thumbnail_url.empty()) video.thumbnail_url = std::move(old->thumbnail_url);
    // Metadata-only records carry no duration; seeking and skipping need the known one.
    if (video.duration == 0) video.duration = old->duration;
    *old = std::move(video);
}

// Only the two image links can survive from the old record; every other field is taken from the
// new one, even when empty.
void FetchedData::upsert_channel(Channel channel)
{
    Channel* old = record_lookup::find_by_id(channels, channel.id);
    if (!old) {
        channels.push_back(std::move(channel));
        return;
    }
    if (channel.avatar_url.empty()) channel.avatar_url = std::move(old->avatar_url);
    if (channel.banner_url.empty()) channel.banner_url = std::move(old->banner_url);
    *old = std::move(channel);
}

void FetchedData::upsert_playlist(Playlist playlist)
{
    Playlist* old = record_lookup::find_by_id(playlists, playlist.id);
    if (!old) {
        playlists.push_back(std::move(playlist));
        return;
    }
    // An empty entry list is taken as not told, so an upsert cannot empty a playlist whose entries
    // are known.
    if (playlist.video_ids.empty()) playlist.video_ids = std::move(old->video_ids);
    *old = std::move(playlist);
}

void FetchedData::ensure_channel_stub(std::string_view channel_id, std::string_view name)
{
    // Returns early for a known channel, so a stub never overwrites a fuller record.
    if (channel_id.empty() || channel_by_id(channel_id)) return;
    Channel stub;
    stub.id = channel_id;
    stub.name = name;
    stub.handle = channel_id;
    stub.seed = channel_id;
    channels.push_back(std::move(stub));
}

void FetchedData::set_channel_avatar_if_missing(std::string_view channel_id, std::string_view url)
{
    if (channel_id.empty() || url.empty()) return;
    Channel* channel = record_lookup::find_by_id(channels, channel_id);
    if (channel && channel->avatar_url.empty()) channel->avatar_url = url;
}

void FetchedData::set_channel_subscribers(std::string_view channel_id, std::uint64_t subscribers)
{
    if (Channel* channel = record_lookup::find_by_id(channels, channel_id)) channel->subscribers = subscribers;
}

bool FetchedData::apply_channel_avatar(std::string_view channel_id, std::string_view name, std::string_view url)
{
    if (url.empty()) return false;
    std::string wanted_name = lowercase_trimmed(name);
    bool changed = false;
    for (Channel& channel : channels) {
        // An avatar already set is kept. The scan goes on after a match because several channels
        // can share a name.
        if (!channel.avatar_url.empty()) continue;
        bool by_id = !channel_id.empty() && channel.id == channel_id;
        // The blank check keeps a video without a channel name from giving its picture to every
        // nameless channel.
        bool by_name = !wanted_name.empty() && lowercase_trimmed(channel.name) == wanted_name;
        if (!by_id && !by_name) continue;
        channel.avatar_url = url;
        changed = true;
    }
    return changed;
}

void FetchedData::fill_missing_avatars()
{
    // Nameless channels (stubs of videos without a channel name) are unrelated to each other.
    std::map<std::string, std::string, std::less<>> avatar_by_name;
    for (const Channel& channel : channels) {
        std::string name = lowercase_trimmed(channel.name);
        // try_emplace keeps the first avatar in list order when several channels share a name. If
        // "Ana" has a picture, a channel named " ana" without one receives it below.
        if (!channel.avatar_url.empty() && !name.empty())
            avatar_by_name.try_emplace(std::move(name), channel.avatar_url);
    }
    if (avatar_by_name.empty()) return;
    for (Channel& channel : channels) {
        if (!channel.avatar_url.empty()) continue;
        auto found = avatar_by_name.find(lowercase_trimmed(channel.name));
        if (found != avatar_by_name.end()) channel.avatar_url = found->second;
    }
}

} // namespace ambro
