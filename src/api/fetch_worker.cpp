/*
 * Answers the application's requests on a background thread, taking them from one bounded channel
 * and sending results or failures over another. spawn_fetch_worker() makes the channels and the
 * thread; run_fetch_worker() builds a FetchWorker, has start() choose the primary backend, then
 * handles one request at a time until the request channel closes. Pages come from yt-dlp where it
 * runs and otherwise from the InnerTube backend, which also steps in when the tool fails.
 * Community data goes through the EnrichmentWorker, whose threads send events of their own, so
 * these arrive in no fixed order with the page's events.
 */
#include "api/fetch_worker.hpp"

#include "api/enrichment_worker.hpp"
#include "api/reachability.hpp"
#include "api/worker_steps.hpp"
#include "backend/ids.hpp"
#include "backend/live/live_backend.hpp"
#include "backend/ytdlp/ytdlp_backend.hpp"
#include "library/debug_text.hpp"
#include "library/feed.hpp"

#include <kesto_runtime/log.hpp>
#include <kesto_runtime/thread.hpp>

#include <fmt/format.h>

#include <array>
#include <chrono>
#include <system_error>
#include <type_traits>

namespace ambro::api {
namespace {

using namespace std::chrono_literals;
using backend::live::LiveCatalogue;
using kesto_runtime::Receiver;
using kesto_runtime::Sender;

// The popular feed makes one search for each topic, one after the other, so an entry added here
// lengthens the wait for that page by a request.
constexpr std::array<std::string_view, 6> popular_seeds{"news", "music", "gaming", "technology", "sports", "science"};
constexpr std::string_view no_catalogue = "no live catalogue is available";

// Why a feed that should have held `what` ("a video") does not.
BackendError missing(const std::expected<Feed, BackendError>& feed, std::string_view what)
{
    // A failed feed keeps its own error; one that arrived with another kind of content becomes an
    // Unreadable failure. Callers must have found that the wanted content is absent, as a good
    // feed would be reported as wrong here too.
    if (!feed) return feed.error();
    return BackendError{fmt::format("the service answered something other than {}", what), FailureKind::Unreadable};
}

// Holds the backends and what is remembered from one request to the next. It is used from the
// worker thread alone and so has no lock; the enrichment threads get copies of the sender and the
// endpoints rather than a way back to this object. start() must run before handle(), or there is
// no primary backend.
class FetchWorker {
public:
    // Without an HTTP client the community services are not asked; the catalogue may still answer
    // through yt-dlp.
    FetchWorker(Sender<FetchEvent> events, FetchServices services, std::optional<kesto_net::http::Client> http)
        : events_(std::move(events)), services_(std::move(services))
    {
        // Passes on the members, not the parameters of the same content: those have been moved
        // from by now.
        if (http) enrichment_worker_.emplace(events_, std::move(*http), services_.endpoints);
    }

    void start();
    void handle(const FetchRequest& request);

private:
    // State of the separate InnerTube client, which is built on first need. Failed is kept apart
    // from NotBuilt so that a build that failed is not tried again with each request.
    enum class Slot { NotBuilt, Failed, Ready };

    // The result is dropped: a closed event channel does not stop the worker, which ends by way of
    // the request channel.
    void send(FetchEvent event) { (void)events_.send(std::move(event)); }
    void note(std::string text) { send(fetch_event::Note{std::move(text)}); }
    void post_live_status()
    {
        // The service has just answered, so an earlier silence no longer counts and the next
        // failure asks afresh.
        unreachable_since_.reset();
        send(fetch_event::Status{"live (skelda)", true});
    }
    // After a failure: offline only when the service does not answer at all; a service that
    // answers with errors is online. Whether it answers.
    bool post_reachability();

    std::expected<std::unique_ptr<LiveCatalogue>, BackendError> build_live_backend() const
    {
        // A function that is not set and one that returns a null pointer both become errors, so a
        // caller that gets a value can use the pointer without testing it.
        if (!services_.live_backend) return std::unexpected(BackendError{"no InnerTube client is built in"});
        auto built = services_.live_backend();
        if (built && !*built) return std::unexpected(BackendError{"no InnerTube client is built in"});
        return built;
    }

