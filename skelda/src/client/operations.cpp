/*
 * Offers the public queries, each as one call that pairs a request body with the decoder and
 * mapper for its reply. An operation opens its log span, then hands execute_request_ctx the client
 * type, a name, the thing asked for, the endpoint, a function that builds the body from a context,
 * and a function that turns the reply text into a result. The body is built by a callback because
 * the context is not known to the operation itself. Errors of decoding and mapping come back
 * through the same expected type as the value.
 */
#include "client/execute.hpp"
#include "client/http_errors.hpp"
#include "client/mapping/mapping.hpp"

#include <kesto_runtime/log.hpp>

namespace skelda {

// Each operation runs in a span of its own that names it: every line its attempts, retries and
// waits log carries the name. What the user typed and the ids of their session stay out of it, as
// warnings are kept; the request road logs the thing asked for at debug level alone.
namespace logging = kesto_runtime::log;

namespace {

using client::MapContext;

// Decodes the reply with `decode` and maps it with `map`; a reply that does not decode is an
// extraction error like any other.
template <class Decode, class Map>
auto decode_then(Decode decode, Map map)
{
    // Both callables are captured by value, so the returned function stays usable after
    // decode_then has returned.
    return [decode, map](const std::string& text, const MapContext& context) {
        auto reply = decode(text);
        using Result = decltype(map(*reply, context));
        // The result type is spelled out because a lambda with a deduced return type needs the
        // same type at each return. The decltype above does not evaluate its operand, so a failed
        // reply is not dereferenced before this test.
        if (!reply) return Result(std::unexpected(client::from_json_error(reply.error())));
        return map(*reply, context);
    };
}

} // namespace

// The span is a named local so that it lasts for the whole call; as an unnamed temporary it would
// end on its own line, before the request starts.
std::expected<model::SearchResult, error::Error> SkeldaQuery::search(const std::string& query) const
{
    logging::Span span("search");
    return client::execute_request_ctx<model::SearchResult>(
        *this, ClientType::Desktop, "search", query, "search",
        [&](const client::InnertubeContext& context) { return client::search_request_body(context, query, "8AEB"); },
        decode_then(response::search::decode_search, client::map_search));
}

// Differs from the plain search only in its parameters, which are encoded from the filter instead
// of being fixed; decoding and mapping are shared.
std::expected<model::SearchResult, error::Error> SkeldaQuery::search_filter(const std::string& query,
                                                                            const SearchFilter& filter) const
{
    logging::Span span("search_filter");
    client_.inner()->log.debug("search_filter", {kesto_runtime::log::field("query", query),
                                                 kesto_runtime::log::field("filter", filter.debug())});
    // Encoded once, ahead of the call, and kept in a local that the body callback refers to. It
    // has to live until execute_request_ctx returns.
    std::string params = filter.encode();
    return client::execute_request_ctx<model::SearchResult>(
        *this, ClientType::Desktop, "search_filter", query, "search",
        [&](const client::InnertubeContext& context) { return client::search_request_body(context, query, params); },
        decode_then(response::search::decode_search, client::map_search));
}

// The watch page comes from the "next" endpoint, which video_comments uses as well. What differs
// is the body, a video id here and a continuation token there, and with it the decoder.
std::expected<model::VideoDetails, error::Error> SkeldaQuery::video_details(const std::string& video_id) const
{
    logging::Span span("video_details");
    return client::execute_request_ctx<model::VideoDetails>(
        *this, ClientType::Desktop, "video_details", video_id, "next",
        [&](const client::InnertubeContext& context) { return client::video_request_body(context, video_id); },
        decode_then(response::video_details::decode_video_details, client::map_video_details));
}

std::expected<model::paginator::Paginator<model::Comment>, error::Error>
SkeldaQuery::video_comments(const std::string& ctoken, const std::optional<std::string>& visitor_data) const
{
    logging::Span span("video_comments");
    // The result is held in a local rather than returned at once, because its visitor data is
    // still to be replaced. map_video_comments has filled in that of the request context.
    auto page = client::execute_request_ctx<client::CommentPage>(
        *this, ClientType::Desktop, "video_comments", ctoken, "next",
        [&](const client::InnertubeContext& context) { return client::continuation_request_body(context, ctoken); },
        decode_then(response::video_details::decode_video_comments, client::map_video_comments));
    // The page pages on with the visitor data its listing came with.
    if (page) page->visitor_data = visitor_data;
    return page;
}

std::expected<model::Playlist, error::Error> SkeldaQuery::playlist(const std::string& playlist_id) const
{
    logging::Span span("playlist");
    // The browse endpoint expects a playlist id behind the prefix "VL", so "PL123" is requested as
    // "VLPL123". The operation itself is still reported under the id the caller gave.
    std::string browse_id = "VL" + playlist_id;
    return client::execute_request_ctx<model::Playlist>(
        *this, ClientType::Desktop, "playlist", playlist_id, "browse",
        [&](const client::InnertubeContext& context) { return client::browse_request_body(context, browse_id); },
        decode_then(response::playlist::decode_playlist, client::map_playlist));
}

std::expected<model::Channel<model::paginator::Paginator<model::VideoItem>>, error::Error>
SkeldaQuery::channel_videos(const std::string& channel_id) const
{
    logging::Span span("channel_videos");
    return client::execute_request_ctx<model::Channel<client::VideoPage>>(
        *this, ClientType::Desktop, "channel_videos", channel_id, "browse",
        [&](const client::InnertubeContext& context) {
            // No search text goes along, so the body has no query member and the tab alone decides
            // what is listed.
            return client::channel_browse_request_body(context, channel_id, client::ChannelTab::Videos, std::nullopt);
        },
        decode_then(response::channel::decode_channel, client::map_channel));
}

std::expected<std::vector<model::VideoItem>, error::Error> SkeldaQuery::trending() const
{
    logging::Span span("trending");
    // Trending takes no input, so the thing asked for is an empty string and both the page id and
    // its parameters are constants.
    return client::execute_request_ctx<std::vector<model::VideoItem>>(
        *this, ClientType::Desktop, "trends", "", "browse",
        [&](const client::InnertubeContext& context) {
            return client::browse_params_request_body(context, "FEtrending", "4gIOGgxtb3N0X3BvcHVsYXI%3D");
        },
        decode_then(response::trends::decode_trending, client::map_trending));
}

} // namespace skelda
