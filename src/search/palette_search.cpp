/*
 * Answers searches in two separate ways. palette_search asks the backend for videos and then
 * matches the fetched channels in memory, giving results that carry a link. PaletteSearchProvider
 * answers from a catalogue built beforehand: search goes through search_limited to query_page,
 * which asks the catalogue. Without a catalogue the provider gives empty answers instead of
 * failing.
 */
#include "search/palette_search.hpp"
#include "search/result_link.hpp"

#include "base/unicode.hpp"

#include <algorithm>

namespace ambro {

using kesto_actions::search::SearchResult;

SearchResult video_search_item(const PaletteSearchContext& context, const Video& video)
{
    SearchResult item;
    item.title = display_title_and_thumbnail(video, context.dearrow_titles);
    item.subtitle = video.channel_name;
    item.artwork_seed = video.seed;
    item.link = write_result_link(result_link::Watch{video.id});
    item.kind = "ambro.video";
    // The number of a video result is its duration; a channel result leaves the field at its
    // default.
    item.number = video.duration;
    return item;
}

SearchResult channel_search_item(const Channel& channel)
{
    SearchResult item;
    item.title = channel.name;
    item.subtitle = channel.handle;
    item.artwork_seed = channel.seed;
    item.link = write_result_link(result_link::Channel{channel.id});
    item.kind = "ambro.channel";
    return item;
}

std::vector<SearchResult> catalogue_search_step(const PaletteSearchContext& context, std::string_view query)
{
    std::vector<SearchResult> items;
    std::string_view trimmed = base::unicode::trim(query);
    // A blank query ends here, before the backend is asked.
    if (trimmed.empty()) return items;
    auto feed = context.backend.search(trimmed);
    // A backend error and a feed that is not a list of videos both give an empty list, so a caller
    // cannot tell them from a search without hits.
    if (!feed) return items;
    const auto* videos = std::get_if<api::feed::Videos>(&*feed);
    if (!videos) return items;
    for (const Video& video : videos->videos) {
        if (items.size() == palette_result_limit) break;
        items.push_back(video_search_item(context, video));
    }
    return items;
}

std::vector<SearchResult> palette_search(const PaletteSearchContext& context, const FetchedData& fetched,
                                         std::string_view query)
{
    std::string_view trimmed = base::unicode::trim(query);
    if (trimmed.empty()) return {};
    std::vector<SearchResult> items = catalogue_search_step(context, trimmed);
    // Names and handles are lowered in the same way, so "cAsE" finds "Mixed CASE Creator". The
    // backend has already received the query with its case kept.
    const std::string needle = base::unicode::to_lower(trimmed);
    // The budget bounds the channels looked at, not the matches: 3 videos leave 47, so indexes 0
    // to 46 are tested and a match at 47 is not found. The min keeps the unsigned subtraction from
    // wrapping round.
    const std::size_t budget = palette_result_limit - std::min(items.size(), palette_result_limit);
    for (std::size_t index = 0; index < fetched.channels.size() && index < budget; ++index) {
        const Channel& channel = fetched.channels[index];
        if (base::unicode::to_lower(channel.name).find(needle) != std::string::npos ||
            base::unicode::to_lower(channel.handle).find(needle) != std::string::npos)
            items.push_back(channel_search_item(channel));
    }
    if (items.size() > palette_result_limit) items.resize(palette_result_limit);
    return items;
}

std::optional<std::size_t> PaletteSearchProvider::stats() const
{
    // No value means there is no catalogue, which differs from a count of 0 for an empty one.
    if (!catalog_) return std::nullopt;
    return catalog_->stats().entries;
}

bool PaletteSearchProvider::cursor_is_current(const kesto_actions::search::SearchCursor& cursor) const
{
    return catalog_ && catalog_->cursor_is_current(cursor);
}

std::vector<SearchResult> PaletteSearchProvider::search(std::string_view query) const
{
    return search_limited(query, provider_result_limit);
}

std::vector<SearchResult> PaletteSearchProvider::search_limited(std::string_view query, std::size_t limit) const
{
    // The limit is at most the page size, so one page holds the whole answer and its cursor can be
    // dropped. A limit of 1000 becomes 256, while 3 stays 3.
    return query_page(query, std::nullopt, provider_result_limit, std::min(limit, provider_result_limit)).results;
}

kesto_actions::search::SearchPage
PaletteSearchProvider::query_page(std::string_view query,
                                  const std::optional<kesto_actions::search::SearchCursor>& cursor,
                                  std::size_t page_size, std::size_t limit) const
{
    if (!catalog_) return {};
    // The page size and limit pass through unchanged; the cap of 256 is applied in search_limited
    // alone.
    return catalog_->query_page(query, cursor, page_size, limit);
}

} // namespace ambro
