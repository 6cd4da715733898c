/*
 * Builds a search catalogue from the fetched videos, channels and playlists and from the watch
 * history. For each item, entry makes what a hit shows and opens, while search_text makes the text
 * that queries are matched against; the two can differ. first_items limits how much of each list
 * is taken in. The entries hold their own text, so the catalogue has to be built again to reflect
 * later changes in the library.
 */
#include "search/library_search_index.hpp"

#include "actions/action_resources.hpp"
#include "search/palette_search.hpp"

#include <fmt/format.h>

namespace ambro {
namespace {

using kesto_actions::search::SearchResult;

SearchResult entry(std::string_view section, std::string title, std::string subtitle, std::string resource_id,
                   std::uint8_t icon)
{
    SearchResult result;
    result.section = section;
    result.title = std::move(title);
    result.subtitle = std::move(subtitle);
    result.icon = icon;
    // A hit is opened by running "open" on the resource id, whose prefix tells the kind of item.
    result.action_address = kesto_actions::search::ActionAddress{std::move(resource_id), "open"};
    return result;
}

// The three fields joined by NUL, empty ones included, so fields never run into each other.
std::string search_text(std::string_view a, std::string_view b, std::string_view c)
{
    // For "ab", "" and "c" the result is "ab", two NULs and "c".
    std::string text;
    text.append(a).push_back('\0');
    text.append(b).push_back('\0');
    text.append(c);
    return text;
}

// The limit counts the items visited, not those the visitor goes on to insert.
template <class Item, class Visit>
void first_items(const std::vector<Item>& items, Visit visit)
{
    for (std::size_t index = 0; index < items.size() && index < resource_collection_limit; ++index) visit(items[index]);
}

} // namespace

kesto_actions::search::SearchCatalog index_search_entries(const LibraryProjection& library, const FetchedData& fetched,
                                                          const HistoryProjection& history)
{
    kesto_actions::search::SearchCatalog catalog("Ambro");
    // Both switches must be on; the titles switch alone changes nothing.
    const bool dearrow_titles = library.settings.dearrow && library.settings.dearrow_titles;
    first_items(fetched.videos, [&](const Video& video) {
        // The hit shows the title chosen under the DeArrow setting, but the stored title is what
        // is searched, so a replacement title is not itself searchable.
        catalog.insert(entry("Videos", display_title_and_thumbnail(video, dearrow_titles), video.channel_name,
                             fmt::format("ambro.video:{}", video.id), video_icon),
                       search_text(video.title, video.channel_name, video.id));
    });
    first_items(fetched.channels, [&](const Channel& channel) {
        catalog.insert(
            entry("Creators", channel.name, channel.handle, fmt::format("ambro.channel:{}", channel.id), creator_icon),
            search_text(channel.name, channel.handle, channel.id));
    });
    first_items(fetched.playlists, [&](const Playlist& playlist) {
        catalog.insert(entry("Playlists", playlist.title, playlist.channel_name,
                             fmt::format("ambro.playlist:{}", playlist.id), playlist_icon),
                       search_text(playlist.title, playlist.channel_name, playlist.id));
    });
    first_items(history.video_ids, [&](const std::string& id) {
        const Video* video = fetched.video_by_id(id);
        // The history holds ids alone, so one without a fetched video has no title to show and is
        // skipped. It has still used up a place in the limit.
        if (!video) return;
        // A watched video can be listed twice, under Videos and here, and the different prefixes
        // keep the two addresses apart.
        catalog.insert(entry("Watch history", display_title_and_thumbnail(*video, dearrow_titles), video->channel_name,
                             fmt::format("ambro.history:{}", id), history_icon),
                       search_text(video->title, video->channel_name, id));
    });
    return catalog;
}

} // namespace ambro
