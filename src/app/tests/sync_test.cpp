#include "app_harness.hpp"

#include "app/device_import.hpp"
#include "stores/document_maps.hpp"
#include "stores/library_document.hpp"
#include "sync/desktop_subscriptions.hpp"
#include "sync/payload_records.hpp"

#include <automerge/document.hpp>
#include <automerge/transaction.hpp>
#include <kesto_runtime/log.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <limits>
#include <map>

namespace ambro::app {
namespace {

using testing::Harness;

TEST(AppSync, FirstSyncOffersSnapshotAndRequestsTrendingOnce)
{
    Harness harness;
    AmbroApp app = harness.live_app();
    harness.sync(app);
    auto commands = harness.take_sync_commands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<sync_command::Sync>(commands[0]));
    auto requests = harness.take_requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<api::fetch_request::Trending>(requests[0]));

    harness.sync(app);
    EXPECT_TRUE(harness.take_sync_commands().empty());
    EXPECT_TRUE(harness.take_requests().empty());
    EXPECT_EQ(harness.fetch_spawns, 1);

    Harness offline;
    AmbroApp built = offline.app();
    offline.sync(built);
    offline.sync(built);
    EXPECT_EQ(offline.fetch_spawns, 0);
}

TEST(AppSync, PulledSubscriptionsBecomeCanonicalLinksAndRemovalsUnsubscribe)
{
    Harness harness;
    AmbroModel model = empty_model();
    Channel alpha;
    alpha.id = "UCalpha";
    alpha.name = "Alpha";
    alpha.handle = "@alpha";
    model.fetched.channels.push_back(alpha);
    AmbroApp app = with_live_services(harness.app());
    app = std::move(app).with_model(model);
    harness.sync(app);

    // Subscribe to alpha by id through the document, as a click would.
    harness.carry_out(app, intent::ToggleSubscription{"UCalpha"});
    harness.sync(app);
    ASSERT_TRUE(is_subscribed(app.model().library, app.model().fetched, "UCalpha"));

    auto heads = harness.document.heads();
    harness.pull({{"https://m.youtube.com/@alpha", "https://example.com/@elsewhere"}, {}, std::nullopt, {}});
    harness.sync(app);
    EXPECT_EQ(harness.document.heads(), heads) << "nothing new to subscribe to";

    harness.pull({{"  https://www.youtube.com/@beta \n", "https://youtube.com/@beta"}, {}, std::nullopt, {}});
    harness.sync(app);
    EXPECT_EQ(std::ranges::count(app.model().library.subscriptions, "https://youtube.com/@beta"), 1);

    harness.pull({{}, {}, std::nullopt, {{"https://www.youtube.com/@beta", 1}, {"https://youtube.com/@alpha", 1}}});
    harness.sync(app);
    EXPECT_EQ(std::ranges::count(app.model().library.subscriptions, "https://youtube.com/@beta"), 0);
    EXPECT_FALSE(is_subscribed(app.model().library, app.model().fetched, "UCalpha"));
}

// A pull of 150 channels imports every one; the phone's id links meet the model's channels by
// id and handle whatever host form they use.
TEST(AppSync, PulledSubscriptionsAllArriveAndMatchByChannel)
{
    Harness harness;
    AmbroModel model = empty_model();
    Channel alpha;
    alpha.id = "UCaaaaaaaaaaaaaaaaaaaaaa";
    alpha.name = "Alpha";
    alpha.handle = "@Alpha";
    model.fetched.channels.push_back(alpha);
    AmbroApp app = with_live_services(harness.app());
    app = std::move(app).with_model(model);
    harness.sync(app);
    harness.carry_out(app, intent::ToggleSubscription{alpha.id});
    harness.sync(app);

    std::vector<std::string> links{"https://www.youtube.com/channel/UCaaaaaaaaaaaaaaaaaaaaaa",
                                   "https://m.youtube.com/@alpha/"};
    for (int i = 0; i < 150; ++i) links.push_back(fmt::format("https://www.youtube.com/channel/UC{:022}", i));
    harness.pull({links, {}, std::nullopt, {}});
    harness.sync(app);
    EXPECT_EQ(app.model().library.subscriptions.size(), 151u) << "alpha once, then all 150";
    EXPECT_EQ(app.model().library.subscriptions.back(), "https://youtube.com/channel/UC0000000000000000000149");

    // What the desktop offers: the channel's id link, its name, its handle's link as another form.
    SyncSnapshot offered = sync_snapshot_from_model(app.model(), ServiceEndpoints{});
    ASSERT_FALSE(offered.subscriptions.empty());
    EXPECT_EQ(offered.subscriptions.front(), "https://youtube.com/channel/UCaaaaaaaaaaaaaaaaaaaaaa");
    EXPECT_EQ(offered.channels.at(offered.subscriptions.front()),
              (SyncChannel{"Alpha", {"https://youtube.com/@Alpha"}}));

    // The phone removed alpha: the removal names it by id link and unsubscribes the id entry.
    harness.pull({{}, {}, std::nullopt, {{"https://www.youtube.com/channel/UCaaaaaaaaaaaaaaaaaaaaaa", 5}}});
    harness.sync(app);
    EXPECT_FALSE(is_subscribed(app.model().library, app.model().fetched, alpha.id));
}

