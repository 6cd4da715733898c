/*
 * Decodes the entries of YouTube lists, such as videos, playlists, channels and continuations,
 * into one variant type. YouTubeListItem picks an alternative by the entry's key, and several keys
 * share an alternative where one struct can read them all. Sections and rich items keep their
 * inner content as a nested field, so the result follows the nesting of the JSON and is not a flat
 * list. YouTubeListRendererWrap and YouTubeListRenderer read the levels around the list.
 */
#include "skelda/response/video_item.hpp"

#include "client/response/text_codecs.hpp"

#include "json/enums.hpp"
#include "json/record.hpp"

namespace skelda::response {

json::Status ShowingResultsForRenderer::json_decode(const json::Value& value, ShowingResultsForRenderer& out)
{
    // Also receives didYouMeanRenderer and includingResultsForRenderer, so the decoded struct does
    // not tell which of the three notices was sent.
    static constexpr auto schema = json::variant_record<ShowingResultsForRenderer>(
        "YouTubeListItem::ShowingResultsForRenderer",
        json::required<&ShowingResultsForRenderer::corrected_query, JoinedText>("correctedQuery"));
    return schema.decode(value, out);
}

json::Status RichItemRenderer::json_decode(const json::Value& value, RichItemRenderer& out)
{
    static constexpr auto schema = json::variant_record<RichItemRenderer>(
        "YouTubeListItem::RichItemRenderer", json::required<&RichItemRenderer::content>("content"));
    return schema.decode(value, out);
}

json::Status ItemSectionRenderer::json_decode(const json::Value& value, ItemSectionRenderer& out)
{
    // This struct serves six renderer keys, and their list may be called `contents` or `items`;
    // either name fills the same field.
    static constexpr auto schema = json::variant_record<ItemSectionRenderer>(
        "YouTubeListItem::ItemSectionRenderer", json::required<&ItemSectionRenderer::contents>("contents", "items"));
    return schema.decode(value, out);
}

json::Status ChannelAgeGateRenderer::json_decode(const json::Value& value, ChannelAgeGateRenderer& out)
{
    static constexpr auto schema = json::variant_record<ChannelAgeGateRenderer>(
        "YouTubeListItem::ChannelAgeGateRenderer",
        json::required<&ChannelAgeGateRenderer::channel_title>("channelTitle"),
        json::required<&ChannelAgeGateRenderer::main_text, JoinedText>("mainText"));
    return schema.decode(value, out);
}

json::Status YouTubeListItem::json_decode(const json::Value& value, YouTubeListItem& out)
{
    // The number says which alternative a key fills: videoRenderer and gridVideoRenderer both give
    // 1, while shelfRenderer gives 10 and so must have the `content` that RichItemRenderer
    // requires. A key not listed ends in alternative 0, so an unfamiliar kind of entry is no
    // error. Alternatives 9 to 12 are the structs above that use variant_record.
    static constexpr auto schema = json::keyed<&YouTubeListItem::value>(
        "YouTubeListItem", json::newtype<std::size_t{1}>("videoRenderer", "gridVideoRenderer", "compactVideoRenderer"),
        json::newtype<std::size_t{2}>("reelItemRenderer"), json::newtype<std::size_t{3}>("shortsLockupViewModel"),
        json::newtype<std::size_t{4}>("playlistVideoRenderer"),
        json::newtype<std::size_t{5}>("playlistRenderer", "gridPlaylistRenderer"),
        json::newtype<std::size_t{6}>("channelRenderer"), json::newtype<std::size_t{7}>("lockupViewModel"),
        json::newtype<std::size_t{8}>("continuationItemRenderer"),
        json::struct_variant<std::size_t{9}>("showingResultsForRenderer", "didYouMeanRenderer",
                                             "includingResultsForRenderer"),
        json::struct_variant<std::size_t{10}>("richItemRenderer", "shelfRenderer"),
        json::struct_variant<std::size_t{11}>("itemSectionRenderer", "gridRenderer", "expandedShelfContentsRenderer",
                                              "verticalListRenderer", "horizontalListRenderer", "gridShelfViewModel"),
        json::struct_variant<std::size_t{12}>("channelAgeGateRenderer"), json::fallback<std::size_t{0}>("none"));
    return schema.decode(value, out);
}

json::Status YouTubeListRenderer::json_decode(const json::Value& value, YouTubeListRenderer& out)
{
    static constexpr auto schema = json::record<YouTubeListRenderer>(
        "YouTubeListRenderer", json::required<&YouTubeListRenderer::contents>("contents"));
    return schema.decode(value, out);
}

json::Status YouTubeListRendererWrap::json_decode(const json::Value& value, YouTubeListRendererWrap& out)
{
    // Both outer keys fill one member, so code reading it need not know whether a section list or
    // a grid was sent.
    static constexpr auto schema = json::record<YouTubeListRendererWrap>(
        "YouTubeListRendererWrap",
        json::required<&YouTubeListRendererWrap::section_list_renderer>("sectionListRenderer", "richGridRenderer"));
    return schema.decode(value, out);
}

} // namespace skelda::response
