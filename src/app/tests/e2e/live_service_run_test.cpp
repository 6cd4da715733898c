// The program against the service's own API alone: yt-dlp installed but failing every fetch (as on
// a machine without network) or not installed, and every origin on one loopback server that
// answers InnerTube calls with replies of the real shapes and records what it is asked. A user
// searches, opens a result with its comments, its channel, and a playlist from the results: each
// page is asked for once, no channel is browsed for its avatar, and nothing goes past loopback.
#include "e2e_support.hpp"

#include "test_support/files.hpp"
#include "test_support/scoped_env.hpp"

#include "../scripted_ytdlp.hpp"

#include <json/json.hpp>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>

namespace {

using namespace ambro::app::e2e;
using loopback::RecordedRequest;
using loopback::Reply;

constexpr std::string_view live_query = "borrow";
constexpr std::string_view live_video_id = "vid00000001";
constexpr std::string_view live_channel_id = "UCferris000000000000000";
constexpr std::string_view live_playlist_id = "PLrust0000000000000000000000000000";
// The topics the home feed is composed of when the trending feed fails.
const std::set<std::string> popular_topics{"news", "music", "gaming", "technology", "sports", "science"};

// What tells one InnerTube call's need from another.
struct InnertubeCall {
    std::optional<std::string> query;
    std::optional<std::string> browse_id;
    std::optional<std::string> continuation;