    // The feed, or the reason there is none (already noted).
    std::expected<Feed, BackendError> run_feed_query(FeedQuery query);
    // As run_feed_query, then the InnerTube backend when yt-dlp ran but failed or listed nothing.
    std::expected<Feed, BackendError> feed_with_fallback(const FeedQuery& query);
    // Why a page the user opened failed, for the log; the page says it in a user's words. What the
    // user typed or opened (a query, an id) is theirs: only the debug line names it.
    void log_failure(std::string_view page, std::string_view id, const BackendError& error) const
    {
        kesto_runtime::log::Logger log("ambro::api");
        log.warn("page failed",
                 {kesto_runtime::log::field("page", page), kesto_runtime::log::field("detail", error.text())});
        log.debug("page failed", {kesto_runtime::log::field("page", page), kesto_runtime::log::field("id", id)});
    }
    LiveCatalogue* ensure_enrichment_backend();

    void enrich(const fetch_request::Enrich& request);
    void search(const std::string& query);
    void trending();
    std::expected<std::vector<Video>, BackendError> popular_feed();
    void open_video(const std::string& video_id);
    void channel(const std::string& channel_id);
    void playlist(const std::string& playlist_id);
    void resolve_stream(const std::string& video_id);
    void video_info(const std::string& video_id);

