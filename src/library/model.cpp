#include "library/model.hpp"

#include "library/subscription_entries.hpp"

#include "base/unicode.hpp"

#include <algorithm>
#include <limits>
#include <set>

namespace ambro {

namespace {

template <class Record>
const Record* find_by_id(const std::vector<Record>& records, std::string_view id)
{
    auto found = std::ranges::find(records, id, &Record::id);
    return found == records.end() ? nullptr : &*found;
}

template <class Record>
Record* find_by_id(std::vector<Record>& records, std::string_view id)
{
    auto found = std::ranges::find(records, id, &Record::id);
    return found == records.end() ? nullptr : &*found;
}

bool contains(const std::vector<std::string>& list, std::string_view item)
{
    return std::ranges::find(list, item) != list.end();
}

template <class Record>
std::vector<const Record*> known(const std::vector<Record>& records, const std::vector<std::string>& ids)
{
    std::vector<const Record*> out;
    for (const std::string& id : ids) {
        if (const Record* record = find_by_id(records, id)) out.push_back(record);
    }
    return out;
}

// The stored list when it was fetched for `key` and names at least one known video.
std::optional<std::vector<const Video*>> stored_videos(const std::vector<Video>& videos, std::string_view key,
                                                       std::string_view stored_for, const std::vector<std::string>& ids)
{
    if (key != stored_for || ids.empty()) return std::nullopt;
    auto stored = known(videos, ids);
    if (stored.empty()) return std::nullopt;
    return stored;
}

} // namespace

std::string lowercase_trimmed(std::string_view text)
{
    // Lower-casing first makes the text valid UTF-8, which trimming needs.
    std::string lowered = base::unicode::to_lower(text);
    return std::string(base::unicode::trim(lowered));
}

AmbroModel empty_model() { return AmbroModel{}; }

const Video* AmbroModel::video_by_id(std::string_view id) const { return find_by_id(videos, id); }

const Channel* AmbroModel::channel_by_id(std::string_view id) const { return find_by_id(channels, id); }

const Playlist* AmbroModel::playlist_by_id(std::string_view id) const { return find_by_id(playlists, id); }

bool AmbroModel::is_liked(std::string_view video_id) const { return contains(likes, video_id); }

bool AmbroModel::is_queued(std::string_view video_id) const { return contains(queue, video_id); }

std::uint64_t AmbroModel::like_count_with_own(const Video& video) const
{
    if (!is_liked(video.id) || video.likes == std::numeric_limits<std::uint64_t>::max()) return video.likes;
    return video.likes + 1;
}

std::optional<float> AmbroModel::played_fraction(const Video& video) const
{
    auto played = played_to.find(video.id);
    if (played == played_to.end() || played->second <= 0 || video.duration == 0) return std::nullopt;
    return float(std::min(played->second / double(video.duration), 1.0));
}

std::optional<std::uint64_t> AmbroModel::dislike_count(std::string_view video_id) const
{
    auto found = dislikes.find(video_id);
    if (found == dislikes.end()) return std::nullopt;
    return found->second;
}

const std::string& display_title_and_thumbnail(const Video& video, bool titles_replaced)
{
    if (titles_replaced && video.dearrow_title && !base::unicode::trim(*video.dearrow_title).empty())
        return *video.dearrow_title;
    return video.title;
}

const std::string& display_title(const AmbroModel& model, const Video& video)
{
    return display_title_and_thumbnail(video, model.settings.dearrow && model.settings.dearrow_titles);
}

std::string_view AmbroModel::display_thumbnail(const Video& video) const
{
    if (settings.dearrow && settings.dearrow_thumbnails) {
        auto found = dearrow_thumbnails.find(video.id);
        if (found != dearrow_thumbnails.end() && !found->second.empty()) return found->second;
    }
    return video.thumbnail_url;
}

std::optional<std::string_view> AmbroModel::subscription_entry_for(std::string_view channel_id) const
{
    auto entries = subscription_entries_for(*this, channel_id);
    if (entries.empty()) return std::nullopt;
    return entries.front();
}

bool AmbroModel::is_subscribed(std::string_view channel_id) const
{
    return subscription_entry_for(channel_id).has_value();
}

std::vector<const Video*> AmbroModel::history_videos() const { return known(videos, history); }

std::vector<const Video*> AmbroModel::videos_of_channel(std::string_view channel_id) const
{
    std::vector<const Video*> out;
    for (const Video& video : videos) {
        if (video.channel_id == channel_id) out.push_back(&video);
    }
    return out;
}

std::vector<const Video*> AmbroModel::subscription_videos() const
{
    // Asked per video, each answer would scan every subscription entry.
    SubscriptionIndex subscribed(*this);
    std::vector<const Video*> out;
    for (const Video& video : videos) {
        if (subscribed.is_subscribed(video.channel_id)) out.push_back(&video);
    }
    return out;
}

std::vector<const Video*> AmbroModel::search_videos(std::string_view query) const
{
    if (auto stored = stored_videos(videos, query, results_query, result_video_ids)) return *stored;
    return local_search_videos(query);
}

std::vector<const Video*> AmbroModel::local_search_videos(std::string_view query) const
{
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

std::vector<const Playlist*> AmbroModel::search_result_playlists(std::string_view query) const
{
    if (query != results_query) return {};
    return known(playlists, result_playlist_ids);
}

std::vector<const Channel*> AmbroModel::search_result_channels(std::string_view query) const
{
    if (query != results_query) return {};
    return known(channels, result_channel_ids);
}

std::vector<const Video*> AmbroModel::related_videos(std::string_view video_id) const
{
    if (auto listed = related.find(video_id); listed != related.end())
        if (auto stored = stored_videos(videos, video_id, video_id, listed->second)) return *stored;
    if (!relates_by_category) return {};
    return related_by_category(video_id);
}

std::vector<const Video*> AmbroModel::related_by_category(std::string_view video_id) const
{
    const Video* subject = video_by_id(video_id);
    std::string_view category = subject ? std::string_view(subject->category) : std::string_view();
    std::vector<const Video*> same;
    std::vector<const Video*> rest;
    for (const Video& video : videos) {
        if (video.id == video_id) continue;
        (video.category == category ? same : rest).push_back(&video);
    }
    same.insert(same.end(), rest.begin(), rest.end());
    return same;
}

std::vector<std::string> AmbroModel::channel_ids_missing_avatars(const std::vector<std::string>& video_ids) const
{
    std::vector<std::string> out;
    for (const std::string& id : video_ids) {
        const Video* video = video_by_id(id);
        if (!video || video->channel_id.empty() || contains(out, video->channel_id)) continue;
        const Channel* channel = channel_by_id(video->channel_id);
        if (!channel || channel->avatar_url.empty()) out.push_back(video->channel_id);
    }
    return out;
}

void AmbroModel::upsert_video(Video video)
{
    Video* old = find_by_id(videos, video.id);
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

void AmbroModel::upsert_channel(Channel channel)
{
    Channel* old = find_by_id(channels, channel.id);
    if (!old) {
        channels.push_back(std::move(channel));
        return;
    }
    if (channel.avatar_url.empty()) channel.avatar_url = std::move(old->avatar_url);
    if (channel.banner_url.empty()) channel.banner_url = std::move(old->banner_url);
    *old = std::move(channel);
}

void AmbroModel::upsert_playlist(Playlist playlist)
{
    Playlist* old = find_by_id(playlists, playlist.id);
    if (!old) {
        playlists.push_back(std::move(playlist));
        return;
    }
    if (playlist.video_ids.empty()) playlist.video_ids = std::move(old->video_ids);
    *old = std::move(playlist);
}

void AmbroModel::ensure_channel_stub(std::string_view channel_id, std::string_view name)
{
    if (channel_id.empty() || channel_by_id(channel_id)) return;
    Channel stub;
    stub.id = channel_id;
    stub.name = name;
    stub.handle = channel_id;
    stub.seed = channel_id;
    channels.push_back(std::move(stub));
}

void AmbroModel::set_channel_avatar_if_missing(std::string_view channel_id, std::string_view url)
{
    if (channel_id.empty() || url.empty()) return;
    Channel* channel = find_by_id(channels, channel_id);
    if (channel && channel->avatar_url.empty()) channel->avatar_url = url;
}

void AmbroModel::set_channel_subscribers(std::string_view channel_id, std::uint64_t subscribers)
{
    if (Channel* channel = find_by_id(channels, channel_id)) channel->subscribers = subscribers;
}

bool AmbroModel::apply_channel_avatar(std::string_view channel_id, std::string_view name, std::string_view url)
{
    if (url.empty()) return false;
    std::string wanted_name = lowercase_trimmed(name);
    bool changed = false;
    for (Channel& channel : channels) {
        if (!channel.avatar_url.empty()) continue;
        bool by_id = !channel_id.empty() && channel.id == channel_id;
        bool by_name = !wanted_name.empty() && lowercase_trimmed(channel.name) == wanted_name;
        if (!by_id && !by_name) continue;
        channel.avatar_url = url;
        changed = true;
    }
    return changed;
}

void AmbroModel::fill_missing_avatars()
{
    // Nameless channels (stubs of videos without a channel name) are unrelated to each other.
    std::map<std::string, std::string, std::less<>> avatar_by_name;
    for (const Channel& channel : channels) {
        std::string name = lowercase_trimmed(channel.name);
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

void AmbroModel::replace_result_list(std::vector<Video> new_videos, std::string label)
{
    for (const Video& video : new_videos) {
        ensure_channel_stub(video.channel_id, video.channel_name);
        apply_channel_avatar(video.channel_id, video.channel_name, video.channel_avatar_url);
    }
    // Merged feeds may list a video twice; ids stay unique within `videos`.
    std::set<std::string_view> seen;
    std::erase_if(new_videos, [&](const Video& video) { return !seen.insert(video.id).second; });
    videos = std::move(new_videos);
    fill_missing_avatars();
    result_video_ids.clear();
    results_query.clear();
    related.clear();
    status = ServiceStatus{std::move(label), true};
}

void AmbroModel::set_history_from_entries(const std::map<std::string, std::uint64_t, std::less<>>& entries)
{
    std::vector<std::pair<std::uint64_t, std::string_view>> ordered;
    ordered.reserve(entries.size());
    for (const auto& [id, watched_at] : entries) ordered.emplace_back(watched_at, id);
    std::ranges::sort(ordered, [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first > b.first;
        return a.second < b.second;
    });
    if (ordered.size() > history_limit) ordered.resize(history_limit);
    history.clear();
    for (const auto& entry : ordered) history.emplace_back(entry.second);
}

void AmbroModel::push_notice(std::string text)
{
    notices.insert(notices.begin(), std::move(text));
    if (notices.size() > notice_limit) notices.resize(notice_limit);
}

bool AmbroModel::add_lasting_notice(std::string text)
{
    if (std::ranges::find(lasting_notices, text) != lasting_notices.end()) return false;
    lasting_notices.push_back(std::move(text));
    return true;
}

} // namespace ambro
