// Asking the service about the held items: a few at a time, unknown ones first, each once, and a
// pause once the service seems out of reach; through the application with thousands of channels.
#include "app/library_refresh.hpp"

#include "app_harness.hpp"
#include "screens/tests/screen_frame.hpp"

#include "actions/action_contracts.hpp"
#include "library/app_id.hpp"
#include "stores/library_cache.hpp"
#include "stores/library_document.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

namespace ambro::app {
namespace {

using ::testing::ElementsAre;
using Kind = HeldItem::Kind;

// Kind is part of an item: pending is asked per kind, and an answer names both kind and id.
HeldItem video(std::string id) { return {Kind::Video, std::move(id)}; }
HeldItem channel(std::string id) { return {Kind::Channel, std::move(id)}; }

std::vector<std::string> ids(const std::vector<HeldItem>& items)
{
    std::vector<std::string> out;
    for (const HeldItem& item : items) out.push_back(item.id);
    return out;
}

TEST(LibraryRefresh, AsksAFewAtATimeUnknownFirstEachOnce)
{
    // The expectations below count on two items out at once; another window size would change what
    // every call to next hands out.
    static_assert(LibraryRefresh::window == 2);
    LibraryRefresh refresh;
    refresh.offer({video("u1")}, {video("k1"), channel("c1")});
    // The second offer overlaps the first. The waiting order is now u2, u1, k1, c1: the repeated
    // u1 and k1 are not queued twice, and c1 keeps its place although this offer leaves it out.
    refresh.offer({channel("u2"), video("u1")}, {video("k1")});
    EXPECT_THAT(ids(refresh.next()), ElementsAre("u2", "u1"));
    EXPECT_TRUE(refresh.next().empty()) << "the window is full";
    // An answer for an item that is still waiting is turned down and frees no slot, so k1 can
    // still be handed out below.
    EXPECT_FALSE(refresh.answered(video("k1"), true)) << "not out";
    EXPECT_TRUE(refresh.answered(video("u1"), true));
    // One answer frees one slot, so a single item comes out while u2 is still unanswered.
    EXPECT_THAT(ids(refresh.next()), ElementsAre("k1"));
    EXPECT_TRUE(refresh.answered(channel("u2"), true));
    EXPECT_TRUE(refresh.answered(video("k1"), true));
    // With nothing out, c1 still waiting is enough to make channels pending; both videos have been
    // answered.
    EXPECT_TRUE(refresh.pending(Kind::Channel));
    EXPECT_FALSE(refresh.pending(Kind::Video));
    EXPECT_THAT(ids(refresh.next()), ElementsAre("c1"));
    // A failure also counts as an answer: it takes the item out and ends its pending state, and
    // the later offer does not bring c1 back.
    EXPECT_TRUE(refresh.answered(channel("c1"), false));
    EXPECT_FALSE(refresh.pending(Kind::Channel));
    refresh.offer({video("u1")}, {channel("c1")});
    EXPECT_TRUE(refresh.next().empty()) << "each item once per run";
}

TEST(LibraryRefresh, PausesAfterFailuresInARowUntilTheServiceAnswers)
{
    LibraryRefresh refresh;
    std::vector<HeldItem> many;
    for (int i = 0; i < 10; ++i) many.push_back(channel(fmt::format("c{}", i)));
    refresh.offer(many, {});
    std::size_t asked = 0;
    // The count rises in the inner loop, once per failed item. Two rounds of two, c0 and c1 then
    // c2 and c3, reach the limit of four, which the c4 expected after resume confirms.
    for (std::size_t failures = 0; failures < LibraryRefresh::give_up_after;) {
        for (const HeldItem& item : refresh.next()) {
            ++asked;
            refresh.answered(item, false);
            ++failures;
        }
    }
    EXPECT_EQ(asked, LibraryRefresh::give_up_after);
    EXPECT_TRUE(refresh.next().empty());
    EXPECT_FALSE(refresh.pending(Kind::Channel)) << "what is left is no longer loading";
    // The six never asked, c4 to c9, are handed over so that a caller can stop showing them as
    // loading.
    EXPECT_EQ(refresh.take_abandoned().size(), 10 - LibraryRefresh::give_up_after);
    EXPECT_TRUE(refresh.take_abandoned().empty()) << "handed out once";
    // An item offered during the pause is abandoned at once instead of waiting unseen.
    refresh.offer({video("late")}, {});
    EXPECT_THAT(ids(refresh.take_abandoned()), ElementsAre("late"));
    refresh.resume();
    // Being abandoned does not drop an item: resume puts the rest back in line from c4. The late
    // video waits behind them, which is why videos are pending again.
    EXPECT_THAT(ids(refresh.next()), ElementsAre("c4", "c5"));
    EXPECT_TRUE(refresh.pending(Kind::Video));
}

// A start with a cache: what it does not hold is asked for, and what it holds only once its record
// is a week old (or was never timed); the answers' times are kept for the next start.
TEST(LibraryRefresh, AVideoTheCacheKnowsIsAskedAgainOnlyOnceItsRecordIsAWeekOld)
{
    testing::Harness harness;
    constexpr std::uint64_t day_ms = 24 * 60 * 60 * 1000;
    struct Held {
        std::string id;
        bool cached;
        std::optional<std::uint64_t> timed; // none: never timed
        bool asked;
    };
    // The ages lie on both sides of seven days: six days is left alone and eight is asked again.
    // The two without a time differ in that one has a cached record and the other has none.
    const Held held[] = {
        {"unknown0001", false, std::nullopt, true},
        {"fresh000001", true, harness.clock - day_ms, false},
        {"sixdays0001", true, harness.clock - 6 * day_ms, false},
        {"stale000001", true, harness.clock - 8 * day_ms, true},
        {"untimed0001", true, std::nullopt, true},
    };
    kesto_actions::ActionRegistry registry;
    // The contracts must be registered before the registry is moved into the host, which
    // dispatches the actions below.
    register_action_contracts(registry);
    kesto_actions::ActionHost host(std::move(registry));
    LibraryCache cache;
    for (const Held& item : held) {
        // Queueing through the action makes the video a held item in the document, whether or not
        // the cache knows it.
        action::AddToQueue queue{item.id};
        ASSERT_TRUE(
            host.dispatch_with_context(harness.document, action_label(app_id, own_actor, queue), encode_action(queue)));
        if (!item.cached) continue;
        cache.videos.push_back(testing::sample_video(item.id));
        if (item.timed) cache.fetched_ms.emplace(item.id, *item.timed);
    }
    const auto path = library_cache_path_in(harness.dir / "cache");
    // The cache has to be on disk before the app is made, since the app starts from this file.
    ASSERT_TRUE(save_library_cache(path, cache));

    AmbroApp app = harness.live_app();
    std::vector<std::string> asked;
    // Three videos are due and two may be out at once, so one pass is not enough. An answer sent
    // in one round is applied in a later one, and the spare rounds would reveal a video asked for
    // twice.
    for (int round = 0; round < 10; ++round) {
        harness.sync(app);
        app.apply_worker_results();
        for (auto& request : harness.take_requests()) {
            auto* info = std::get_if<api::fetch_request::VideoInfo>(&request);
            if (!info) continue;
            asked.push_back(info->video_id);
            harness.send_event(api::fetch_event::VideoDetails{{}, testing::sample_video(info->video_id)});
        }
    }
    std::vector<std::string> expected;
    for (const Held& item : held)
        if (item.asked) expected.push_back(item.id);
    // Sorting leaves the order of asking out of the comparison, but a repeated request still shows
    // as an extra entry.
    std::ranges::sort(asked);
    std::ranges::sort(expected);
    EXPECT_EQ(asked, expected);

    // The flush writes the times to disk, so the load below reads what the next start would find.
    ASSERT_TRUE(app.fetch().flush_library_cache());
    LibraryCache saved = load_library_cache(path);
    for (const Held& item : held) {
        auto at = saved.fetched_ms.find(item.id);
        ASSERT_NE(at, saved.fetched_ms.end()) << item.id;
        // An asked video carries the time of its answer, including the two that had none; the
        // others keep their old time, so their week is not extended by a start.
        EXPECT_EQ(at->second, item.asked ? harness.clock : *item.timed) << item.id;
    }
}

TEST(LibraryRefresh, ThousandsOfChannelsAreAskedForAFewAtATime)
{
    testing::Harness harness;
    kesto_actions::ActionRegistry registry;
    register_action_contracts(registry);
    kesto_actions::ActionHost host(std::move(registry));
    constexpr std::size_t count = 2000;
    for (std::size_t i = 0; i < count; ++i) {
        // Zero padding gives ids of equal length, 24 characters with the UC prefix, so they sort
        // in the order of i.
        action::SetSubscription subscribe{fmt::format("UC{:022}", i), true};
        ASSERT_TRUE(host.dispatch_with_context(harness.document, action_label(app_id, own_actor, subscribe),
                                               encode_action(subscribe)));
    }
    AmbroApp app = with_live_services(harness.app());
    testing::ShotSurface surface(1280, 800);
    harness.carry_out(app, intent::Navigate{route::Subscriptions{}});
    harness.draw_frame(app, surface);
    app.start_services();
    harness.draw_frame(app, surface);
    // A new surface lays the whole window out, as the launcher does after a change of page. The
    // page holds a tile per channel, so the feed below them is read from the page, scrolled to or not.
    auto drawn = [&](std::string_view text) {
        testing::ShotSurface fresh(1280, 800);
        harness.draw_frame(app, fresh);
        const std::vector<std::string> texts = screens::testing::texts_of(app);
        return std::ranges::find(texts, text) != texts.end();
    };
    EXPECT_TRUE(drawn("Loading the latest uploads…"));
    EXPECT_FALSE(drawn("No subscriptions yet"));
    // The full count of 2000 is shown, shortened, before any channel has been answered.
    EXPECT_TRUE(drawn("2K channels"));

    // Taking the requests empties the harness's list, so each call returns just the channels asked
    // for since the last one; other kinds of request are dropped.
    auto channel_requests = [&] {
        std::vector<std::string> asked;
        for (auto& request : harness.take_requests())
            if (auto* channel = std::get_if<api::fetch_request::Channel>(&request))
                asked.push_back(channel->channel_id);
        return asked;
    };
    std::vector<std::string> out = channel_requests();
    ASSERT_EQ(out.size(), LibraryRefresh::window);
    // Each answer lets one more out, never more than the window.
    for (int round = 0; round < 5; ++round) {
        Channel answered;
        answered.id = out.front();
        answered.name = "Channel " + answered.id;
        Video uploaded = testing::sample_video("up" + std::to_string(round), answered.id);
        harness.send_event(api::fetch_event::ChannelPage{{uploaded}, answered, answered.id});
        // Here out mirrors the channels in flight: the answered one leaves the front and its
        // replacement joins the back, so it stays at two.
        out.erase(out.begin());
        harness.draw_frame(app, surface);
        std::vector<std::string> more = channel_requests();
        ASSERT_EQ(more.size(), 1u) << "round " << round;
        out.insert(out.end(), more.begin(), more.end());
    }
    EXPECT_TRUE(drawn("Title of up0"));
    EXPECT_TRUE(drawn("Channel " + fmt::format("UC{:022}", 0)));

    // The service stops answering: after a few failures the rest wait and say why.
    for (std::size_t failures = 0; failures < LibraryRefresh::give_up_after; ++failures) {
        // The first three failures each let another channel out. The fourth reaches the limit and
        // brings no replacement, which leaves one in flight.
        harness.send_event(api::fetch_event::ChannelFailed{out.front(), "The channel could not be loaded (down)."});
        out.erase(out.begin());
        harness.draw_frame(app, surface);
        auto more = channel_requests();
        out.insert(out.end(), more.begin(), more.end());
    }
    // The one still out is answered as usual; nothing more is asked.
    ASSERT_EQ(out.size(), 1u);
    // The page still counts as loading while that last request is unanswered, even though the
    // remaining channels have been given up.
    EXPECT_TRUE(app.model().fetch_status.subscriptions_loading);
    harness.send_event(api::fetch_event::ChannelFailed{out.front(), "The channel could not be loaded (down)."});
    harness.draw_frame(app, surface);
    harness.draw_frame(app, surface);
    EXPECT_TRUE(channel_requests().empty());
    EXPECT_FALSE(app.model().fetch_status.subscriptions_loading);
    // Five channels were answered with a page. The other 1995 are the five that failed and the
    // 1990 never asked, which get an error as well so that none is left loading.
    EXPECT_EQ(app.model().fetch_status.channel_errors.size(), count - 5);
    EXPECT_TRUE(drawn("Unavailable"));
    EXPECT_TRUE(drawn("Title of up0")) << "the uploads that came stay";

    // Once the service answers again the rest are asked for after all, a few at a time.
    harness.send_event(api::fetch_event::Status{"live (skelda)", true});
    harness.draw_frame(app, surface);
    harness.draw_frame(app, surface);
    // Recovery fills the window again with two requests and does not release all 1990 waiting
    // channels at once.
    EXPECT_EQ(channel_requests().size(), LibraryRefresh::window);
}

} // namespace
} // namespace ambro::app
