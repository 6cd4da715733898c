/*
 * Supplies the default behaviour for catalogue operations that an implementation need not
 * override. Playlists and stream sources are refused with an error, comments come back empty, and
 * the other defaults are built on the virtual operations. The feed method is the common entry
 * point that sends a query to the matching operation, so an override takes effect there too.
 */
#include "library/backend.hpp"

#include <fmt/format.h>

#include <utility>

namespace ambro::api {

std::expected<PlaylistPage, BackendError> Backend::playlist(std::string_view)
{
    return std::unexpected(BackendError{"this backend cannot resolve playlists"});
}

std::expected<std::vector<Comment>, BackendError> Backend::comments(std::string_view) { return std::vector<Comment>{}; }

std::expected<Feed, BackendError> Backend::popular_search(std::string_view seed) { return search(seed); }

std::expected<StreamSource, BackendError> Backend::resolve_stream(std::string_view)
{
    return std::unexpected(BackendError{"this backend cannot resolve a playback source"});
}

std::expected<Feed, BackendError> Backend::subscription_feed(std::span<const std::string> channel_ids)
{
    // No subscriptions is a normal empty feed, unlike the error below for subscriptions that gave
    // nothing.
    if (channel_ids.empty()) return feed::Videos{};
    std::vector<std::vector<Video>> uploads;
    for (const std::string& id : channel_ids) {
        auto result = channel(id);
        if (!result) continue;
        // The pointer refers into the local result, so its uploads can be moved out instead of
        // copied.
        auto* page = std::get_if<feed::Channel>(&*result);
        if (page && !page->uploads.empty()) uploads.push_back(std::move(page->uploads));
    }
    if (uploads.empty()) return std::unexpected(BackendError{"no uploads across subscriptions"});
    return feed::Videos{interleave(std::move(uploads))};
}

std::expected<Feed, BackendError> Backend::feed(FeedQuery query)
{
    // One overload per query kind; std::visit does not compile if an alternative cannot be
    // handled.
    struct Dispatch {
        Backend& backend;
        std::expected<Feed, BackendError> operator()(const feed_query::Search& q) { return backend.search(q.query); }
        std::expected<Feed, BackendError> operator()(const feed_query::Video& q) { return backend.video(q.video_id); }
        std::expected<Feed, BackendError> operator()(const feed_query::Channel& q)
        {
            return backend.channel(q.channel_id);
        }
        std::expected<Feed, BackendError> operator()(const feed_query::Related& q)
        {
            return backend.related(q.video_id);
        }
        std::expected<Feed, BackendError> operator()(const feed_query::Trending&) { return backend.trending(); }
        std::expected<Feed, BackendError> operator()(const feed_query::SubscriptionFeed& q)
        {
            return backend.subscription_feed(q.channel_ids);
        }
    };
    // The query is held by value in this call, so the views passed on stay valid until the
    // operation returns.
    return std::visit(Dispatch{*this}, query);
}

} // namespace ambro::api
