// Pages built from the service's replies as the real fetch worker and InnerTube client read them:
// yt-dlp missing, every origin on one loopback server that answers with replies of the real shapes.
#include "app_harness.hpp"

#include "screens/tests/screen_frame.hpp"

#include <kesto_ui/shot_frame.hpp>
#include <kesto_ui/theme.hpp>
#include <loopback/server.hpp>
#include <test_support/files.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

namespace ambro::app {
namespace {

using namespace std::chrono_literals;
using loopback::RecordedRequest;
using loopback::Reply;

std::string fixture(std::string_view name)
{
    return test_support::read_file(std::filesystem::path(AMBRO_SOURCE_DIR) / "skelda/tests/fixtures" / name);
}

std::string comment_thread(const std::string& id, const std::string& text)
{
    return R"({"commentThreadRenderer":{"comment":{"commentRenderer":{"authorText":{"simpleText":"@)" + id +
           R"("},"contentText":{"runs":[{"text":")" + text + R"("}]},"publishedTimeText":{"runs":[{"text":"3 hours ago"}]},"commentId":")" +
           id + R"(","authorIsChannelOwner":false,"voteCount":{"simpleText":"12"},"actionButtons":{"commentActionButtonsRenderer":{}}}}}})";
}

constexpr std::string_view note_text = "Some comments may be held for review.";

// Two comments with the service's note between them.
std::string comments_with_a_note()
{
    return R"({"responseContext":{},"onResponseReceivedEndpoints":[{"reloadContinuationItemsCommand":{"targetId":"comments-section","continuationItems":[
        {"commentsHeaderRenderer":{"countText":{"runs":[{"text":"2"},{"text":" Comments"}]}}},)" +
           comment_thread("ann", "First comment") + R"(,{"messageRenderer":{"text":{"runs":[{"text":")" +
           std::string(note_text) + R"("}]},"trackingParams":"CAwQ"}},)" + comment_thread("bo", "Second comment") + "]}}]}";
}

constexpr std::string_view topic_channel_id = "UCOpNcN46UbXVtpKMrmU4Abg";

class LiveReplies : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.ok()) << server.error();
        server.route("/sw.js", Reply::text(200, R"(var x={"INNERTUBE_CONTEXT_CLIENT_VERSION":"2.20250101.01.00"};)"));
        server.route("/youtubei/v1/next", [](const RecordedRequest& r) {
            bool continuation = r.body.find("\"continuation\":") != std::string::npos;
            return Reply::text(200, continuation ? comments_with_a_note() : fixture("watch_page.json"));
        });
        server.route("/youtubei/v1/browse", [](const RecordedRequest& r) {
            if (r.body.find(std::string(topic_channel_id)) != std::string::npos)
                return Reply::text(200, fixture("topic_channel_page.json"));
            if (r.body.find("FEtrending") != std::string::npos) return Reply::text(200, fixture("trending_reply.json"));
            return Reply::text(404, "{}");
        });
        AppSetup setup = harness.setup();
        testing::point_services_at(setup.endpoints, server.origin());
        setup.spawn_fetch = [dir = harness.dir.path()](const AppSetup& own) {
            return api::spawn_fetch_worker(api::default_fetch_services(own.endpoints, (dir / "no-yt-dlp").string()));
        };
        app.emplace(with_live_services(build_app_state(std::move(setup))));
        app->start_services();
    }

    // The texts of the window, laid out afresh, once `done` holds for them; the last texts when the
    // generous bound passes first.
    std::vector<std::string> texts_once(const std::function<bool(const std::vector<std::string>&)>& done)
    {
        std::vector<std::string> texts;
        auto deadline = std::chrono::steady_clock::now() + 60s;
        do {
            harness.sync(*app);
            (void)app->take_structure_dirty();
            kesto_ui::launch::ShotFrame frame(1280, 800, kesto_ui::Theme::dark());
            EXPECT_TRUE(frame.layout(*app).has_value());
            texts = screens::testing::texts_of(*app);
            if (done(texts)) break;
            std::this_thread::sleep_for(10ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return texts;
    }

    testing::Harness harness;
    loopback::Server server;
    std::optional<AmbroApp> app;
};

bool has(const std::vector<std::string>& texts, std::string_view text) { return std::ranges::find(texts, text) != texts.end(); }

// The service's note between the comments is shown where it came, among them.
TEST_F(LiveReplies, ANoteAmongTheCommentsIsShownInItsPlace)
{
    if (!app->model().settings.show_comments) harness.carry_out(*app, intent::ToggleSetting{SettingFlag::ShowComments});
    harness.sync(*app);
    app->navigate_to("vid00000001");
    auto texts = texts_once([](const auto& t) { return has(t, "Second comment"); });
    auto at = [&](std::string_view text) { return std::ranges::find(texts, text) - texts.begin(); };
    ASSERT_TRUE(has(texts, "First comment") && has(texts, note_text) && has(texts, "Second comment"))
        << "the watch page never showed the comments and the note";
    EXPECT_LT(at("First comment"), at(note_text));
    EXPECT_LT(at(note_text), at("Second comment"));
}

// The service's own topic channels hold their name in the page header's words alone.
TEST_F(LiveReplies, ATopicChannelIsNamedAsItsHeaderSays)
{
    harness.carry_out(*app, intent::OpenChannel{std::string(topic_channel_id)});
    auto texts = texts_once([](const auto& t) { return has(t, "Speedrun highlights"); });
    ASSERT_TRUE(has(texts, "Speedrun highlights")) << "the channel page never listed its upload";
    EXPECT_TRUE(has(texts, "Gaming")) << "the channel page has no name";
    const Channel* channel = app->model().channel_by_id(std::string(topic_channel_id));
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->name, "Gaming");
}

} // namespace
} // namespace ambro::app