// The document's subscription entries, subscribed or not.
std::vector<std::string> subscription_keys(const automerge::Document& document)
{
    auto root = child_map(document, automerge::ObjId::root(), library_root_key);
    auto map = root ? child_map(document, *root, "subscriptions") : std::nullopt;
    if (!map) return {};
    auto keys = document.keys(*map);
    return keys ? *keys : std::vector<std::string>{};
}

// A channel page's click stores the bare id, a pull the phone's link: whichever comes first, the
// other lands on the same document entry, also before any record of the channel was fetched.
TEST(AppSync, AClickAndAPullOfOneChannelShareOneEntry)
{
    const std::string id = "UCaaaaaaaaaaaaaaaaaaaaaa";
    const std::string phone_link = "https://www.youtube.com/channel/" + id;
    {
        SCOPED_TRACE("click, then pull");
        Harness harness;
        AmbroApp app = harness.live_app();
        harness.sync(app);
        harness.carry_out(app, intent::ToggleSubscription{id});
        harness.sync(app);
        harness.pull({{phone_link}, {}, std::nullopt, {}});
        harness.sync(app);
        EXPECT_TRUE(app.model().fetched.channels.empty());
        EXPECT_THAT(subscription_keys(harness.library_document()), ::testing::ElementsAre(id));
        EXPECT_TRUE(is_subscribed(app.model().library, app.model().fetched, id));
        harness.pull({{}, {}, std::nullopt, {{phone_link, 5}}});
        harness.sync(app);
        EXPECT_FALSE(is_subscribed(app.model().library, app.model().fetched, id))
            << "the phone's removal names the clicked entry";
    }
    {
        SCOPED_TRACE("pull, then click");
        Harness harness;
        AmbroApp app = harness.live_app();
        harness.sync(app);
        harness.pull({{phone_link}, {}, std::nullopt, {}});
        harness.sync(app);
        ASSERT_TRUE(is_subscribed(app.model().library, app.model().fetched, id));
        harness.carry_out(app, intent::ToggleSubscription{id});
        harness.sync(app);
        EXPECT_THAT(subscription_keys(harness.library_document()),
                    ::testing::ElementsAre("https://youtube.com/channel/" + id));
        EXPECT_FALSE(is_subscribed(app.model().library, app.model().fetched, id))
            << "the click unsubscribes the pulled entry";
    }
}

const std::string alpha_id = "UCaaaaaaaaaaaaaaaaaaaaaa";

// Running, its services started (on the second frame), and its model knowing the channel @Alpha.
AmbroApp app_knowing_alpha(Harness& harness)
{
    AmbroModel model = empty_model();
    model.fetched.channels.push_back(Channel{.id = alpha_id, .name = "Alpha", .handle = "@Alpha"});
    AmbroApp app = with_live_services(harness.app());
    app = std::move(app).with_model(model);
    harness.sync(app);
    harness.sync(app);
    return app;
}

