// The model's lookups that read more than one piece, and its shared text helpers.

#include "library/model.hpp"

#include "library/record_lookup.hpp"
#include "library/subscription_entries.hpp"

#include "base/unicode.hpp"

#include <set>

namespace ambro {

std::string lowercase_trimmed(std::string_view text)
{
    // Lower-casing first makes the text valid UTF-8, which trimming needs.
    std::string lowered = base::unicode::to_lower(text);
    return std::string(base::unicode::trim(lowered));
}

AmbroModel empty_model() { return AmbroModel{}; }

const std::string& display_title_and_thumbnail(const Video& video, bool titles_replaced)
{
    // A replacement title of only white space counts as none. The result is a reference into
    // video, so it lasts no longer than that record.
    if (titles_replaced && video.dearrow_title && !base::unicode::trim(*video.dearrow_title).empty())
        return *video.dearrow_title;
    return video.title;
}

const std::string& display_title(const LibraryProjection& library, const Video& video)
{
    // The titles setting counts only while the main one is on.
    return display_title_and_thumbnail(video, library.settings.dearrow && library.settings.dearrow_titles);
}

std::string_view display_thumbnail(const LibraryProjection& library, const FetchedData& fetched, const Video& video)
{
    if (library.settings.dearrow && library.settings.dearrow_thumbnails) {
        auto found = fetched.dearrow_thumbnails.find(video.id);
        // An entry with an empty link falls back to the video's own thumbnail. The view returned
        // points into fetched or video, so it must not outlive them.
        if (found != fetched.dearrow_thumbnails.end() && !found->second.empty()) return found->second;
    }
    return video.thumbnail_url;
}

std::optional<std::string_view> subscription_entry_for(const LibraryProjection& library, const FetchedData& fetched,
                                                       std::string_view channel_id)
{
    auto entries = subscription_entries_for(library, fetched, channel_id);
    // Where several entries name the channel, the first stands for it; is_subscribed asks only
    // whether there is one.
    if (entries.empty()) return std::nullopt;
    return entries.front();
}

bool is_subscribed(const LibraryProjection& library, const FetchedData& fetched, std::string_view channel_id)
{
    return subscription_entry_for(library, fetched, channel_id).has_value();
}

std::vector<const Video*> history_videos(const HistoryProjection& history, const FetchedData& fetched)
{
    // Ids whose videos are not held are skipped, so this list can be shorter than the history.
    return record_lookup::known(fetched.videos, history.video_ids);
}

std::vector<const Video*> subscription_videos(const LibraryProjection& library, const FetchedData& fetched)
{
    // Asked per video, each answer would scan every subscription entry.
    SubscriptionIndex subscribed(library, fetched);
    std::vector<const Video*> out;
    for (const Video& video : fetched.videos) {
        if (subscribed.is_subscribed(video.channel_id)) out.push_back(&video);
    }
    return out;
}

void replace_result_list(FetchedData& fetched, FetchStatus& fetch_status, std::vector<Video> new_videos,
                         std::string label)
{
    // Channels are seen to before new_videos is moved away. The stub comes first so that the
    // avatar has a record to land on.
    for (const Video& video : new_videos) {
        fetched.ensure_channel_stub(video.channel_id, video.channel_name);
        fetched.apply_channel_avatar(video.channel_id, video.channel_name, video.channel_avatar_url);
    }
    // Merged feeds may list a video twice; ids stay unique within `videos`.
    std::set<std::string_view> seen;
    std::erase_if(new_videos, [&](const Video& video) { return !seen.insert(video.id).second; });
    fetched.videos = std::move(new_videos);
    // Runs after the videos' avatars are applied, so that a channel still without one can take
    // that of a namesake.
    fetched.fill_missing_avatars();
    // The result ids and related lists refer to the replaced videos. With the ids empty, a blank
    // query still reaches the local search although it equals the cleared results_query.
    fetched.result_video_ids.clear();
    fetched.results_query.clear();
    fetched.related.clear();
    fetch_status.status = ServiceStatus{std::move(label), true};
}

} // namespace ambro
