/*
 * Replaces both video backends and Invidious with scripted answers, so worker tests control each
 * reply and can see which backend was asked. FakeWorld::services() copies the scripts into
 * factories, and those factories build FakeCatalogue objects that log a call before answering it
 * from the script. Scripts must therefore be filled in before services() is called. The call log
 * and the build counter are shared pointers instead, so a test still reads them after the worker
 * has taken the services. Neither has a lock: read them once the worker thread is joined.
 */
#pragma once

#include "api/fetch_worker.hpp"
#include "backend/live/live_catalogue.hpp"
#include "library/feed.hpp"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ambro::api::fakes {

// The scripted answers of one fake catalogue; what is not scripted fails with "not scripted".
struct CatalogueScript {
    std::string name = "fake";
    // By the query's debug form: `Search("cats")`, `Trending`, `Video("v1")`...
    std::map<std::string, std::expected<Feed, BackendError>> feeds;
    // By seed; an unscripted seed falls back to the plain search.
    std::map<std::string, std::expected<Feed, BackendError>> popular;
    // The errors are spelled out because a default-constructed std::expected holds a value:
    // without them an unscripted call would succeed with an empty result.
    std::expected<backend::live::SearchItems, BackendError> items = std::unexpected(BackendError{"not scripted"});
    std::expected<std::vector<Comment>, BackendError> comments = std::unexpected(BackendError{"not scripted"});
    std::expected<PlaylistPage, BackendError> page = std::unexpected(BackendError{"not scripted"});
    std::expected<StreamSource, BackendError> stream = std::unexpected(BackendError{"not scripted"});
    // Runs at the start of every call with its name ("search", "comments"...).
    std::function<void(const std::string&)> on_call;
};

inline CatalogueScript named(std::string name)
{
    CatalogueScript script;
    script.name = std::move(name);
    return script;
}

class FakeCatalogue final : public backend::live::LiveCatalogue {
public:
    FakeCatalogue(CatalogueScript script, std::shared_ptr<std::vector<std::string>> calls)
        : script_(std::move(script)), calls_(std::move(calls))
    {
    }

    std::string_view name() const override { return script_.name; }
    std::expected<Feed, BackendError> search(std::string_view query) override
    {
        return lookup("search", feed_query::Search{std::string(query)});
    }
    std::expected<Feed, BackendError> video(std::string_view id) override
    {
        return lookup("video", feed_query::Video{std::string(id)});
    }
    std::expected<Feed, BackendError> channel(std::string_view id) override
    {
        return lookup("channel", feed_query::Channel{std::string(id)});
    }
    std::expected<Feed, BackendError> related(std::string_view id) override
    {
        return lookup("related", feed_query::Related{std::string(id)});
    }
    std::expected<Feed, BackendError> trending() override { return lookup("trending", feed_query::Trending{}); }
    // Only a scripted seed is logged as "popular <seed>". An unscripted one goes to the base class
    // and leaves whatever entries the calls made there record.
    std::expected<Feed, BackendError> popular_search(std::string_view seed) override
    {
        auto found = script_.popular.find(std::string(seed));
        if (found == script_.popular.end()) return Backend::popular_search(seed);
        record("popular " + std::string(seed));
        return found->second;
    }
    std::expected<std::vector<Comment>, BackendError> comments(std::string_view) override
    {
        record("comments");
        return script_.comments;
    }
    std::expected<PlaylistPage, BackendError> playlist(std::string_view) override
    {
        record("playlist");
        return script_.page;
    }
    std::expected<StreamSource, BackendError> resolve_stream(std::string_view) override
    {
        record("resolve_stream");
        return script_.stream;
    }
    std::expected<backend::live::SearchItems, BackendError> search_items(std::string_view) override
    {
        record("search_items");
        return script_.items;
    }
    // Answers from the same `page` as playlist(); only the logged call name tells the two apart.
    std::expected<PlaylistPage, BackendError> live_playlist(std::string_view) override
    {
        record("live_playlist");
        return script_.page;
    }

private:
    // The log entry comes before the hook, so a call whose hook blocks is already on record. The
    // entry carries the catalogue's name, as in "yt-dlp 1 search", while the hook gets the bare
    // "search". The hook runs on the calling thread, and blocking it stalls the worker.
    void record(const std::string& call)
    {
        calls_->push_back(script_.name + " " + call);
        if (script_.on_call) script_.on_call(call);
    }

    // The script key is the debug form of the query: video("v1") looks up `Video("v1")`. A key
    // with different spelling or quoting is simply not found and gives "not scripted".
    std::expected<Feed, BackendError> lookup(const std::string& call, const FeedQuery& query)
    {
        record(call);
        auto found = script_.feeds.find(debug_text(query));
        if (found == script_.feeds.end()) return std::unexpected(BackendError{"not scripted"});
        return found->second;
    }

    CatalogueScript script_;
    std::shared_ptr<std::vector<std::string>> calls_;
};

// Services whose backends are fakes: no yt-dlp script means the tool is missing, no live script
// means the InnerTube backend cannot be built.
struct FakeWorld {
    std::optional<CatalogueScript> ytdlp;
    std::optional<CatalogueScript> live;
    std::optional<backend::proxy::ProxyStream> invidious;
    // Whether the service answers at all when a request failed.
    bool service_answers = false;
    ServiceEndpoints endpoints;
    std::shared_ptr<std::vector<std::string>> calls = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<int> live_builds = std::make_shared<int>(0);

    FetchServices services() const
    {
        // Starting from the defaults keeps the real HTTP client and the endpoints, so enrichment
        // requests still go over HTTP to the configured origins.
        FetchServices services = default_fetch_services(endpoints);
        // The captures are copies, so the services stay valid after a temporary FakeWorld is gone.
        // Each probe builds a new catalogue, but all of them write to the one log.
        services.probe_ytdlp = [script = ytdlp,
                                calls = calls]() -> std::expected<std::unique_ptr<Backend>, BackendError> {
            if (!script) return std::unexpected(BackendError{"yt-dlp not runnable: not found"});
            return std::make_unique<FakeCatalogue>(*script, calls);
        };
        services.live_backend =
            [script = live, calls = calls,
             builds = live_builds]() -> std::expected<std::unique_ptr<backend::live::LiveCatalogue>, BackendError> {
            // Counted before the script is checked, so a failed build counts as well.
            ++*builds;
            if (!script) return std::unexpected(BackendError{"skelda build: offline"});
            return std::make_unique<FakeCatalogue>(*script, calls);
        };
        // The question is logged even when no stream is scripted and the answer is empty.
        services.invidious = [stream = invidious, calls = calls](std::string_view) {
            calls->push_back("invidious");
            return stream;
        };
        services.service_answers = [answers = service_answers](std::string_view) { return answers; };
        return services;
    }
};

} // namespace ambro::api::fakes
