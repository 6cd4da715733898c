// A watch page whose `next` fails, through the application over the real fetch worker and the
// InnerTube backend (yt-dlp missing), every origin at a loopback fake: the failure is shown as a
// failure with a way to try again, nothing unknown is drawn as 0, "Up next" holds only what the
// page listed, one `next` goes out per need and a page visited again asks again.
#include "innertube_service.hpp"

#include "screens/tests/screen_frame.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace ambro::app {
namespace {

using loopback::RecordedRequest;
using loopback::Reply;
using testing::Harness;
using testing::InnertubeService;
using testing::settle;
using testing::shows;
using testing::shows_part;

constexpr std::string_view first_id = "vid00000001";
constexpr std::string_view related_id = "vid00000002";

// The service's watch pages, failing with `failure` for the ids in `failing`.
struct FlakyWatchPages {
    std::shared_ptr<std::atomic<bool>> first_fails = std::make_shared<std::atomic<bool>>(true);
    void serve(InnertubeService& service, Reply failure) const
    {
        service.server.route("/youtubei/v1/next", [failing = first_fails, failure](const RecordedRequest& r) {
            bool continuation = r.body.find("\"continuation\":") != std::string::npos;
            if (continuation) return Reply::text(200, testing::recorded_reply("comments_page.json"));
            bool first = r.body.find(first_id) != std::string::npos;
            if ((first && *failing) || r.body.find(related_id) != std::string::npos) return failure;
            return Reply::text(200, testing::recorded_reply("watch_page.json"));
        });
    }
};

// The texts of the "Up next" rows the page shows.
std::size_t up_next_rows(const AmbroApp& app)
{
    return screens::testing::find_all(app,
                                      [](const kesto_ui::widget::Widget& w) {
                                          auto node = w.accessibility();
                                          return node && node->name && node->name->starts_with("Open video: ");
                                      })
        .size();
}

TEST(WatchFailures, AFailedPageSaysSoAsksOncePerNeedAndAsksAgain)
{
    InnertubeService service;
    FlakyWatchPages pages;
    pages.serve(service, Reply::text(400, R"({"error":{"code":400,"message":"Precondition check failed."}})"));
    Harness harness;
    AmbroApp app = testing::app_over_service(harness, service);
    harness.sync(app);
    testing::search_for(harness, app, "borrow");
    ASSERT_TRUE(settle(app, [&] { return !app.model().fetch_status.search_loading; }));
    ASSERT_NE(app.model().fetched.video_by_id(first_id), nullptr) << "listed by the search";

    harness.carry_out(app, intent::OpenVideo{std::string(first_id)});
    ASSERT_TRUE(settle(app, [&] { return app.model().fetch_status.video_loads.failure(first_id) != nullptr; }));
    auto texts = testing::window_texts(harness, app, "watch_failed");
    EXPECT_TRUE(shows(texts, "Learning Rust in one hour")) << "what the results told of the video stays";
    EXPECT_TRUE(shows(texts, "Details unavailable"));
    EXPECT_TRUE(shows(texts, "The service answered with an error."));
    EXPECT_FALSE(shows_part(texts, "ownership")) << "the result's snippet is no description";
    EXPECT_FALSE(shows(texts, "0 Comments"));
    EXPECT_FALSE(shows(texts, "0")) << "no like count of 0";
    EXPECT_TRUE(shows(texts, "Like"));
    EXPECT_EQ(up_next_rows(app), 0u) << "the other results are not this video's related videos";
    const auto* retry = screens::testing::find_by_id(app, "watch_retry");
    ASSERT_NE(retry, nullptr);
    EXPECT_LT(retry->bounds().width(), 200) << "a button, not a bar";
    EXPECT_EQ(service.calls("next", first_id).size(), 1u) << "details, related videos and comments share one ask";

    // Away and back: the page asks again.
    harness.carry_out(app, intent::Navigate{route::Home{}});
    harness.sync(app);
    harness.carry_out(app, intent::GoBack{});
    harness.sync(app);
    ASSERT_TRUE(app.model().fetch_status.video_loads.is_loading(first_id)) << "a visit to the failed page asks again";
    ASSERT_TRUE(settle(app, [&] { return app.model().fetch_status.video_loads.failure(first_id) != nullptr; }));
    EXPECT_EQ(service.calls("next", first_id).size(), 2u);

    // The service answers again: "Try again" shows the page.
    *pages.first_fails = false;
    harness.carry_out(app, intent::TryAgain{});
    ASSERT_TRUE(settle(app, [&] {
        const Video* video = app.model().fetched.video_by_id(first_id);
        return !app.model().fetch_status.video_loads.is_loading(first_id) && video && !video->comments.empty();
    }));
    texts = testing::window_texts(harness, app, "watch_after_try_again");
    EXPECT_FALSE(shows(texts, "Details unavailable"));
    EXPECT_TRUE(shows(texts, "312 Comments"));
    EXPECT_TRUE(shows(texts, "Lifetimes without tears")) << "up next";
    EXPECT_EQ(up_next_rows(app), 1u);

    // The related video's page fails: it offers nothing of the page before it.
    harness.carry_out(app, intent::OpenVideo{std::string(related_id)});
    ASSERT_TRUE(settle(app, [&] { return app.model().fetch_status.video_loads.failure(related_id) != nullptr; }));
    texts = testing::window_texts(harness, app, "watch_related_failed");
    EXPECT_TRUE(shows(texts, "Lifetimes without tears"));
    EXPECT_TRUE(shows(texts, "Details unavailable"));
    EXPECT_EQ(up_next_rows(app), 0u) << "no leftovers of the page before as up next";
    EXPECT_EQ(service.calls("next", related_id).size(), 1u);
}

} // namespace
} // namespace ambro::app
