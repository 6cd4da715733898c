/*
 * Checks the built-in sample library and the backend that serves it offline. sample_catalogue
 * builds the model, and the backend answers feed requests from such a model through the same calls
 * a caller would use for other backends. Expected results are written as positions in video_order
 * and turned into ids by by_index, while feed_ids unwraps an answer into ids. The first test ties
 * video_order to the catalogue, and the later expectations rest on that.
 */
#include "library/model_backend.hpp"
#include "library/sample.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ambro {
namespace {

using ::testing::ElementsAreArray;

// The order is part of the check, and the numbers given to by_index are positions in this list;
// moving a line changes the meaning of the expectations below.
const std::vector<std::string> video_order = {
    "vid_async_compositor",
    "vid_black_holes",
    "vid_donut",
    "vid_privacy",
    "vid_synth",
    "vid_lofi",
    "vid_gpu",
    "vid_solar",
    "vid_fuse",
    "vid_color",
    "vid_amp",
    "vid_compose",
};

std::vector<std::string> by_index(std::initializer_list<int> indexes)
{
    std::vector<std::string> out;
    for (int index : indexes) out.push_back(video_order[static_cast<std::size_t>(index)]);
    return out;
}

std::vector<std::string> ids(const std::vector<Video>& videos)
{
    std::vector<std::string> out;
    for (const Video& video : videos) out.push_back(video.id);
    return out;
}

// A failure becomes a one-element list with its message, so a failed comparison prints the reason.
// Use it just for answers that hold a list of videos: std::get throws on another kind of feed.
std::vector<std::string> feed_ids(const std::expected<api::Feed, api::BackendError>& result)
{
    if (!result) return {"error: " + result.error().text()};
    return ids(std::get<api::feed::Videos>(*result).videos);
}

TEST(SampleCatalogueTest, HoldsTheFixedLibrary)
{
    AmbroModel model = sample_catalogue();
    EXPECT_EQ(ids(model.fetched.videos), video_order);
    ASSERT_EQ(model.fetched.channels.size(), 6u);
    EXPECT_EQ(model.fetched.channels[2].name, "Farlight");
    EXPECT_EQ(model.fetched.channels[2].subscribers, 22300000u);
    EXPECT_FALSE(model.fetched.channels[4].verified);

    std::size_t comments = 0;
    for (const Video& video : model.fetched.videos) {
        comments += video.comments.size();
        EXPECT_EQ(video.seed, video.id);
        // The thumbnail flag and the replacement title must come together: a sample video has both
        // or neither.
        EXPECT_EQ(video.dearrow_thumb, video.dearrow_title.has_value()) << video.id;
        EXPECT_FALSE(video.description.empty());
        const Channel* channel = model.fetched.channel_by_id(video.channel_id);
        ASSERT_NE(channel, nullptr);
        // The channel name is stored twice, in the video and in its channel, and the two copies
        // have to agree.
        EXPECT_EQ(video.channel_name, channel->name);
    }
    EXPECT_EQ(comments, 21u);
    const Video& first = model.fetched.videos[0];
    ASSERT_EQ(first.sponsor.size(), 4u);
    EXPECT_EQ(first.sponsor[1], (Segment{SponsorCategory::Sponsor, 1440, 1570, 1893}));
    EXPECT_EQ(first.comments[0].author, "Byte Cellar");
    EXPECT_TRUE(first.comments[0].pinned && first.comments[0].hearted);
    EXPECT_EQ(first.comments[0].replies, 41u);
    EXPECT_TRUE(model.fetched.videos[5].sponsor.empty());

    EXPECT_THAT(model.library.subscriptions, ElementsAreArray({"ch_bytecellar", "ch_farlight", "ch_meshwork"}));
    EXPECT_THAT(model.history.video_ids, ElementsAreArray({"vid_black_holes", "vid_donut"}));
    EXPECT_EQ(model.fetched.dislikes.size(), 5u);
    EXPECT_EQ(model.fetched.dislike_count("vid_gpu"), 410u);
    EXPECT_EQ(model.fetch_status.status.text, "offline — sample data");
    EXPECT_EQ(model.library.settings, default_settings());
    EXPECT_NE(model.fetched.video_by_id(demo_video_id), nullptr);
}

TEST(SampleCatalogueTest, EveryCallGivesAnEqualIndependentModel)
{
    // Changes one copy before asking for the next, so state shared between calls would show up in
    // second.
    AmbroModel first = sample_catalogue();
    first.fetched.videos[0].title = "changed";
    first.screen.push_notice("hello");
    AmbroModel second = sample_catalogue();
    EXPECT_NE(first, second);
    EXPECT_EQ(second, sample_catalogue());
    EXPECT_EQ(second.fetched.videos[0].title, "This ONE Change Made My Desktop 10x Faster?!");
}

TEST(SampleCatalogueTest, BackendAnswersFromTheCatalogue)
{
    auto backend = boxed_sample_backend();
    EXPECT_EQ(backend->name(), "offline sample");
    EXPECT_EQ(feed_ids(backend->trending()), by_index({5, 7, 1, 9, 2, 4, 3, 10, 0, 11, 6, 8}));
    // "vid_gpu" is position 6 and is left out of its own list. Positions 0 and 8 come first, and
    // the other nine follow in catalogue order.
    EXPECT_EQ(feed_ids(backend->related("vid_gpu")), by_index({0, 8, 1, 2, 3, 4, 5, 7, 9, 10, 11}));
    EXPECT_EQ(feed_ids(backend->search("music")), by_index({4, 5, 10}));
    EXPECT_EQ(feed_ids(backend->popular_search("music")), by_index({4, 5, 10}));
    EXPECT_EQ(feed_ids(backend->search("")).size(), 12u);

    auto timbre = backend->channel("ch_timbre");
    ASSERT_TRUE(timbre.has_value());
    const auto& page = std::get<api::feed::Channel>(*timbre);
    EXPECT_EQ(page.channel.name, "Timbre Notes");
    EXPECT_EQ(ids(page.uploads), by_index({4, 10}));
    EXPECT_EQ(ids(std::get<api::feed::Channel>(*backend->channel("ch_lullwave")).uploads), by_index({5}));

    auto video = backend->video("vid_solar");
    ASSERT_TRUE(video.has_value());
    EXPECT_EQ(std::get<api::feed::Video>(*video).video.views, 9100000u);

    EXPECT_EQ(backend->video("vid_nope").error().text(), "no sample video vid_nope");
    EXPECT_EQ(backend->channel("ch_nope").error().text(), "no sample channel ch_nope");
    // Playlists and playback sources are refused with an error, whereas comments succeed with an
    // empty list, so a caller must not take the empty list for a failure.
    EXPECT_EQ(backend->playlist("p").error().text(), "this backend cannot resolve playlists");
    EXPECT_EQ(backend->resolve_stream("vid_donut").error().text(), "this backend cannot resolve a playback source");
    EXPECT_TRUE(backend->comments("vid_donut").value().empty());

    std::vector<std::string> subscribed = {"ch_timbre", "ch_nope", "ch_lullwave"};
    // The uploads are merged in catalogue order, not channel by channel: "ch_timbre" has 4 and 10,
    // "ch_lullwave" has 5, and the result is 4, 5, 10. The unknown channel adds nothing and does
    // not fail the request.
    EXPECT_EQ(feed_ids(backend->subscription_feed(subscribed)), by_index({4, 5, 10}));
    EXPECT_EQ(feed_ids(backend->feed(api::feed_query::Trending{})), feed_ids(backend->trending()));
}

TEST(SampleCatalogueTest, BackendLeavesItsModelUnchanged)
{
    ModelBackend backend(sample_catalogue());
    (void)backend.trending();
    (void)backend.related("vid_gpu");
    (void)backend.subscription_feed(backend.model().library.subscriptions);
    // A fresh catalogue serves as the reference, which works because separate calls give equal
    // models.
    EXPECT_EQ(backend.model(), sample_catalogue());
}

} // namespace
} // namespace ambro
