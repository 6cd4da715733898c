/*
 * Turns decoded search and trending replies into model values by running the list mapper over
 * their items. Each function starts a fresh YouTubeListMapper, lets map_response fill it, then
 * takes the items and warnings out, so a mapper serves one reply and is spent afterwards.
 */
#include "client/mapping/list_mapper.hpp"
#include "client/mapping/mapping.hpp"

namespace skelda::client {

Mapped<model::SearchResult> map_search(const response::search::Search& reply, const MapContext& context)
{
    YouTubeListMapper mapper{context.lang, {}, {}, {}, {}};
    mapper.map_response(reply.items());

    model::SearchResult result;
    auto& page = result.items;
    // The size is read before the next line moves the items away. Without a continuation token the
    // page is the whole result, so 7 mapped items give a count of 7; with one, the reply's own
    // estimate stands.
    page.count = mapper.ctoken ? reply.estimated_results : std::optional<std::uint64_t>(mapper.items.size());
    page.items = std::move(mapper.items);
    page.ctoken = std::move(mapper.ctoken);
    page.visitor_data = context.visitor_data;
    result.corrected_query = std::move(mapper.corrected_query);
    // The outer result prefers the visitor data the reply brought, while the page above keeps that
    // of the request.
    result.visitor_data =
        reply.response_context.visitor_data ? reply.response_context.visitor_data : context.visitor_data;
    return MappedRecord<model::SearchResult>{std::move(result), std::move(mapper.warnings)};
}

Mapped<std::vector<model::VideoItem>> map_trending(const response::trends::Trending& reply, const MapContext& context)
{
    const auto& tabs = reply.tabs();
    // A page without its tab is a refusal in disguise, not an empty trending list.
    if (tabs.empty()) {
        return std::unexpected(error::extraction(error::ExtractionError::InvalidData{"no trending tab"}));
    }
    YouTubeListMapper mapper{context.lang, {}, {}, {}, {}};
    // Only the first tab is read; further tabs are ignored.
    mapper.map_response(tabs.front().tab_renderer.content.section_list_renderer.contents);
    auto videos = mapper.take_videos();
    return MappedRecord<std::vector<model::VideoItem>>{std::move(videos), std::move(mapper.warnings)};
}

} // namespace skelda::client