// One snapshot, or two pulled in one frame, naming a known channel by its id's link and by its
// handle's link in another case: the second finds the channel the first took, and one entry ends.
TEST(AppSync, APulledChannelsIdAndHandleLinksEndAsOneEntry)
{
    const std::string& id = alpha_id;
    const std::vector<std::vector<std::string>> rounds[] = {
        {{"https://www.youtube.com/channel/" + id, "https://m.youtube.com/@alpha/", "https://youtube.com/@beta"}},
        {{"https://m.youtube.com/@alpha/"}, {"https://www.youtube.com/channel/" + id, "https://youtube.com/@beta"}},
    };
    for (const auto& snapshots : rounds) {
        SCOPED_TRACE(snapshots.size());
        Harness harness;
        AmbroApp app = app_knowing_alpha(harness);
        for (const auto& links : snapshots) harness.pull({links, {}, std::nullopt, {}});
        harness.sync(app);
        EXPECT_THAT(subscription_keys(harness.library_document()),
                    ::testing::UnorderedElementsAre(snapshots.front().front().contains("@alpha")
                                                        ? "https://youtube.com/@alpha/"
                                                        : "https://youtube.com/channel/" + id,
                                                    "https://youtube.com/@beta"));
        EXPECT_TRUE(is_subscribed(app.model().library, app.model().fetched, id));
    }
}

// Earlier versions could store one channel twice: the click's bare id and a pulled handle link.
// Unsubscribing, on a phone or by a click, removes both; a removal of another channel removes none.
TEST(AppSync, AnUnsubscribeRemovesEveryEntryNamingTheChannel)
{
    const std::string& id = alpha_id;
    for (const bool from_phone : {true, false}) {
        SCOPED_TRACE(from_phone ? "from the phone" : "by a click");
        Harness harness;
        AmbroApp app = app_knowing_alpha(harness);
        for (const std::string& entry :
             {id, std::string("https://youtube.com/@alpha"), std::string("https://youtube.com/@beta")})
            harness.carry_out(app, intent::ToggleSubscription{entry});
        harness.sync(app);
        ASSERT_EQ(app.model().library.subscriptions.size(), 3u);
        if (from_phone)
            harness.pull({{}, {}, std::nullopt, {{"https://www.youtube.com/channel/" + id, 5}}});
        else
            harness.carry_out(app, intent::ToggleSubscription{id});
        harness.sync(app);
        EXPECT_FALSE(is_subscribed(app.model().library, app.model().fetched, id));
        EXPECT_THAT(app.model().library.subscriptions, ::testing::ElementsAre("https://youtube.com/@beta"));
    }
}

// Under web hosts of its own, the desktop still offers its subscriptions in the form phones name
// channels by: the sync worker keys each, records it in the desktop's file and sends the phone the
// link it knows. Under the public hosts the offer is as it always was.
TEST(AppSync, OfferedLinksAreKeyedUnderAnyConfiguredWebHost)
{
    const std::string id = "UCaaaaaaaaaaaaaaaaaaaaaa";
    ServiceEndpoints own;
    own.web_host = "video.example";
    own.web_host_www = "www.video.example";
    own.web_host_mobile = "m.video.example";
    AmbroModel model = empty_model();
    model.library.subscriptions = {id, "https://www.video.example/@Beta", "https://video.example/c/Gamma"};
    for (const ServiceEndpoints& endpoints : {own, ServiceEndpoints{}}) {
        SCOPED_TRACE(endpoints.web_host);
        SyncSnapshot offered = sync_snapshot_from_model(model, endpoints);
        EXPECT_EQ(offered.subscriptions.front(), "https://youtube.com/channel/" + id);
        sync::DesktopSubscriptions record;
        sync::observe_desktop_links(record, offered.subscriptions, 10, offered.scope);
        if (endpoints == own) {
            EXPECT_THAT(offered.subscriptions,
                        ::testing::ElementsAre("https://youtube.com/channel/" + id, "https://youtube.com/@Beta",
                                               "https://youtube.com/c/Gamma"));
            EXPECT_EQ(offered.scope, SnapshotScope::Whole);
            EXPECT_THAT(record.subscribed, ::testing::ElementsAre(::testing::Key("@beta"), ::testing::Key("c/Gamma"),
                                                                  ::testing::Key("channel/" + id)));
            auto package = sync::subscriptions_package_from(offered, 0);
            ASSERT_EQ(package.subscriptions.size(), 3u);
            EXPECT_EQ(package.subscriptions[1].channel.url, "https://www.youtube.com/@beta");
        } else {
            EXPECT_THAT(offered.subscriptions, ::testing::ElementsAre("https://youtube.com/channel/" + id));
            EXPECT_EQ(offered.scope, SnapshotScope::Partial);
        }
    }
}

