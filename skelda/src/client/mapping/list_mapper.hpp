#pragma once

#include "skelda/client/locale.hpp"
#include "skelda/model/items.hpp"
#include "skelda/response/video_item.hpp"

#include "json/lists.hpp"

#include <optional>
#include <string>
#include <vector>

namespace skelda::client {

// Walks the service's item lists (nested sections included) into the package's items, in
// reply order, keeping the continuation, the corrected query and the dropped items' warnings.
struct YouTubeListMapper {
    InterfaceLanguage lang = language_en;
    std::vector<model::YouTubeItem> items;
    std::optional<std::string> ctoken;
    std::optional<std::string> corrected_query;
    std::vector<std::string> warnings;

    void map_response(const json::ItemSkippingList<response::YouTubeListItem>& list);
    void map_item(const response::YouTubeListItem& item);

    // The video items alone, in order.
    std::vector<model::VideoItem> take_videos();
};

std::vector<model::Thumbnail> map_thumbnails(const response::Thumbnails& thumbnails);
// The channel a byline links to; none when the text links to no channel.
std::optional<model::ChannelTag> channel_from_byline(const model::TextComponent& byline);
model::Verification verification_from_badges(const json::SilentSkippingList<response::ChannelBadge>& badges);

} // namespace skelda::client
