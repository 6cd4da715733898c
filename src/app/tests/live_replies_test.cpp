// Pages built from the service's replies as the real fetch worker and InnerTube client read them:
// yt-dlp missing, every origin on one loopback server that answers with replies of the real shapes.
#include "innertube_service.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace ambro::app {
namespace {

using loopback::RecordedRequest;
using loopback::Reply;
using testing::recorded_reply;
using testing::settle;
using testing::shows;

std::string comment_thread(const std::string& id, const std::string& text)
{
    return R"({"commentThreadRenderer":{"comment":{"commentRenderer":{"authorText":{"simpleText":"@)" + id +
           R"("},"contentText":{"runs":[{"text":")" + text +
           R"("}]},"publishedTimeText":{"runs":[{"text":"3 hours ago"}]},"commentId":")" + id +
           R"(","authorIsChannelOwner":false,"voteCount":{"simpleText":"12"},"actionButtons":{"commentActionButtonsRenderer":{}}}}}})";
}

constexpr std::string_view note_text = "Some comments may be held for review.";

// Two comments with the service's note between them.
std::string comments_with_a_note()
{
    return R"({"responseContext":{},"onResponseReceivedEndpoints":[{"reloadContinuationItemsCommand":{"targetId":"comments-section","continuationItems":[
        {"commentsHeaderRenderer":{"countText":{"runs":[{"text":"2"},{"text":" Comments"}]}}},)" +
           comment_thread("ann", "First comment") + R"(,{"messageRenderer":{"text":{"runs":[{"text":")" +
           std::string(note_text) + R"("}]},"trackingParams":"CAwQ"}},)" + comment_thread("bo", "Second comment") +
           "]}}]}";
}

constexpr std::string_view topic_channel_id = "UCOpNcN46UbXVtpKMrmU4Abg";

class LiveReplies : public ::testing::Test {
protected:
    void SetUp() override
    {
        service.server.route("/youtubei/v1/next", [](const RecordedRequest& r) {
            bool continuation = r.body.find("\"continuation\":") != std::string::npos;
            return Reply::text(200, continuation ? comments_with_a_note() : recorded_reply("watch_page.json"));
        });
        service.server.route("/youtubei/v1/browse", [](const RecordedRequest& r) {
            if (r.body.find(std::string(topic_channel_id)) != std::string::npos)
                return Reply::text(200, recorded_reply("topic_channel_page.json"));
            if (r.body.find("FEtrending") != std::string::npos)
                return Reply::text(200, recorded_reply("trending_reply.json"));
            return Reply::text(404, "{}");
        });
        app.emplace(testing::app_over_service(harness, service));
    }

    // The texts of the window once `done` holds for them; the last texts when the generous bound
    // passes first.
    std::vector<std::string> texts_once(const std::function<bool(const std::vector<std::string>&)>& done)
    {
        std::vector<std::string> texts;
        (void)settle(*app, [&] { return done(texts = testing::window_texts(harness, *app)); });
        return texts;
    }

    testing::InnertubeService service;
    testing::Harness harness;
    std::optional<AmbroApp> app;
};

// The service's note between the comments is shown where it came, among them.
TEST_F(LiveReplies, ANoteAmongTheCommentsIsShownInItsPlace)
{
    if (!app->model().library.settings.show_comments)
        harness.carry_out(*app, intent::ToggleSetting{SettingFlag::ShowComments});
    harness.sync(*app);
    app->playback().open_video("vid00000001");
    auto texts = texts_once([](const auto& t) { return shows(t, "Second comment"); });
    auto at = [&](std::string_view text) { return std::ranges::find(texts, text) - texts.begin(); };
    ASSERT_TRUE(shows(texts, "First comment") && shows(texts, note_text) && shows(texts, "Second comment"))
        << "the watch page never showed the comments and the note";
    EXPECT_LT(at("First comment"), at(note_text));
    EXPECT_LT(at(note_text), at("Second comment"));
}

// The service's own topic channels hold their name in the page header's words alone.
TEST_F(LiveReplies, ATopicChannelIsNamedAsItsHeaderSays)
{
    harness.carry_out(*app, intent::OpenChannel{std::string(topic_channel_id)});
    auto texts = texts_once([](const auto& t) { return shows(t, "Speedrun highlights"); });
    ASSERT_TRUE(shows(texts, "Speedrun highlights")) << "the channel page never listed its upload";
    EXPECT_TRUE(shows(texts, "Gaming")) << "the channel page has no name";
    const Channel* channel = app->model().fetched.channel_by_id(std::string(topic_channel_id));
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->name, "Gaming");
}

} // namespace
} // namespace ambro::app