    Sender<FetchEvent> events_;
    FetchServices services_;
    // Chosen in start() and kept from then on; null when neither backend could be had.
    std::unique_ptr<Backend> primary_;
    // Decides whether there is a second backend to fall back on and which host a reachability
    // check asks.
    bool primary_is_ytdlp_ = false;
    // The primary itself when it is the InnerTube backend.
    LiveCatalogue* live_primary_ = nullptr;
    // When the service last did not answer at all: failures soon after do not wait on it again (a
    // network that drops every packet takes the whole time-out to tell).
    std::optional<std::chrono::steady_clock::time_point> unreachable_since_;
    Slot slot_ = Slot::NotBuilt;
    // Stays null while live_primary_ is set, as that client then serves both roles.
    std::unique_ptr<LiveCatalogue> enrichment_;
    // Last: it is closed and joined before the backends go.
    std::optional<EnrichmentWorker> enrichment_worker_;
};

// Tries yt-dlp first and the InnerTube backend second, and notes the outcome. The closing status
// is not live even when a backend was found, because nothing has been fetched through it yet.
void FetchWorker::start()
{
    auto ytdlp = services_.probe_ytdlp ? services_.probe_ytdlp()
                                       : std::unexpected(BackendError{"yt-dlp not runnable: no probe"});
    if (ytdlp && *ytdlp) {
        note(fmt::format("live backend ready: {}", (*ytdlp)->name()));
        primary_ = std::move(*ytdlp);
        primary_is_ytdlp_ = true;
    } else {
        // The probe may also succeed with a null pointer, and then there is no error to quote.
        std::string why = ytdlp ? std::string("no backend") : ytdlp.error().text();
        note(fmt::format("yt-dlp unavailable ({}); falling back to skelda", why));
        auto live = build_live_backend();
        if (live) {
            note(fmt::format("live backend ready (fallback): {}", (*live)->name()));
            // Read before the move, which leaves *live null. The pointer stays good afterwards,
            // since only the ownership changes hands and the object stays where it is.
            live_primary_ = live->get();
            primary_ = std::move(*live);
        } else {
            note(fmt::format("live backend unavailable ({}); no live catalogue available", live.error().text()));
        }
    }
    send(fetch_event::Status{primary_ ? "connecting…" : "offline", false});
}

bool FetchWorker::post_reachability()
{
    constexpr auto remembered = 10s;
    const auto now = std::chrono::steady_clock::now();
    bool answers = false;
    // With a silent check at second 0, a failure at second 4 is reported as offline at once and
    // one at second 11 asks again. The time is not renewed in between, so a steady run of failures
    // still gets a fresh check.
    if (!unreachable_since_ || now - *unreachable_since_ > remembered) {
        // The host the primary backend asks.
        const std::string& origin =
            primary_is_ytdlp_ ? services_.endpoints.web_origin : services_.endpoints.innertube_api_origin;
        // Without a primary backend or a function to ask with, the answer is no and no request is
        // made. A service that answers clears the time, so only silence is remembered.
        answers = primary_ && services_.service_answers && services_.service_answers(origin);
        unreachable_since_ = answers ? std::nullopt : std::optional(now);
    }
    if (answers) {
        send(fetch_event::Status{"online — the service answered with an error", true});
    } else {
        send(fetch_event::Status{"offline — the service cannot be reached", false});
    }
    return answers;
}

std::expected<Feed, BackendError> FetchWorker::run_feed_query(FeedQuery query)
{
    // Returns without a note of its own: start() has already noted that there is no backend.
    if (!primary_) return std::unexpected(BackendError{std::string(no_catalogue)});
    // Made before the query is moved into feed(), after which it may have nothing left to name in
    // the note.
    std::string shown = debug_text(query);
    auto result = primary_->feed(std::move(query));
    if (!result) {
        note(fmt::format("live {}: {}", shown, result.error().text()));
        return std::unexpected(std::move(result.error()));
    }
    return std::move(*result);
}

std::expected<Feed, BackendError> FetchWorker::feed_with_fallback(const FeedQuery& query)
{
    auto feed = run_feed_query(query);
    // The tool is often older than the service's latest change; the InnerTube backend may still work.
    // It lists no related videos at all, which the watch page's reply (asked for its comments in any
    // case) holds: without them the page would offer leftovers of earlier pages as "Up next".
    const auto* list = feed ? std::get_if<feed::Videos>(&*feed) : nullptr;
    // Only an error or an empty video list counts as unanswered; a channel or a single video goes
    // straight back. When yt-dlp is not the primary there is no second backend to turn to, so even
    // a failure is returned as it is.
    bool answered = feed && !(list && list->videos.empty());
    if (answered || !primary_is_ytdlp_) return feed;
    LiveCatalogue* live = ensure_enrichment_backend();
    if (!live) return feed;
    auto second = live->feed(query);
    if (!second) {
        note(fmt::format("fallback {}: {}", debug_text(query), second.error().text()));
        // What the service's own API says is nearer the truth than the tool.
        if (!feed) return std::unexpected(std::move(second.error()));
        // The tool's empty list is still an answer, and a failed second try does not turn it into
        // an error.
        return feed;
    }
    // Replaces the first answer even when this one is empty as well.
    return std::move(*second);
}

// Returns a pointer the worker goes on owning, or null, which a caller must test before using it.
// The first call may have to build the client.
LiveCatalogue* FetchWorker::ensure_enrichment_backend()
{
    // One client for both roles: a page's reply is then asked for once.
    if (live_primary_) return live_primary_;
    if (slot_ == Slot::NotBuilt) {
        auto built = build_live_backend();
        if (built) {
            enrichment_ = std::move(*built);
            slot_ = Slot::Ready;
        } else {
            note(fmt::format("skelda enrichment unavailable ({})", built.error().text()));
            slot_ = Slot::Failed;
        }
    }
    return slot_ == Slot::Ready ? enrichment_.get() : nullptr;
}

void FetchWorker::handle(const FetchRequest& request)
{
    // Both clients hear of a new request before any of it is carried out. A client first built in
    // the middle of this request gets the call from the next one on.
    if (live_primary_) live_primary_->begin_need();
    if (enrichment_) enrichment_->begin_need();
    // Exactly one branch fits each alternative. A type added to FetchRequest without a branch here
    // would still compile, and its requests would go unanswered.
    std::visit(
        [&](const auto& r) {
            using R = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<R, fetch_request::Enrich>) enrich(r);
            if constexpr (std::is_same_v<R, fetch_request::Search>) search(r.query);
            if constexpr (std::is_same_v<R, fetch_request::Trending>) trending();
            if constexpr (std::is_same_v<R, fetch_request::OpenVideo>) open_video(r.video_id);
            if constexpr (std::is_same_v<R, fetch_request::Channel>) channel(r.channel_id);
            if constexpr (std::is_same_v<R, fetch_request::Playlist>) playlist(r.playlist_id);
            if constexpr (std::is_same_v<R, fetch_request::ResolveStream>) resolve_stream(r.video_id);
            if constexpr (std::is_same_v<R, fetch_request::VideoInfo>) video_info(r.video_id);
        },
        request);
}

void FetchWorker::enrich(const fetch_request::Enrich& request)
{
    // With every switch off there is nothing to ask, and no note about a missing HTTP client is
    // due.
    if (!request.segments && !request.branding && !request.dislikes) return;
    const std::string& id = request.video_id;
    if (!enrichment_worker_) {
        note(fmt::format("enrichment unavailable without an HTTP client: {} not enriched", id));
        return;
    }
    // Does not wait for the services: their answers go from the lanes straight to the event
    // channel. A refusal can concern one service while the others took the video, hence the
    // wording of the note.
    if (!enrichment_worker_->submit(request))
        note(fmt::format("enrichment busy: {} not enriched by every service", id));
}

// Asks the primary and then the InnerTube client, and ends in one SearchResults or one
// SearchFailed. Videos come from the primary where it has some; channels and playlists come from
// search_items() alone.
void FetchWorker::search(const std::string& query)
{
    std::vector<Video> videos;
    // Any backend that answered, even with nothing, makes the answer "no results" rather than a failure.
    bool answered = false;
    std::optional<BackendError> reason;
    if (auto feed = run_feed_query(feed_query::Search{query})) {
        if (auto* list = std::get_if<feed::Videos>(&*feed)) {
            post_live_status();
            videos = std::move(list->videos);
            answered = true;
        } else {
            reason = BackendError{"the service answered something other than search results", FailureKind::Unreadable};
        }
    } else {
        reason = std::move(feed.error());
    }
    fetch_event::SearchResults results{query, {}, {}, {}};
    if (LiveCatalogue* live = ensure_enrichment_backend()) {
        auto items = live->search_items(query);
        if (!items) {
            note(fmt::format("search enrich: {}", items.error().text()));
            // What the service's own API says is nearer the truth than the tool.
            reason = items.error();
        } else {
            // The pill follows what is shown: these results are live even when the primary failed.
            if (!answered) post_live_status();
            answered = true;
            // Must run before the moves below, which would leave it empty lists to read from.
            fill_channel_avatars(videos, items->videos, items->channels);
            // If the primary listed 20 videos and this client 18, the 20 are shown; the 18 are
            // taken only when the primary gave none.
            if (videos.empty()) videos = std::move(items->videos);
            results.channels = std::move(items->channels);
            results.playlists = std::move(items->playlists);
        }
    }
    if (!answered) {
        BackendError why = reason.value_or(BackendError{std::string(no_catalogue)});
        log_failure("search", query, why);
        // The page gets words chosen by the kind of failure, while the exact text went to the log
        // above.
        send(fetch_event::SearchFailed{query, std::string(failure_words(why.kind))});
        // Comes after the failure event because the check may wait on the network until its
        // time-out.
        post_reachability();
        return;
    }
    results.videos = std::move(videos);
    send(std::move(results));
}

// A topic that fails is noted and skipped: with "news" failing and the other five answering, the
// feed is made of five lists. Only when no topic gave a video is there an error, and then it is
// that of the last topic that failed, or the text below if none did.
std::expected<std::vector<Video>, BackendError> FetchWorker::popular_feed()
{
    // Reads slot_ as it stands and builds nothing, so the InnerTube client is used here only if an
    // earlier call made it ready.
    Backend* source = slot_ == Slot::Ready ? enrichment_.get() : primary_.get();
    if (!source) return std::unexpected(BackendError{std::string(no_catalogue)});
    std::vector<std::vector<Video>> kept;
    BackendError reason{"no topic had any videos", FailureKind::Unreadable};
    for (std::string_view seed : popular_seeds) {
        auto result = source->popular_search(seed);
        if (!result) {
            note(fmt::format("popular seed {}: {}", quoted(seed), result.error().text()));
            reason = result.error();
            continue;
        }
        auto* list = std::get_if<feed::Videos>(&*result);
        if (list && !list->videos.empty()) kept.push_back(std::move(list->videos));
    }
    if (kept.empty()) return std::unexpected(std::move(reason));
    // A video can turn up under two topics. Repeats are dropped after the lists are joined, so
    // that they are found across topics too.
    std::vector<Video> videos = without_repeated_ids(interleave(std::move(kept)));
    note(fmt::format("dedicated trending endpoint retired — composed real popular feed ({} videos, view-sorted "
                     "across {} topics)",
                     videos.size(), popular_seeds.size()));
    return videos;
}

void FetchWorker::trending()
{
    // Called for its effect and not its result: popular_feed() prefers this client but does not
    // build it.
    ensure_enrichment_backend();
    // Starts out as a failure, so that an error, an answer of another kind and an empty list all
    // lead to the popular feed below.
    std::expected<std::vector<Video>, BackendError> videos = std::unexpected(BackendError{});
    std::string_view label = "live · trending";
    if (auto feed = run_feed_query(feed_query::Trending{})) {
        auto* list = std::get_if<feed::Videos>(&*feed);
        if (list && !list->videos.empty()) videos = std::move(list->videos);
    }
    if (!videos) {
        videos = popular_feed();
        label = "live · popular";
    }
    if (!videos || videos->empty()) {
        BackendError reason =
            videos ? BackendError{"no topic had any videos", FailureKind::Unreadable} : std::move(videos.error());
        log_failure("trending", "", reason);
        // The failure first: an offline status also ends the loading, and applied alone it would
        // leave the page showing what the library held instead of why the feed is missing.
        send(fetch_event::TrendingFailed{std::string(failure_words(reason.kind))});
        post_reachability();
        return;
    }
    send(fetch_event::Trending{std::move(*videos)});
    send(fetch_event::Status{std::string(label), true});
}

// Makes its queries in turn: the related videos, the video, then the comments. The related list
// comes first because it travels in the same event as the video; if it cannot be had, the page
// opens with an empty one.
void FetchWorker::open_video(const std::string& video_id)
{
    std::vector<Video> related;
    if (auto feed = feed_with_fallback(feed_query::Related{video_id})) {
        if (auto* list = std::get_if<feed::Videos>(&*feed)) related = std::move(list->videos);
    }
    auto feed = feed_with_fallback(feed_query::Video{video_id});
    // Null both for a failed feed and for one with other content; missing() tells the two apart.
    auto* details = feed ? std::get_if<feed::Video>(&*feed) : nullptr;
    if (details) {
        post_live_status();
        send(fetch_event::VideoDetails{std::move(related), std::move(details->video)});
    } else {
        BackendError why = missing(feed, "a video");
        log_failure("watch", video_id, why);
        send(fetch_event::VideoFailed{video_id, std::string(failure_words(why.kind))});
        post_reachability();
    }
    // Comments are asked for after the page's event has gone out, so they do not hold it up, and
    // also when the video itself failed.
    LiveCatalogue* live = ensure_enrichment_backend();
    if (!live) return;
    auto comments = live->comments(video_id);
    // A failed request and a video without comments both end without a Comments event; only the
    // failure leaves a note.
    if (!comments) {
        note(fmt::format("comments: {}", comments.error().text()));
    } else if (!comments->empty()) {
        send(fetch_event::Comments{video_id, std::move(*comments)});
    }
}

void FetchWorker::channel(const std::string& channel_id)
{
    auto feed = feed_with_fallback(feed_query::Channel{channel_id});
    auto* page = feed ? std::get_if<feed::Channel>(&*feed) : nullptr;
    if (!page) {
        BackendError why = missing(feed, "a channel");
        log_failure("channel", channel_id, why);
        send(fetch_event::ChannelFailed{channel_id, std::string(failure_words(why.kind))});
        post_reachability();
        return;
    }
    post_live_status();
    send(fetch_event::ChannelPage{std::move(page->uploads), std::move(page->channel), channel_id});
}

// Answers with the same VideoDetails event as an opened video, its related list empty. A failure
// has an event of its own, so that it is not taken for a watch page that could not open.
void FetchWorker::video_info(const std::string& video_id)
{
    auto feed = feed_with_fallback(feed_query::Video{video_id});
    auto* details = feed ? std::get_if<feed::Video>(&*feed) : nullptr;
    if (!details) {
        BackendError why = missing(feed, "a video");
        log_failure("video", video_id, why);
        send(fetch_event::VideoInfoFailed{video_id, std::string(failure_words(why.kind))});
        post_reachability();
        return;
    }
    post_live_status();
    send(fetch_event::VideoDetails{{}, std::move(details->video)});
}

// Goes to the backends directly, not through feed_with_fallback(), since a playlist is not a feed
// query here. With the InnerTube backend as the primary, the second attempt reaches the same
// client, by live_playlist() instead of playlist().
void FetchWorker::playlist(const std::string& playlist_id)
{
    std::optional<PlaylistPage> page;
    // Holds only if no backend could be asked; otherwise the last failure takes its place.
    BackendError reason{std::string(no_catalogue)};
    if (primary_) {
        auto found = primary_->playlist(playlist_id);
        if (found)
            page = std::move(*found);
        else
            reason = std::move(found.error());
    }
    if (!page) {
        if (LiveCatalogue* live = ensure_enrichment_backend()) {
            auto found = live->live_playlist(playlist_id);
            if (found)
                page = std::move(*found);
            else
                reason = std::move(found.error());
        }
    }
    if (!page) {
        note(fmt::format("playlist {}: unavailable", playlist_id));
        log_failure("playlist", playlist_id, reason);
        send(fetch_event::PlaylistFailed{playlist_id, std::string(failure_words(reason.kind))});
        post_reachability();
        return;
    }
    post_live_status();
    send(fetch_event::Playlist{std::move(page->videos), std::move(page->playlist)});
}

// Takes the first source with something to play: the primary's direct URL, then Invidious. An
// error from either is not noted on its own; a single note follows when both came up empty.
void FetchWorker::resolve_stream(const std::string& video_id)
{
    std::optional<fetch_event::Stream> stream;
    if (primary_) {
        auto source = primary_->resolve_stream(video_id);
        // Only http(s) URLs are handed to the player.
        if (source && !source->url.empty() && backend::is_http_url(source->url))
            stream =
                fetch_event::Stream{video_id, std::move(source->url), std::move(source->quality), source->has_audio};
    }
    // Also reached when the primary did answer, but with an empty URL or one of another scheme,
    // such as a file.
    if (!stream && services_.invidious) {
        if (auto proxied = services_.invidious(video_id))
            stream =
                fetch_event::Stream{video_id, std::move(proxied->url), std::move(proxied->quality), proxied->has_audio};
    }
    if (!stream) {
        note("could not resolve a playable stream (no Invidious instance served bytes, and no direct URL was "
             "available)");
        // Whether the service answers tells a source out of reach from one with nothing to play.
        bool answers = post_reachability();
        send(fetch_event::StreamFailed{video_id, !answers});
        return;
    }
    // Written before the stream is moved away, and with the host alone instead of the whole URL.
    note(fmt::format("stream: {} {} [{}]", stream->label, stream->has_audio ? "video+audio" : "video only",
                     stream_host(stream->url)));
    send(std::move(*stream));
}

} // namespace

