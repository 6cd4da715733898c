// Every failure text on every page, in a user's words: the pages a user visits while the service
// cannot be reached, refuses, or answers what cannot be read, with yt-dlp failing the way it does
// (a failed name lookup, an extractor that asks for a bug report) or missing. What the tools said
// goes to the log; no page shows an address, a port or a tool's output.
#include "innertube_service.hpp"
#include "scripted_ytdlp.hpp"

#include <test_support/files.hpp>

#include <gtest/gtest.h>

#include "screens/tests/screen_frame.hpp"

#include <sys/stat.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace ambro::app {
namespace {

using loopback::Reply;
using testing::Harness;
using testing::InnertubeService;
using testing::settle;

// yt-dlp as it fails when its extractor no longer understands the page.
std::filesystem::path write_confused_ytdlp(const std::filesystem::path& dir)
{
    // The script goes into the given directory under the tool's usual name, and the caller passes
    // the returned path on to the app.
    auto program = dir / "yt-dlp";
    // The script answers a lone --version normally, so the tool looks installed, and fails every
    // other call on standard error with exit code 1. Its message holds several of the words listed
    // below, such as "ERROR", "report" and "://", so a page that passed it on would be caught.
    test_support::write_file(program, R"(#!/bin/sh
if [ "$*" = --version ]; then echo 2025.01.01; exit 0; fi
echo "ERROR: [generic] Unable to extract data; please report this issue on  https://github.com/yt-dlp/yt-dlp/issues?q= , filling out the appropriate issue template. Confirm you are on the latest version using  yt-dlp -U" >&2
exit 1
)");
    ::chmod(program.c_str(), 0755);
    return program;
}

// Parts of what tools and libraries say that a page never shows.
constexpr std::array<std::string_view, 12> tool_words{
    "://", "127.0.0.1", "port ", "yt-dlp", "ERROR", "error:", "report", "`", "curl", "skelda", "Errno", "http"};

// One way for the service to fail, with the sentence that every visited page must then show.
struct Service {
    std::string name;
    // The InnerTube API's answer to every call; none: nothing listens at its address.
    std::optional<Reply> answer;
    std::string_view words;
};

struct Tool {
    std::string name;
    // Prepares the tool in the given directory and returns its path; an empty string stands for no
    // tool.
    std::function<std::string(const std::filesystem::path&)> install;
};

// Three service states and three tool states make nine runs, each visiting five pages. The
// expected sentence depends on the service alone, so the state of yt-dlp must make no difference
// to what the user reads.
TEST(FailureTexts, EveryPageSaysWhatFailedInAUsersWords)
{
    // The last two differ in where they fail: one is refused by its status, while the other
    // arrives with status 200 and valid JSON that lacks the content a page needs.
    const Service services[] = {
        {"unreachable", std::nullopt, "Could not reach the service."},
        {"refusing", Reply::text(400, R"({"error":{"code":400,"message":"Request contains an invalid argument."}})"),
         "The service answered with an error."},
        {"unreadable", Reply::text(200, R"({"responseContext":{"visitorData":"x"}})"),
         "The service's reply could not be read."},
    };
    const Tool tools[] = {
        {"yt-dlp missing", [](const std::filesystem::path&) { return std::string(); }},
        {"yt-dlp offline",
         [](const std::filesystem::path& dir) { return testing::write_offline_ytdlp(dir).program.string(); }},
        {"yt-dlp confused", [](const std::filesystem::path& dir) { return write_confused_ytdlp(dir).string(); }},
    };
    for (const Service& service_case : services) {
        for (const Tool& tool : tools) {
            SCOPED_TRACE(service_case.name + ", " + tool.name);
            // Service, harness and app are new for each pair, so no error or loaded page carries
            // over from the previous one.
            InnertubeService service;
            std::string closed;
            if (service_case.answer) {
                for (const char* endpoint : {"/youtubei/v1/next", "/youtubei/v1/browse", "/youtubei/v1/search"})
                    service.server.route(endpoint, *service_case.answer);
            } else {
                // This server lives just long enough to yield an address. It is gone at the end of
                // the block, and the address, now without a listener, is put in place of the
                // service's when the app is built. In the other cases the string stays empty and
                // the endpoints are left alone.
                loopback::Server gone;
                closed = gone.origin();
            }
            Harness harness;
            AmbroApp app = testing::app_over_service(harness, service, tool.install(harness.dir.path()),
                                                     [&](ServiceEndpoints& endpoints) {
                                                         if (!closed.empty())
                                                             testing::point_services_at(endpoints, closed);
                                                     });
            // Each page as the window shows it once its ask has failed.
            std::vector<std::pair<std::string, std::vector<std::string>>> pages;
            // The assertion inside returns from this lambda only: a page that does not fail in
            // time is reported and left out of the list, and the remaining visits still run.
            auto visit = [&](std::string page, ControlIntent intent, const std::function<bool()>& failed) {
                harness.carry_out(app, intent);
                harness.sync(app);
                ASSERT_TRUE(settle(app, failed)) << page;
                // The texts are collected before the page's name is moved into the list, since the
                // name is still needed here.
                auto texts = testing::window_texts(harness, app, "failed_" + page);
                pages.emplace_back(std::move(page), std::move(texts));
            };
            const AmbroModel& model = app.model();
            // Home and Trending share one feed. Waiting for the end of loading as well keeps an
            // error left by the Home visit from passing for the answer to the Trending one.
            auto feed_failed = [&] {
                return !model.fetch_status.trending_loading && model.fetch_status.trending_error.has_value();
            };
            visit("Home", intent::Navigate{route::Home{}}, feed_failed);
            visit("Trending", intent::Navigate{route::Trending{}}, feed_failed);
            // SubmitSearch carries no words of its own, so the search route with its query has to
            // be in place first.
            harness.carry_out(app, intent::Navigate{route::Search{"borrow"}});
            visit("Search", intent::SubmitSearch{}, [&] { return model.fetch_status.search_error.has_value(); });
            visit("Playlist", intent::OpenPlaylist{"PLrust"},
                  [&] { return model.fetch_status.playlist_loads.failure("PLrust"); });
            visit("Watch", intent::OpenVideo{"vid00000001"},
                  [&] { return model.fetch_status.video_loads.failure("vid00000001"); });

            for (const auto& [page, texts] : pages) {
                EXPECT_TRUE(testing::shows(texts, service_case.words))
                    << page << ": " << ::testing::PrintToString(texts);
                // The words are matched as plain parts of a text, with case. "The service answered
                // with an error." passes, because it contains "error." and the list has "ERROR"
                // and "error:".
                for (const std::string& text : texts)
                    for (std::string_view word : tool_words)
                        EXPECT_EQ(text.find(word), std::string::npos) << page << " shows \"" << text << "\"";
            }
        }
    }
}

// The page's "Try again" button: there, and as wide as its words, not the page.
void expect_retry_button(const AmbroApp& app, const std::string& id)
{
    // The button and its size are read from the app's current widgets, so the page must have been
    // built first; the callers do that with window_texts.
    const auto* button = screens::testing::find_by_id(app, id);
    ASSERT_NE(button, nullptr) << id;
    EXPECT_LT(button->bounds().width(), 200) << id << " is a button, not a bar";
    // The label is looked for inside the button itself, so the same words elsewhere on the page do
    // not count.
    EXPECT_TRUE(testing::shows(screens::testing::texts_of(*button), "Try again")) << id;
}

// Goes through failure and recovery on one app: while the service refuses, each visit to a failed
// page must ask again, and once it answers, both the button and a plain visit must bring the
// content.
TEST(FailureTexts, FailedPagesOfferTryAgainAndAVisitAsksAgain)
{
    InnertubeService service;
    // The routes hold this flag by shared pointer because the service is declared earlier and so
    // destroyed later: a reference to a local could outlive it. It is atomic because the test
    // changes it while the server may be reading it.
    auto failing = std::make_shared<std::atomic<bool>>(true);
    for (std::string endpoint : {"browse", "search"}) {
        // The endpoint is captured by value, as the loop variable ends with its iteration while
        // the route stays in use.
        service.server.route("/youtubei/v1/" + endpoint, [failing, endpoint](const loopback::RecordedRequest& r) {
            if (*failing) return Reply::text(400, "{}");
            if (endpoint == "search") return Reply::text(200, testing::recorded_reply("search_reply.json"));
            // Feed and playlist come through the same browse endpoint, so the request's body
            // decides which recorded reply fits: a browseId beginning with "VL" asks for a
            // playlist.
            bool playlist = r.body.find("\"browseId\":\"VL") != std::string::npos;
            return Reply::text(200, testing::recorded_reply(playlist ? "playlist_page.json" : "trending_reply.json"));
        });
    }
    Harness harness;
    AmbroApp app = testing::app_over_service(harness, service);
    harness.sync(app);
    ASSERT_TRUE(settle(app, [&] { return !app.model().fetch_status.trending_loading; }));
    auto texts = testing::window_texts(harness, app, "home_failed");
    EXPECT_TRUE(testing::shows(texts, "Home refresh delayed"));
    expect_retry_button(app, "home_retry");

    harness.carry_out(app, intent::Navigate{route::Trending{}});
    harness.sync(app);
    // Read before settling, while the new ask is still under way. Afterwards the flag would be
    // false whether or not anything had been asked.
    EXPECT_TRUE(app.model().fetch_status.trending_loading) << "a visit to the failed feed asks again";
    ASSERT_TRUE(settle(app, [&] { return !app.model().fetch_status.trending_loading; }));
    texts = testing::window_texts(harness, app);
    EXPECT_TRUE(testing::shows(texts, "Trending unavailable"));
    expect_retry_button(app, "trending_retry");

    harness.carry_out(app, intent::OpenPlaylist{"PLrust"});
    ASSERT_TRUE(settle(app, [&] { return !app.model().fetch_status.playlist_loads.is_loading("PLrust"); }));
    texts = testing::window_texts(harness, app, "playlist_failed");
    EXPECT_TRUE(testing::shows(texts, "Playlist unavailable"));
    expect_retry_button(app, "playlist_retry");
    // Leaving for Home and going back makes a second visit to the playlist without opening it
    // anew.
    harness.carry_out(app, intent::Navigate{route::Home{}});
    harness.sync(app);
    harness.carry_out(app, intent::GoBack{});
    harness.sync(app);
    EXPECT_TRUE(app.model().fetch_status.playlist_loads.is_loading("PLrust"))
        << "a visit to the failed playlist asks again";
    // The failing ask has to end before the service recovers. If it were still open, it might
    // succeed by itself and the button below would prove nothing.
    ASSERT_TRUE(settle(app, [&] { return !app.model().fetch_status.playlist_loads.is_loading("PLrust"); }));

    // The service answers again: "Try again" on each page shows it.
    *failing = false;
    // The intent names no page: it retries the one being shown, here the playlist.
    harness.carry_out(app, intent::TryAgain{});
    ASSERT_TRUE(settle(app, [&] { return !app.model().fetch_status.playlist_loads.is_loading("PLrust"); }));
    texts = testing::window_texts(harness, app);
    EXPECT_TRUE(testing::shows(texts, "Part 1"));
    EXPECT_EQ(screens::testing::find_by_id(app, "playlist_retry"), nullptr);

    // Home recovers through the visit alone, without a press on its button.
    harness.carry_out(app, intent::Navigate{route::Home{}});
    harness.sync(app);
    ASSERT_TRUE(settle(app, [&] { return !app.model().fetch_status.trending_loading; }));
    (void)testing::window_texts(harness, app);
    EXPECT_TRUE(testing::has_cards(app)) << "the visit asked again, and the service answered";
    EXPECT_EQ(screens::testing::find_by_id(app, "home_retry"), nullptr);
}

// Two clicks on the page's "Try again" before the page changes (a double click).
void press_twice(Harness& harness, AmbroApp& app, testing::ShotSurface& surface, const std::string& id)
{
    // A frame is drawn first so that the button exists and has its place on the surface.
    harness.draw_frame(app, surface);
    const auto* button = screens::testing::find_by_id(app, id);
    ASSERT_NE(button, nullptr) << id;
    kesto_ui::Point at{(button->bounds().x0 + button->bounds().x1) / 2,
                       (button->bounds().y0 + button->bounds().y1) / 2};
    harness.event(app, surface, kesto_ui::PointerMoved{at});
    // No frame is drawn between the two clicks, so the second one meets the page as it was before
    // the first.
    for (int click = 0; click < 2; ++click) {
        harness.event(app, surface, kesto_ui::PointerPressed{at, kesto_ui::PointerButton::Primary});
        harness.event(app, surface, kesto_ui::PointerReleased{at, kesto_ui::PointerButton::Primary});
    }
}

// "Try again" on a failed Trending page, pressed twice, asks the service once: as much as a visit
// to the page asks.
TEST(FailureTexts, TryAgainOnTrendingAsksOnce)
{
    InnertubeService service;
    for (std::string endpoint : {"browse", "search"})
        service.server.route("/youtubei/v1/" + endpoint,
                             [](const loopback::RecordedRequest&) { return Reply::text(400, "{}"); });
    // Both endpoints are counted together, so the total holds however a feed ask divides its calls
    // between them.
    auto asked = [&] { return service.calls("browse").size() + service.calls("search").size(); };
    Harness harness;
    AmbroApp app = testing::app_over_service(harness, service);
    harness.sync(app);
    ASSERT_TRUE(settle(app, [&] { return !app.model().fetch_status.trending_loading; }));

    // The cost of one visit is measured instead of being written down, as a single ask may take
    // more than one call.
    std::size_t before = asked();
    harness.carry_out(app, intent::Navigate{route::Trending{}});
    harness.sync(app);
    ASSERT_TRUE(settle(app, [&] { return !app.model().fetch_status.trending_loading; }));
    const std::size_t one_ask = asked() - before;
    // Were this zero, the comparison at the end would also hold for a button that does nothing.
    ASSERT_GT(one_ask, 0u) << "a visit to the failed page asks again";

    testing::ShotSurface surface(1280, 800);
    before = asked();
    press_twice(harness, app, surface, "trending_retry");
    EXPECT_TRUE(app.model().fetch_status.trending_loading);
    // Frames are drawn both before and after the answer arrives, to give a second ask, kept back
    // or made while drawing, the chance to show up in the count.
    for (int frame = 0; frame < 3; ++frame) harness.draw_frame(app, surface);
    ASSERT_TRUE(settle(app, [&] { return !app.model().fetch_status.trending_loading; }));
    for (int frame = 0; frame < 3; ++frame) harness.draw_frame(app, surface);
    EXPECT_EQ(asked() - before, one_ask);
}

// The same on a failed channel page: the second press waits for the first one's answer.
TEST(FailureTexts, TryAgainOnAChannelAsksOnce)
{
    const std::string failing = "UCfailingchannel000000000";
    const std::string later = "UClaterchannel00000000000";
    InnertubeService service;
    service.server.route("/youtubei/v1/browse",
                         [](const loopback::RecordedRequest&) { return Reply::text(400, "{}"); });
    // Counted by channel id, so the feed's own browse calls and those for the later channel stay
    // out of it.
    auto asked_for = [&](const std::string& id) { return service.calls("browse", id).size(); };
    Harness harness;
    AmbroApp app = testing::app_over_service(harness, service);
    harness.sync(app);
    harness.carry_out(app, intent::OpenChannel{failing});
    ASSERT_TRUE(settle(app, [&] { return app.model().fetch_status.channel_errors.contains(failing); }));
    // Opening the page is the first ask and sets the measure for the presses.
    const std::size_t one_ask = asked_for(failing);
    ASSERT_GT(one_ask, 0u);

    testing::ShotSurface surface(1280, 800);
    press_twice(harness, app, surface, "channel_retry");
    for (int frame = 0; frame < 3; ++frame) harness.draw_frame(app, surface);
    // The worker answers in order: once a later channel's page has failed, every ask made before
    // it has reached the service.
    harness.carry_out(app, intent::OpenChannel{later});
    ASSERT_TRUE(settle(app, [&] { return app.model().fetch_status.channel_errors.contains(later); }));
    // The count runs from the start of the test: one ask for opening the page and one for the two
    // presses together. If opening takes one call, two are expected, and three would mean that
    // both presses went through.
    EXPECT_EQ(asked_for(failing), 2 * one_ask);
}

} // namespace
} // namespace ambro::app