struct OfferCase {
    const char* name;
    std::vector<std::string> entries; // subscriptions as the window stores them, no channel records
    bool fresh;                       // the library started afresh this run
    std::vector<std::string> offered;
    SnapshotScope scope;
};

// What the first offer says about the library. Channel pages store a bare channel id, and no
// channel record exists before a fetch returns: the id alone gives the link, so the offer is the
// whole library. A subscription without a link makes it partial; a library that started afresh
// says so until the worker has taken one offer.
TEST(AppSync, TheFirstOfferIsTheWholeLibraryWithoutChannelRecords)
{
    const std::string a = "UCaaaaaaaaaaaaaaaaaaaaaa";
    const std::string b = "UCbbbbbbbbbbbbbbbbbbbbbb";
    const OfferCase cases[] = {
        {"ids from channel pages",
         {a, b},
         false,
         {"https://youtube.com/channel/" + a, "https://youtube.com/channel/" + b},
         SnapshotScope::Whole},
        {"a link and a handle",
         {"https://www.youtube.com/@Alpha", "@beta"},
         false,
         {"https://youtube.com/@Alpha", "https://youtube.com/@beta"},
         SnapshotScope::Whole},
        {"a link the worker keys in another form",
         {"http://YouTube.com/@Delta/videos"},
         false,
         {"https://youtube.com/@delta"},
         SnapshotScope::Whole},
        {"an entry without a link",
         {a, "not a channel"},
         false,
         {"https://youtube.com/channel/" + a},
         SnapshotScope::Partial},
        {"a library started afresh", {a}, true, {"https://youtube.com/channel/" + a}, SnapshotScope::Fresh},
    };
    for (const OfferCase& each : cases) {
        SCOPED_TRACE(each.name);
        Harness harness;
        harness.library_fresh = each.fresh;
        AmbroApp app = harness.live_app();
        for (const std::string& entry : each.entries) harness.carry_out(app, intent::ToggleSubscription{entry});
        harness.sync(app);
        ASSERT_EQ(app.model().library.subscriptions.size(), each.entries.size());
        EXPECT_TRUE(app.model().fetched.channels.empty());
        auto commands = harness.take_sync_commands();
        ASSERT_EQ(commands.size(), 1u);
        const SyncSnapshot& offered = std::get<sync_command::Sync>(commands[0]).snapshot;
        EXPECT_THAT(offered.subscriptions, ::testing::UnorderedElementsAreArray(each.offered));
        EXPECT_EQ(offered.scope, each.scope);

        // The next offer of the run compares against what the first one left.
        (void)harness.sync_events->send(sync_event::SnapshotWanted{});
        harness.sync(app);
        commands = harness.take_sync_commands();
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(std::get<sync_command::Sync>(commands[0]).snapshot.scope,
                  each.scope == SnapshotScope::Partial ? SnapshotScope::Partial : SnapshotScope::Whole);
    }
}

// The worker's quiet-spell pass asks for today's data, and gets it.
TEST(AppSync, AWantedSnapshotIsSentAsItIsNow)
{
    Harness harness;
    AmbroApp app = harness.live_app();
    harness.sync(app);
    (void)harness.take_sync_commands();
    harness.carry_out(app, intent::ToggleSubscription{"https://youtube.com/@later"});
    (void)harness.sync_events->send(sync_event::SnapshotWanted{});
    harness.sync(app);
    auto commands = harness.take_sync_commands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(std::get<sync_command::Sync>(commands[0]).snapshot.subscriptions,
              std::vector<std::string>{"https://youtube.com/@later"});
}