// An empty result means the request is queued. If the channel does not take it, the caller gets
// the rejection at once and the worker never sees the request.
std::optional<kesto_runtime::Rejected<FetchRequest>> send_without_waiting(FetchLink& link, FetchRequest request)
{
    auto sent = link.requests.try_send(std::move(request));
    if (sent) return std::nullopt;
    return std::move(sent.error());
}

// Sets up functions that run later on the worker's thread, when the arguments of this call are
// gone; those that need the endpoints therefore capture copies and not references.
FetchServices default_fetch_services(ServiceEndpoints endpoints, std::string ytdlp_program)
{
    FetchServices services;
    services.http_client = [] {
        // This client goes to the community services alone, so the 8 seconds bound how long one
        // request can hold up its lane.
        return kesto_net::http::blocking_client().user_agent("ambro/0.1 (+kesto)").timeout(8s).build();
    };
    services.probe_ytdlp = [endpoints, ytdlp_program]() -> std::expected<std::unique_ptr<Backend>, BackendError> {
        backend::ytdlp::YtDlpSettings settings;
        settings.program = ytdlp_program;
        settings.endpoints = endpoints;
        // Asking for the version doubles as the probe: if that fails, start() moves on to the
        // InnerTube backend.
        auto ytdlp = backend::ytdlp::ytdlp_version(std::move(settings));
        if (!ytdlp) return std::unexpected(std::move(ytdlp.error()));
        return std::make_unique<backend::ytdlp::YtDlpBackend>(std::move(*ytdlp));
    };
    services.live_backend = [endpoints]() -> std::expected<std::unique_ptr<LiveCatalogue>, BackendError> {
        auto built = backend::live::build_metadata_only_backend(endpoints);
        if (!built) return std::unexpected(std::move(built.error()));
        return std::unique_ptr<LiveCatalogue>(std::move(*built));
    };
    services.invidious = [endpoints](std::string_view video_id) {
        return backend::proxy::resolve_via_invidious(video_id, backend::proxy::invidious_settings(endpoints));
    };
    services.service_answers = [](std::string_view origin) {
        // A client of its own, with a shorter limit than the 8 seconds above because it is asked
        // once a page has already failed. One that cannot be built counts as no answer.
        auto client =
            kesto_net::http::blocking_client().user_agent("ambro/0.1 (+kesto)").connect_timeout(5s).timeout(5s).build();
        return client && answers_at(*client, origin);
    };
    // Moved last: the lambdas above copy the endpoints, and an earlier move would leave them an
    // emptied value.
    services.endpoints = std::move(endpoints);
    return services;
}