    static constexpr auto json_schema()
    {
        return json::record<InnertubeCall>("InnertubeCall", json::optional<&InnertubeCall::query>("query"),
                                           json::optional<&InnertubeCall::browse_id>("browseId"),
                                           json::optional<&InnertubeCall::continuation>("continuation"));
    }
};

InnertubeCall call_of(const RecordedRequest& request)
{
    auto call = json::decode_document<InnertubeCall>(request.body);
    EXPECT_TRUE(call) << request.path << " sent a body that is not a call: " << request.body;
    return call.value_or(InnertubeCall{});
}

void replace_all(std::string& text, std::string_view from, std::string_view to)
{
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// A reply recorded for the client's tests, its pictures on the service's own image hosts, which the
// image origin stands for.
std::string live_fixture(std::string_view name)
{
    std::string text =
        test_support::read_file(std::filesystem::path(AMBRO_SOURCE_DIR) / "skelda/tests/fixtures" / name);
    replace_all(text, "i.example.test", "i.ytimg.com");
    replace_all(text, "yt3.example.test", "yt3.ggpht.com");
    return text;
}

// The InnerTube endpoints as the service answers them, and every picture the replies name.
void serve_innertube(loopback::Server& service)
{
    service.route("/sw.js", Reply::text(200, R"(var x={"INNERTUBE_CONTEXT_CLIENT_VERSION":"2.20250101.01.00"};)"));
    service.route("/youtubei/v1/search", Reply::text(200, live_fixture("search_reply.json")));
    service.route("/youtubei/v1/next", [](const RecordedRequest& r) {
        return Reply::text(200, live_fixture(call_of(r).continuation ? "comments_page.json" : "watch_page.json"));
    });
    service.route("/youtubei/v1/browse", [](const RecordedRequest& r) {
        std::string id = call_of(r).browse_id.value_or("");
        if (id == live_channel_id) return Reply::text(200, live_fixture("channel_page.json"));
        if (id == "FEtrending") return Reply::text(200, live_fixture("trending_reply.json"));
        if (!id.starts_with("VL")) return Reply::text(404, "{}");
        // The service names the playlist it was asked for.
        std::string page = live_fixture("playlist_page.json");
        replace_all(page, R"("PLrust")", fmt::format(R"("{}")", id.substr(2)));
        return Reply::text(200, std::move(page));
    });
    Reply picture = Reply::text(200, ambro::app::testing::tiny_png());
    picture.headers.push_back({"Content-Type", "image/png"});
    for (auto name :
         {"search_reply.json", "watch_page.json", "comments_page.json", "channel_page.json", "playlist_page.json"}) {
        const std::string text = live_fixture(name);
        for (std::string_view host : {"i.ytimg.com", "yt3.ggpht.com"})
            for (std::size_t at = text.find(host); at != std::string::npos; at = text.find(host, at + 1)) {
                std::size_t path = at + host.size();
                if (path < text.size() && text[path] == '/')
                    service.route(text.substr(path, text.find_first_of("\"?", path) - path), picture);
            }
    }
}

// How yt-dlp stands on the machine, and what the home feed then asks for.
struct ToolState {
    std::string name;
    bool installed;
    // Without the tool the InnerTube backend answers the trending feed itself; the tool's feed fails
    // and the home feed is composed of one search per popular topic instead.
    std::map<std::string, int> feed_browses;
    bool popular_searches;
};

// The test's name carries the state; the printer keeps the listed names readable.
void PrintTo(const ToolState& state, std::ostream* out) { *out << state.name; }

class LiveService : public WindowTest, public ::testing::WithParamInterface<ToolState> {};

TEST_P(LiveService, EachPageIsAskedForOnceAndNothingLeavesLoopback)
{
    const ToolState& tool_state = GetParam();
    loopback::Server& service = services->server();
    serve_innertube(service);
    // Whatever is sent to another host reaches this proxy instead of the network, and is recorded.
    loopback::Server elsewhere;
    ASSERT_TRUE(elsewhere.ok()) << elsewhere.error();
    std::vector<std::unique_ptr<test_support::ScopedEnv>> environment;
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        environment.push_back(std::make_unique<test_support::ScopedEnv>(name, elsewhere.origin()));
    for (const char* name : {"no_proxy", "NO_PROXY"})
        environment.push_back(std::make_unique<test_support::ScopedEnv>(name, "127.0.0.1,localhost"));
    auto ytdlp = ambro::app::testing::write_offline_ytdlp(dir / "offline");
    if (!tool_state.installed) ytdlp.program = dir / "nowhere" / "yt-dlp";
    environment.push_back(std::make_unique<test_support::ScopedEnv>("KESTO_AMBRO_YTDLP", ytdlp.program.string()));

    const std::string watched(live_video_id), channel(live_channel_id), playlist(live_playlist_id);
    const std::string results_route = fmt::format("Search {}", live_query);
    Session session(report);
    ASSERT_TRUE(session.started());
    auto home = window_showing("search_input");
    ASSERT_TRUE(home);
    const Window& window = home->window;
    auto results =
        search_showing(window, home->report, live_query, {"video_card_" + watched, "playlist_card_" + playlist});
    ASSERT_TRUE(results) << "no results with the video and the playlist; last report:\n" << last_report();
    // The results came from the service's API: the pill says so although yt-dlp failed.
    EXPECT_TRUE(results->line("status").starts_with("live")) << results->line("status");

    window.click(*results, "video_card_" + watched);
    auto watch = wait_for(report, [&](const Report& r) {
        return r.line("route") == "Watch " + watched && !r.line("comments_" + watched).empty() &&
               r.widgets.contains("subscribe_btn");
    });
    ASSERT_TRUE(watch) << "the watch page never showed its comments; last report:\n" << last_report();
    // Up next lists what the watch page's reply relates to it, not what earlier pages left behind.
    EXPECT_EQ(watch->line("related"), "vid00000002") << "up next";

    // The creator's name fills the row up to the subscribe chip, and has no widget id of its own.
    auto subscribe = watch->widgets.at("subscribe_btn");
    window.click_at(subscribe[0] - 40, (subscribe[1] + subscribe[3]) / 2);
    // The upload is listed although the channel tab's items name no owner: the page's header does.
    auto channel_page = wait_for(report, [&](const Report& r) {
        return r.line("route") == "Channel " + channel && r.widgets.contains("video_card_vid00000003");
    });
    ASSERT_TRUE(channel_page) << "the channel page never listed its upload; last report:\n" << last_report();

    // No page links the playlist but the results: back through the watch page to them.
    window.click(*channel_page, "back_btn");
    auto back = wait_for(report, [&](const Report& r) { return r.line("route") == "Watch " + watched; });
    ASSERT_TRUE(back) << "back from the channel did not return to the watch page";
    window.click(*back, "back_btn");
    auto listed = wait_for(report, [&](const Report& r) {
        return r.line("route") == results_route && r.widgets.contains("playlist_card_" + playlist);
    });
    ASSERT_TRUE(listed) << "back from the watch page did not return to the results";
    window.click(*listed, "playlist_card_" + playlist);
    auto playlist_page = wait_for(report, [&](const Report& r) {
        return r.line("route") == "Playlist " + playlist && r.widgets.contains("playlist_play");
    });
    ASSERT_TRUE(playlist_page) << "the playlist page never listed its videos; last report:\n" << last_report();
    EXPECT_EQ(session.quit(), 0);

    std::map<std::string, int> searches, browses;
    int watch_pages = 0, comment_pages = 0;
    for (const auto& request : service.requests()) {
        if (!request.path.starts_with("/youtubei/")) continue;
        InnertubeCall call = call_of(request);
        if (request.path == "/youtubei/v1/search") {
            ++searches[call.query.value_or("")];
        } else if (request.path == "/youtubei/v1/next") {
            ++(call.continuation ? comment_pages : watch_pages);
        } else if (request.path == "/youtubei/v1/browse") {
            ++browses[call.browse_id.value_or("")];
        } else {
            ADD_FAILURE() << "unexpected call " << request.path << " " << request.body;
        }
    }
    std::map<std::string, int> searched{{std::string(live_query), 1}};
    if (tool_state.popular_searches)
        for (const auto& topic : popular_topics) searched[topic] = 1;
    EXPECT_EQ(searches, searched) << "one search per search, and one per topic of the home feed";
    EXPECT_EQ(watch_pages, 1) << "one watch page per open: details, related videos and comments share it";
    EXPECT_EQ(comment_pages, 1);
    std::map<std::string, int> opened = tool_state.feed_browses;
    opened[channel] = 1;
    opened["VL" + playlist] = 1;
    EXPECT_EQ(browses, opened) << "browses for the feed, the channel and the playlist opened, none for avatars";

    for (const auto& request : elsewhere.requests())
        ADD_FAILURE() << "left loopback: " << request.method << " " << request.target;
    // yt-dlp itself was pointed at loopback only: its fetches fail there, not on the public host.
    std::stringstream calls(test_support::read_file(ytdlp.calls));
    int ytdlp_calls = 0;
    for (std::string line; std::getline(calls, line); ++ytdlp_calls) {
        EXPECT_EQ(line.find("ytsearch"), std::string::npos) << line;
        for (std::size_t at = line.find("://"); at != std::string::npos; at = line.find("://", at + 3)) {
            std::size_t start = line.rfind(' ', at);
            start = start == std::string::npos ? 0 : start + 1;
            EXPECT_TRUE(line.substr(start).starts_with(service.origin() + "/")) << line;
        }
    }
    if (tool_state.installed) {
        EXPECT_GT(ytdlp_calls, 0) << "yt-dlp was never asked: the failing tool went untested";
    }
}

INSTANTIATE_TEST_SUITE_P(Machines, LiveService,
                         ::testing::Values(ToolState{"YtDlpFailing", true, {}, true},
                                           ToolState{"YtDlpAbsent", false, {{"FEtrending", 1}}, false}),
                         [](const ::testing::TestParamInfo<ToolState>& state) { return state.param.name; });

} // namespace
