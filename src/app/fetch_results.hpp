#pragma once

// The fetch link and what comes back on it: the requests sent to the fetch worker, and its events
// applied to the model; the pages asked for and the visits that ask again; the refresh of the
// items the user holds and the cache of what it brought.

#include "app/library_refresh.hpp"
#include "app/navigation.hpp"
#include "app/setup.hpp"

#include "api/fetch_messages.hpp"
#include "api/fetch_worker.hpp"
#include "library/model.hpp"
#include "stores/library_cache.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ambro::app {

// What the worker says about the stream of the video being watched, for the player.
class StreamListener {
public:
    virtual ~StreamListener() = default;
    virtual void stream_arrived(const api::fetch_event::Stream& stream) = 0;
    // `unreachable`: no source answered, rather than none having a playable stream.
    virtual void stream_failed(const std::string& video_id, bool unreachable) = 0;
};

class FetchResults {
public:
    // The worker is spawned through the setup at the first request; what it brings goes into
    // `fetched` and how the asks stand into `status`, the model's pieces this part alone writes.
    // Search results move the route, and notices go, through `navigation`.
    FetchResults(FetchedData& fetched, FetchStatus& status, const AmbroModel& model, const AppSetup& setup,
                 Navigation& navigation);

    // Previews show sample data: until then nothing is sent and no worker starts.
    bool live() const { return live_; }
    void go_live() { live_ = true; }
    // The services run: the feed is asked for, and the held items from now on.
    void start();
    const std::optional<api::FetchLink>& link() const { return link_; }

    // The refusal's text, when the request could not be queued; the page says it, the player its own.
    std::optional<std::string> send(api::FetchRequest request);
    // Queues the request, or hands it back with the reason (refused, or previews that reach no
    // service, as if no worker ran) and tells nobody.
    std::optional<kesto_runtime::Rejected<api::FetchRequest>> try_send(api::FetchRequest request);
    void request_channel_details(const std::string& channel_id);
    const std::set<std::string, std::less<>>& channel_details_requested() const { return channel_details_requested_; }

    // Asks for the page of what the route shows (a watch page, a playlist, the feed).
    void open_video_details(const std::string& video_id);
    void ask_for_playlist(const std::string& playlist_id);
    void ask_for_channel(const std::string& channel_id);
    void ask_for_trending();
    // Shows the search page of the query, and asks the service for it when it is not blank.
    void ask_for_search(const std::string& query);
    // Once per change of route: a change that asked for nothing is a visit, told to `visit`.
    void note_route(const std::function<void()>& visit);

    // Applies what the worker sent since the last call, a share at a time; the stream goes to
    // `player`. Whether the model changed.
    bool apply_results(StreamListener& player);
    // Events one drain left behind, or likes the last read of the library did not show yet.
    bool needs_idle_sync() const { return backlog_ || library_read_stale_; }
    // The frame read the library document (or had none to read).
    void library_read(bool document_read);

    // The held items: the cache read at a live start, the refresh asked for them, the cache saved.
    void load_library_cache();
    void tend_library();
    const LibraryRefresh& library_refresh() const { return library_refresh_; }
    // Waits until the library cache handed to its writer is on disk; whether it was saved.
    bool flush_library_cache();

    // Something the page shows changed since the last take.
    bool changed() const { return changed_; }
    bool take_changed() { return std::exchange(changed_, false); }

private:
    bool apply_event(api::FetchEvent event, std::vector<std::string>& collected, StreamListener& player);
    void library_answer(const HeldItem& item, const std::string* failure);

    FetchedData& fetched_;
    FetchStatus& status_;
    const AmbroModel& model_;
    const AppSetup& setup_;
    Navigation& navigation_;
    bool live_ = false;
    bool started_ = false;
    std::optional<api::FetchLink> link_;
    // The last drain took a full share: more events may wait without a wake of their own.
    bool backlog_ = false;
    // Results brought videos after this frame's read of the library: their likes show at the next
    // read, which must come without waiting for an unrelated wake.
    bool library_read_stale_ = false;
    std::set<std::string, std::less<>> channel_details_requested_;
    // Videos whose watch page was asked for this run: that answer is the refresh's too.
    std::set<std::string, std::less<>> video_details_requested_;
    // Channel pages asked of the worker and not yet answered.
    std::set<std::string, std::less<>> channels_asked_;
    // The route the last sync saw, and the one whose page was last asked for.
    std::optional<ViewRoute> visited_route_;
    std::optional<ViewRoute> asked_route_;
    LibraryRefresh library_refresh_;
    // The held lists the refresh was last offered.
    std::vector<std::string> refresh_queue_, refresh_history_, refresh_subscriptions_;
    std::string refresh_failure_;
    std::optional<std::filesystem::path> library_cache_path_;
    // What the cache file holds, or was last handed to its writer (which writes it, trying again
    // after a failure); none while the file holds something else, such as a damaged cache.
    std::optional<LibraryCache> library_cache_saved_;
    // When the service last answered about each video: from the cache, then this run's answers.
    std::map<std::string, std::uint64_t, std::less<>> video_fetched_ms_;
    std::unique_ptr<LibraryCacheWriter> library_cache_writer_;
    // Something the cache holds may have changed; the shared document was read at least once.
    bool library_changed_ = false;
    bool library_document_read_ = false;
    bool changed_ = false;
};

} // namespace ambro::app