void run_fetch_worker(Sender<FetchEvent> events, Receiver<FetchRequest> requests, FetchServices services)
{
    std::optional<kesto_net::http::Client> http;
    if (services.http_client) {
        if (auto built = services.http_client()) {
            http = std::move(*built);
        } else {
            // The application names a missing library in the window; the worker still answers every
            // request, if only with its failure.
            kesto_runtime::log::Logger("ambro::api")
                .error("the fetch worker's HTTP client could not be built",
                       {kesto_runtime::log::field("error", built.error().text())});
        }
    }
    // Lives on this thread's stack: when the loop below ends, its destructor closes the enrichment
    // lanes and waits for their threads before the function returns.
    FetchWorker worker(std::move(events), std::move(services), std::move(http));
    // Runs before the first recv(), so requests that come in meanwhile wait in the queue and find
    // the backend already chosen.
    worker.start();
    while (auto request = requests.recv()) worker.handle(*request);
}

FetchLink spawn_fetch_worker(FetchServices services, const ThreadStarter& start_thread)
{
    auto requests = kesto_runtime::BoundedChannel<FetchRequest>::open(fetch_request_capacity);
    auto events = kesto_runtime::BoundedChannel<FetchEvent>::open(fetch_event_capacity);
    // The body owns the worker's channel ends; if the thread never starts they go with it.
    auto body = [sender = std::make_shared<Sender<FetchEvent>>(std::move(events.sender)),
                 receiver = std::make_shared<Receiver<FetchRequest>>(std::move(requests.receiver)),
                 services = std::make_shared<FetchServices>(std::move(services))]() mutable {
        // Moves the contents out of the shared pointers, so the body can do its work only once.
        run_fetch_worker(std::move(*sender), std::move(*receiver), std::move(*services));
    };
    try {
        // Nobody joins this thread. It ends after the application drops its request sender, and
        // may still be finishing a request at that time.
        start_thread("ambro-fetch", std::move(body)).detach();
    } catch (const std::system_error& error) {
        kesto_runtime::log::Logger("ambro::api")
            .error("failed to spawn the ambro-fetch worker thread", {kesto_runtime::log::field("error", error.what())});
    }
    // Returned even if the thread never started. The far ends of both channels are then gone, so
    // requests are refused instead of waiting for an answer that cannot come.
    return FetchLink{std::move(requests.sender), std::move(events.receiver)};
}

// The overload above takes the thread starter as a parameter, so a caller can put in another one,
// such as one that throws.
FetchLink spawn_fetch_worker(FetchServices services)
{
    return spawn_fetch_worker(std::move(services), kesto_runtime::spawn_named);
}

FetchLink spawn_fetch_worker() { return spawn_fetch_worker(default_fetch_services()); }

} // namespace ambro::api
