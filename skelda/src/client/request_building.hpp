#pragma once

#include "skelda/client/skelda.hpp"

#include "json/tree.hpp"

#include <kesto_net/http/request.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace skelda::client {

struct ContextClient {
    std::string client_name;
    std::string client_version;
    std::string client_screen;
    std::string device_model;
    std::string os_name;
    std::string os_version;
    std::optional<std::uint8_t> android_sdk_version;
    std::string platform;
    std::string original_url;
    std::string visitor_data;
    InterfaceLanguage hl = language_en;
    ContentCountry gl = country_us;
    std::string time_zone;
    std::int16_t utc_offset_minutes = 0;
};

// The `context` member of every request body.
struct InnertubeContext {
    ContextClient client;
    bool request = false;    // {"internalExperimentFlags": [], "useSsl": true}, web profiles only
    std::string third_party; // thirdParty.embedUrl, Tv only

    json::Tree to_tree() const;
};

InnertubeContext build_client_context(const SkeldaQuery& query, ClientType type, bool localized,
                                      const std::string& visitor_data);

// A POST to the endpoint with the profile's headers and the login headers; no body yet.
std::expected<kesto_net::http::Request, error::Error>
build_innertube_request(const SkeldaQuery& query, ClientType type, std::string_view endpoint,
                        const std::optional<std::string>& visitor_data);

enum class ChannelTab : std::uint8_t { Videos, Shorts, Streams, Playlists, Search };
std::string_view channel_tab_params(ChannelTab tab);

// The request bodies: `context` first, then the body's own members in their fixed order.
json::Tree video_request_body(const InnertubeContext& context, const std::string& video_id);
json::Tree continuation_request_body(const InnertubeContext& context, const std::string& continuation);
json::Tree search_request_body(const InnertubeContext& context, const std::string& query, const std::string& params);
json::Tree browse_request_body(const InnertubeContext& context, const std::string& browse_id);
json::Tree browse_params_request_body(const InnertubeContext& context, const std::string& browse_id,
                                      const std::string& params);
json::Tree channel_browse_request_body(const InnertubeContext& context, const std::string& browse_id, ChannelTab tab,
                                       const std::optional<std::string>& query);

} // namespace skelda::client