TEST(AppSync, PulledHistoryBecomesIdsOnceEachNewestFirst)
{
    Harness harness;
    AmbroApp app = harness.live_app();
    harness.sync(app);

    std::vector<std::string> items{"https://www.youtube.com/watch?v=abc&t=1",
                                   "abc",
                                   "bad\nid",
                                   "https://youtu.be/def",
                                   "https://example.com/watch?v=zzz",
                                   "https://youtube.com/shorts/ghi",
                                   "https://youtube.com/live/"};
    for (int i = 7; i < 150; ++i) items.push_back(fmt::format("v{}", i));
    harness.pull({{}, items, std::nullopt, {}});
    harness.sync(app);

    auto rows = history_rows(app.history().store().document, false);
    std::map<std::string, std::uint64_t> watched;
    for (const auto& [id, record] : rows) watched[id] = record.watched_at_ms;
    EXPECT_EQ(rows.size(), 3u + 143u) << "every item, less the duplicate and the three bad ones";
    EXPECT_EQ(watched["abc"], harness.clock);
    EXPECT_EQ(watched["def"], harness.clock - 3);
    EXPECT_EQ(watched["ghi"], harness.clock - 5);
    EXPECT_EQ(watched["v149"], harness.clock - 149);
    EXPECT_EQ(app.model().history.video_ids.front(), "abc");

    // Saved: a fresh store reads the same rows back.
    auto reopened = open_owner_history_in(harness.dir.path(), "user:test");
    EXPECT_EQ(history_rows(reopened.document, false).size(), rows.size());

    // Already in history, also beyond the newest entries the model lists: not imported again.
    harness.clock += 1000;
    harness.pull({{}, {"abc", "v149"}, std::nullopt, {}});
    harness.sync(app);
    auto again = history_rows(app.history().store().document, false);
    EXPECT_EQ(
        std::ranges::find(again, std::string("abc"), [](const auto& row) { return row.first; })->second.watched_at_ms,
        harness.clock - 1000);
    EXPECT_EQ(
        std::ranges::find(again, std::string("v149"), [](const auto& row) { return row.first; })->second.watched_at_ms,
        harness.clock - 1000 - 149);
}

struct WatchDateCase {
    const char* name;
    std::optional<std::int64_t> date; // Unix seconds, as the phone's record carries it
    std::uint64_t watched_ms;
};

