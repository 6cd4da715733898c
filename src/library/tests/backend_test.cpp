/*
 * Checks what the backend base class does for its subclasses, together with the free functions for
 * interleaving and debug text. A scripted subclass supplies canned answers and logs each
 * operation, so a test can compare both the feed that comes back and the calls that produced it.
 * The subscription feed, the defaults and the query dispatch are not overridden there, so those
 * tests run the base class's own code.
 */
#include "library/backend.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

namespace ambro::api {
namespace {

using ::testing::ElementsAre;

ambro::Video video(std::string id)
{
    ambro::Video v;
    v.id = std::move(id);
    return v;
}

std::vector<ambro::Video> videos(std::initializer_list<const char*> ids)
{
    std::vector<ambro::Video> out;
    for (const char* id : ids) out.push_back(video(id));
    return out;
}

std::vector<std::string> ids(const std::vector<ambro::Video>& list)
{
    std::vector<std::string> out;
    for (const auto& v : list) out.push_back(v.id);
    return out;
}

// Answers `channel` from a script and records which operations ran.
class ScriptedBackend final : public Backend {
public:
    // The transparent comparison lets `channel` look up a string_view without building a string.
    std::map<std::string, std::expected<Feed, BackendError>, std::less<>> channels;
    std::vector<std::string> calls;

    std::string_view name() const override { return "scripted"; }
    std::expected<Feed, BackendError> search(std::string_view query) override
    {
        calls.push_back("search " + std::string(query));
        return feed::Videos{videos({"s"})};
    }
    std::expected<Feed, BackendError> video(std::string_view id) override
    {
        calls.push_back("video " + std::string(id));
        // Inside the class the member `video` hides the helper of that name, hence the full
        // qualification.
        return feed::Video{::ambro::api::video(std::string(id))};
    }
    std::expected<Feed, BackendError> channel(std::string_view id) override
    {
        calls.push_back("channel " + std::string(id));
        auto found = channels.find(id);
        // A test scripts a failing channel simply by leaving its id out of the map.
        if (found == channels.end()) return std::unexpected(BackendError{"no such channel"});
        return found->second;
    }
    std::expected<Feed, BackendError> related(std::string_view id) override
    {
        calls.push_back("related " + std::string(id));
        return feed::Videos{};
    }
    std::expected<Feed, BackendError> trending() override
    {
        calls.push_back("trending");
        return feed::Videos{};
    }
};

TEST(BackendTest, InterleaveTakesOneFromEachListInTurn)
{
    // Round one takes a1, b1 and c1; the second list is then spent, so round two takes a2 and c2,
    // and round three a3.
    EXPECT_THAT(ids(interleave({videos({"a1", "a2", "a3"}), videos({"b1"}), videos({"c1", "c2"})})),
                ElementsAre("a1", "b1", "c1", "a2", "c2", "a3"));
    EXPECT_THAT(ids(interleave({videos({"x", "y"})})), ElementsAre("x", "y"));
    // An empty list is passed over, and the same id from two lists is kept twice.
    EXPECT_THAT(ids(interleave({videos({"d"}), videos({}), videos({"d"})})), ElementsAre("d", "d"));
    EXPECT_TRUE(interleave({}).empty());
}

TEST(BackendTest, SubscriptionFeedInterleavesUploadsAndSkipsFailures)
{
    ScriptedBackend backend;
    backend.channels.emplace("a", feed::Channel{{}, videos({"a1", "a2"})});
    backend.channels.emplace("empty", feed::Channel{{}, {}});
    // A successful answer of the wrong kind: its video o1 must not reach the feed.
    backend.channels.emplace("odd", feed::Videos{videos({"o1"})});
    backend.channels.emplace("b", feed::Channel{{}, videos({"b1"})});

    std::vector<std::string> subscribed = {"a", "missing", "empty", "odd", "b"};
    // Only "a" and "b" contribute, so their uploads alternate as a1, b1, then a2.
    auto result = backend.subscription_feed(subscribed);
    ASSERT_TRUE(result.has_value());
    EXPECT_THAT(ids(std::get<feed::Videos>(*result).videos), ElementsAre("a1", "b1", "a2"));

    // Having no subscriptions is a success with no videos, whereas subscriptions that yield no
    // uploads at all are an error, as the last check shows.
    auto none = backend.subscription_feed({});
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(std::get<feed::Videos>(*none).videos.empty());

    std::vector<std::string> failing = {"missing", "empty"};
    EXPECT_EQ(backend.subscription_feed(failing), std::unexpected(BackendError{"no uploads across subscriptions"}));
}

TEST(BackendTest, DefaultsAndFeedDispatch)
{
    ScriptedBackend backend;
    EXPECT_EQ(backend.playlist("p").error().text(), "this backend cannot resolve playlists");
    EXPECT_EQ(backend.resolve_stream("v").error().text(), "this backend cannot resolve a playback source");
    EXPECT_TRUE(backend.comments("v").value().empty());
    // The scripted search gives the same video for any query, so this compares results and not the
    // query passed on.
    EXPECT_EQ(backend.popular_search("seed"), backend.search("seed"));

    // Drops the searches logged above, leaving only the dispatched calls to compare.
    backend.calls.clear();
    (void)backend.feed(feed_query::Trending{});
    (void)backend.feed(feed_query::Related{"r"});
    (void)backend.feed(feed_query::Search{"q"});
    (void)backend.feed(feed_query::Video{"v"});
    (void)backend.feed(feed_query::Channel{"c"});
    (void)backend.feed(feed_query::SubscriptionFeed{{"c2"}});
    // The subscription query shows up as a channel call for its single id; c2 is unscripted and
    // fails, but only the log matters here.
    EXPECT_THAT(backend.calls, ElementsAre("trending", "related r", "search q", "video v", "channel c", "channel c2"));
}

TEST(BackendTest, FeedQueryDebugText)
{
    EXPECT_EQ(debug_text(feed_query::Search{"lo \"fi\""}), R"(Search("lo \"fi\""))");
    EXPECT_EQ(debug_text(feed_query::Trending{}), "Trending");
    EXPECT_EQ(debug_text(feed_query::SubscriptionFeed{{"a", "b"}}), R"(SubscriptionFeed(["a", "b"]))");
    EXPECT_EQ(debug_text(feed_query::SubscriptionFeed{}), "SubscriptionFeed([])");
    EXPECT_EQ(BackendError::with_context("search", "boom").text(), "search: boom");
}

} // namespace
} // namespace ambro::api
