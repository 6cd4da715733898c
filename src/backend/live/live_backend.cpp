/*
 * Answers the program's requests through the client library and maps the replies into feeds and
 * records. Public calls are synchronous: each runs its request on the owned runtime with block_on
 * and waits for the result. Watch pages and plain searches go through watch_pages_ and searches_,
 * which several calls share, while the other requests go straight to the client. Failures come
 * back as BackendError values carrying a context and a kind. The factory at the end starts the
 * runtime, builds the client on it and gives both to the backend.
 */
#include "backend/live/live_backend.hpp"

#include "backend/live/item_mapping.hpp"
#include "backend/live/live_mapping.hpp"
#include "backend/reply_bounds.hpp"

#include <kesto_tasks/runtime.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <system_error>
#include <variant>

namespace ambro::backend::live {

namespace {

using api::BackendError;
using api::Feed;

BackendError failed(std::string text) { return BackendError{std::move(text)}; }

// A client failure as a user is told it: the service not reached, a refusal of the service's, or a
// reply that was read but not understood.
api::FailureKind kind_of(const skelda::error::Error& error)
{
    using skelda::error::Error;
    using skelda::error::ExtractionError;
    // Every Http error counts as unreachable, whatever its detail.
    if (std::holds_alternative<Error::Http>(error.value)) return api::FailureKind::Unreachable;
    if (const auto* extraction = std::get_if<ExtractionError>(&error.value)) {
        const auto& value = extraction->value;
        if (std::holds_alternative<ExtractionError::InvalidData>(value) ||
            std::holds_alternative<ExtractionError::WrongResult>(value) ||
            std::holds_alternative<ExtractionError::DeserializationWarnings>(value) ||
            std::holds_alternative<ExtractionError::Deobfuscation>(value))
            return api::FailureKind::Unreadable;
    }
    // The remaining extraction errors and all other client errors are taken as the service's own
    // refusal.
    return api::FailureKind::ServiceError;
}

// The context and the client's words for the log, the kind for the page.
BackendError failed(std::string_view context, const skelda::error::Error& error)
{
    return BackendError{fmt::format("{}: {}", context, error.text()), kind_of(error)};
}

// The seed as a quoted literal, so that a seed holding quotes stays readable in the message.
std::string quoted(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        // Backslashes are escaped as well as quotes, so the end of the literal stays unambiguous:
        // a"b becomes "a\"b".
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

// Popular means the most viewed videos of the past week that match the seed.
skelda::SearchFilter popular_filter()
{
    skelda::SearchFilter filter;
    filter.sort = skelda::SearchSort::Views;
    filter.date = skelda::SearchDate::Week;
    filter.item_type = skelda::SearchItemType::Video;
    return filter;
}

std::vector<Video> search_videos(const skelda::model::SearchResult& found, const ServiceEndpoints& endpoints)
{
    std::vector<Video> videos;
    for (const auto& item : found.items.items) {
        // The cap counts the videos kept, not the items seen, so channels and playlists mixed into
        // the results do not use it up.
        if (videos.size() == max_reply_entries) break;
        if (const auto* video = std::get_if<skelda::model::VideoItem>(&item.value)) {
            videos.push_back(map_search_item(*video, endpoints));
        }
    }
    return videos;
}

std::vector<Video> map_videos(const std::vector<skelda::model::VideoItem>& items, const ServiceEndpoints& endpoints)
{
    std::vector<Video> videos;
    // Reserves no more than the cap, so an overlong reply cannot make it allocate for entries that
    // the loop will drop.
    videos.reserve(std::min(items.size(), max_reply_entries));
    for (const auto& item : items) {
        if (videos.size() == max_reply_entries) break;
        videos.push_back(map_search_item(item, endpoints));
    }
    return videos;
}

} // namespace

// Carries the configured origins over to the client, so its requests go to the same hosts that the
// mappers use for links.
skelda::SkeldaSettings skelda_settings(const ServiceEndpoints& endpoints)
{
    skelda::SkeldaSettings settings;
    settings.web_origin = endpoints.web_origin;
    settings.music_origin = endpoints.music_origin;
    settings.mobile_origin = endpoints.mobile_origin;
    settings.api_origin = endpoints.innertube_api_origin;
    return settings;
}

LiveBackend::LiveBackend(std::shared_ptr<kesto_tasks::Runtime> runtime, skelda::Skelda client, std::string_view label,
                         ServiceEndpoints endpoints)
    : runtime_(std::move(runtime)), client_(std::move(client)), label_(label), endpoints_(std::move(endpoints))
{
}

// The client may keep the runtime alive through its own handle; its workers stop with the backend.
LiveBackend::~LiveBackend() { runtime_->shutdown(); }

// Clears the failures held by both stores that details_of and search_of read through. The other
// requests do not use these stores and need nothing here.
void LiveBackend::begin_need()
{
    watch_pages_.forget_failure();
    searches_.forget_failure();
}

// The one way to a watch page: video, related and comments all use it with the video id as key.
// The request is passed as a callable, so the store decides when to run it.
LiveBackend::Details LiveBackend::details_of(std::string_view video_id)
{
    return watch_pages_.get(video_id, [&] {
        return runtime_->block_on([&] { return client_.query().video_details(std::string(video_id)); });
    });
}

// The query text alone is the key, so only unfiltered searches may go through here.
LiveBackend::Found LiveBackend::search_of(std::string_view query)
{
    return searches_.get(
        query, [&] { return runtime_->block_on([&] { return client_.query().search(std::string(query)); }); });
}

std::expected<Feed, BackendError> LiveBackend::search(std::string_view query)
{
    auto found = search_of(query);
    if (!found) return std::unexpected(failed("search", found.error()));
    return api::feed::Videos{search_videos(*found, endpoints_)};
}

std::expected<Feed, BackendError> LiveBackend::popular_search(std::string_view seed)
{
    // Bypasses searches_, because the filter gives different results for the same text and would
    // mix with plain searches under one key.
    auto found = runtime_->block_on([&] { return client_.query().search_filter(std::string(seed), popular_filter()); });
    if (!found) {
        return std::unexpected(failed(fmt::format("popular_search {}", quoted(seed)), found.error()));
    }
    return api::feed::Videos{search_videos(*found, endpoints_)};
}

// Uses the same stored result as search, but keeps playlists and channels as well and sorts each
// kind into its own list in reply order.
std::expected<SearchItems, BackendError> LiveBackend::search_items(std::string_view query)
{
    auto found = search_of(query);
    if (!found) return std::unexpected(failed("search_items", found.error()));
    SearchItems items;
    for (const auto& item : found->items.items) {
        std::visit(
            [&](const auto& entry) {
                using Entry = std::decay_t<decltype(entry)>;
                // The kind is chosen at compile time for each alternative of the variant. The last
                // branch takes whatever is neither video nor playlist, so a new alternative must
                // get a branch of its own before it.
                if constexpr (std::is_same_v<Entry, skelda::model::VideoItem>) {
                    items.videos.push_back(map_search_item(entry, endpoints_));
                } else if constexpr (std::is_same_v<Entry, skelda::model::PlaylistItem>) {
                    items.playlists.push_back(map_playlist_item(entry, endpoints_));
                } else {
                    items.channels.push_back(map_channel_item(entry, endpoints_));
                }
            },
            item.value);
    }
    return items;
}

std::expected<Feed, BackendError> LiveBackend::video(std::string_view video_id)
{
    auto details = details_of(video_id);
    if (!details) return std::unexpected(failed("video", details.error()));
    return api::feed::Video{map_video_details(*details, endpoints_)};
}

std::expected<Feed, BackendError> LiveBackend::related(std::string_view video_id)
{
    auto details = details_of(video_id);
    if (!details) return std::unexpected(failed("related", details.error()));
    // The recommendations are part of the watch page, so no separate request type is needed for
    // them.
    return api::feed::Videos{map_videos(details->recommended.items, endpoints_)};
}

std::expected<Feed, BackendError> LiveBackend::trending()
{
    auto listing = runtime_->block_on([&] { return client_.query().trending(); });
    if (!listing) return std::unexpected(failed("trending", listing.error()));
    return api::feed::Videos{map_videos(*listing, endpoints_)};
}

std::expected<Feed, BackendError> LiveBackend::channel(std::string_view channel_id)
{
    auto found = runtime_->block_on([&] { return client_.query().channel_videos(std::string(channel_id)); });
    if (!found) return std::unexpected(failed("channel", found.error()));
    // One reply supplies both the channel record and its videos; only the first page of content is
    // mapped.
    return api::feed::Channel{map_channel(*found, endpoints_), map_videos(found->content.items, endpoints_)};
}

// Takes two steps: the watch page supplies the continuation token, and a second request with that
// token fetches the comments. The error context names the step that failed.
std::expected<std::vector<Comment>, BackendError> LiveBackend::comments(std::string_view video_id)
{
    auto details = details_of(video_id);
    if (!details) {
        return std::unexpected(failed(fmt::format("comments details {}", video_id), details.error()));
    }
    const auto& listing = details->top_comments;
    // No token means there is nothing to fetch, which is an empty list and not an error.
    if (!listing.ctoken) return std::vector<Comment>{};
    // Visitor data from the watch page goes along with its token. The comment page itself is not
    // stored, so each call requests it again.
    auto page =
        runtime_->block_on([&] { return client_.query().video_comments(*listing.ctoken, listing.visitor_data); });
    if (!page) return std::unexpected(failed(fmt::format("comments page {}", video_id), page.error()));
    std::vector<Comment> comments;
    for (const auto& comment : page->items) {
        if (comments.size() == max_comments) break;
        comments.push_back(map_comment(comment, endpoints_));
    }
    return comments;
}

std::expected<api::PlaylistPage, BackendError> LiveBackend::live_playlist(std::string_view playlist_id)
{
    auto found = runtime_->block_on([&] { return client_.query().playlist(std::string(playlist_id)); });
    if (!found) return std::unexpected(failed(fmt::format("playlist {}", playlist_id), found.error()));
    api::PlaylistPage page;
    // The videos are mapped first because the thumbnail fallback and the id list below are read
    // from them.
    page.videos = map_videos(found->videos.items, endpoints_);
    Playlist& p = page.playlist;
    p.id = found->id;
    p.seed = found->id;
    p.title = found->name;
    p.channel_id = found->channel ? found->channel->id : std::string();
    p.channel_name = found->channel ? found->channel->name : std::string();
    p.thumbnail_url = image_url(found->thumbnail, endpoints_);
    // The first video's image stands in when the playlist has none; it may itself be empty if that
    // video's id was malformed.
    if (p.thumbnail_url.empty() && !page.videos.empty()) p.thumbnail_url = page.videos.front().thumbnail_url;
    // Taken from the capped list, so the ids match page.videos in number and order.
    for (const auto& v : page.videos) p.video_ids.push_back(v.id);
    // The service's own total, which can exceed the number of ids: with 500 reported and 100
    // entries in the reply, it stays 500.
    p.video_count = found->video_count;
    return page;
}

// Every failure comes back as a BackendError, and the order is fixed: the runtime must exist
// before the client can be built on it, and the backend takes over both only once the build has
// succeeded.
std::expected<std::unique_ptr<LiveBackend>, BackendError>
build_skelda_backend(std::unique_ptr<BotguardProvider> botguard, const ServiceEndpoints& endpoints)
{
    std::shared_ptr<kesto_tasks::Runtime> runtime;
    // Starting threads can throw system_error when the system refuses more; it is caught here so
    // that callers only deal with the expected result.
    try {
        runtime = std::make_shared<kesto_tasks::Runtime>(kesto_tasks::RuntimeOptions{2, "ambro-live", {}});
    } catch (const std::system_error& error) {
        return std::unexpected(failed(fmt::format("async runtime failed to start: {}", error.code().message())));
    }
    std::string_view label = botguard->is_available() ? botguard_label : metadata_only_label;

    bool attested = botguard->is_available();
    auto client = runtime->block_on([&] {
        skelda::SkeldaBuilder builder;
        builder.settings(skelda_settings(endpoints)).runtime(runtime).no_reporter();
        // Without an available provider the client is told to do without attestation, in step with
        // the metadata-only label chosen above.
        if (!attested) builder.no_botguard();
        return builder.build();
    });
    if (!client) {
        // No backend exists yet whose destructor would stop the workers, so this path has to shut
        // the runtime down itself.
        runtime->shutdown();
        return std::unexpected(failed("skelda build", client.error()));
    }
    // The runtime is moved only here, after its last use in this function; the backend's
    // destructor shuts it down from now on.
    return std::make_unique<LiveBackend>(std::move(runtime), std::move(*client), label, endpoints);
}

std::expected<std::unique_ptr<LiveBackend>, BackendError> build_metadata_only_backend(const ServiceEndpoints& endpoints)
{
    return build_skelda_backend(std::make_unique<NullBotguard>(), endpoints);
}

} // namespace ambro::backend::live