// A pulled entry keeps the date the phone gives it, so imported history keeps the phone's order
// and days; an entry without a believable date sits just after the entry before it in the
// phone's list, which is newest first.
TEST(AppSync, PulledHistoryKeepsThePhonesDates)
{
    const std::uint64_t now = 1'800'000'000'000;
    const std::uint64_t before = 1'700'000'000'000; // the dated entry ahead of each case's entry
    const WatchDateCase cases[] = {
        {"date present", 1'750'000'000, 1'750'000'000'000},
        {"date missing", std::nullopt, before - 1},
        {"an hour ahead of this clock", 1'800'003'600, now},
        {"a year ahead", 1'831'536'000, before - 1},
        {"zero", 0, before - 1},
        {"before the service existed", 1'000'000'000, before - 1},
        {"the phone's earliest date", -31'557'014'167'219'200, before - 1},
        {"the phone's latest date", 31'556'889'864'403'199, before - 1},
        {"the largest number", std::numeric_limits<std::int64_t>::max(), before - 1},
    };
    for (const WatchDateCase& each : cases) {
        SCOPED_TRACE(each.name);
        SyncSnapshot snapshot;
        snapshot.history = {"first", "tested", "after"};
        snapshot.watched_at["first"] = static_cast<std::int64_t>(before / 1000);
        if (each.date) snapshot.watched_at["tested"] = *each.date;
        EXPECT_EQ(pulled_watch_times(snapshot, now),
                  (std::vector<std::uint64_t>{before, each.watched_ms, each.watched_ms - 1}));
    }
    SyncSnapshot undated;
    undated.history = {"a", "b", "c"};
    EXPECT_EQ(pulled_watch_times(undated, now), (std::vector<std::uint64_t>{now, now - 1, now - 2}))
        << "with no date at all, the phone's order from now";

    // Through the import: the rows carry the phone's dates and the history lists them in its order,
    // whatever order the list came in.
    Harness harness;
    AmbroApp app = harness.live_app();
    harness.sync(app);
    SyncSnapshot pulled;
    pulled.history = {"old", "newest", "undated", "middle"};
    pulled.watched_at = {{"old", 1'600'000'000}, {"newest", 1'699'999'000}, {"middle", 1'650'000'000}};
    harness.pull(pulled);
    harness.sync(app);
    std::map<std::string, std::uint64_t> watched;
    for (const auto& [id, record] : history_rows(app.history().store().document, false))
        watched[id] = record.watched_at_ms;
    EXPECT_EQ(watched, (std::map<std::string, std::uint64_t>{{"old", 1'600'000'000'000},
                                                             {"newest", 1'699'999'000'000},
                                                             {"undated", 1'699'999'000'000 - 1},
                                                             {"middle", 1'650'000'000'000}}));
    EXPECT_EQ(app.model().history.video_ids, (std::vector<std::string>{"newest", "undated", "middle", "old"}));
}

TEST(AppSync, PulledSettingsDispatchOnlyDifferences)
{
    Harness harness;
    AmbroApp app = harness.live_app();
    harness.sync(app);
    auto heads = harness.document.heads();

    LibrarySettings same = app.model().library.settings;
    harness.pull({{}, {}, same, {}});
    harness.sync(app);
    EXPECT_EQ(harness.document.heads(), heads);

    LibrarySettings odd = same;
    odd.preferred_quality = "4k";
    harness.pull({{}, {}, odd, {}});
    harness.sync(app);
    EXPECT_EQ(harness.document.heads(), heads);

    LibrarySettings changed = same;
    changed.preferred_quality = same.preferred_quality == "720p" ? "480p" : "720p";
    changed.autoplay = !same.autoplay;
    changed.sponsor_categories[std::string(api_key(SponsorCategory::Intro))] = SponsorMode::Show;
    harness.pull({{}, {}, changed, {}});
    harness.sync(app);
    EXPECT_EQ(app.model().library.settings.preferred_quality, changed.preferred_quality);
    EXPECT_EQ(app.model().library.settings.autoplay, changed.autoplay);
    EXPECT_EQ(stored_sponsor_mode(app.model().library.settings, SponsorCategory::Intro), SponsorMode::Show);
}

TEST(AppSync, LegacyHistoryWithoutEntriesCompletesOnce)
{
    Harness harness;
    {
        auto transaction = harness.document.transaction();
        auto ambro = transaction.put_object(automerge::ObjId::root(), "ambro", automerge::ObjType::Map);
        auto shared = transaction.put_object(*ambro, "private_history", automerge::ObjType::Map);
        auto owner = transaction.put_object(*shared, "user:test", automerge::ObjType::Map);
        (void)transaction.put_object(*owner, "clears", automerge::ObjType::Map);
        transaction.commit();
    }
    AmbroApp app = harness.app();
    kesto_runtime::log::Capture capture;
    harness.sync(app);
    harness.sync(app);
    EXPECT_TRUE(legacy_migration_done(app.history().store().document));
    auto warnings = std::ranges::count_if(capture.records(), [](const auto& record) {
        return record.message.starts_with("migrated legacy shared Ambro history locally");
    });
    EXPECT_EQ(warnings, 1);
}

// The shared document comes from other replicas: its ids are checked as a card's or a pulled
// link's are, so a malformed one is left behind and the well-formed ones still move over.
TEST(AppSync, LegacyHistoryAndDevicessOnlyWellFormedIds)
{
    Harness harness;
    const std::vector<std::string> malformed{"a/b", "two words", "\x1b[2Jwiped", std::string(300, 'v')};
    {
        auto transaction = harness.document.transaction();
        auto ambro = transaction.put_object(automerge::ObjId::root(), "ambro", automerge::ObjType::Map);
        auto shared = transaction.put_object(*ambro, "private_history", automerge::ObjType::Map);
        auto owner = transaction.put_object(*shared, "user:test", automerge::ObjType::Map);
        auto entries = transaction.put_object(*owner, "entries", automerge::ObjType::Map);
        std::uint64_t at = 1'600'000'000'000;
        for (const std::string& id : malformed)
            ASSERT_TRUE(
                transaction.put(*entries, id, to_json(HistoryEntryRecord{true, ++at, "m-" + std::to_string(at)})));
        ASSERT_TRUE(transaction.put(*entries, "good0000001", to_json(HistoryEntryRecord{true, ++at, "m-good"})));
        transaction.commit();
    }
    AmbroApp app = harness.app();
    harness.sync(app);
    harness.sync(app);
    EXPECT_TRUE(legacy_migration_done(app.history().store().document));
    EXPECT_EQ(app.model().history.video_ids, std::vector<std::string>{"good0000001"});
    EXPECT_FALSE(app.model().history.error);
    std::vector<std::string> stored;
    for (auto& [id, record] : history_rows(app.history().store().document, true)) stored.push_back(id);
    EXPECT_EQ(stored, std::vector<std::string>{"good0000001"});
}

} // namespace
} // namespace ambro::app
