// Each channel is decided by the newer of a subscription and a removal, whichever side made them.

#include "channel_links.hpp"
#include "subscription_merge.hpp"

#include <gtest/gtest.h>

#include <set>

namespace ambro::sync {
namespace {

const std::string phone_link = "https://www.youtube.com/channel/UCx";
const std::string desktop_link = "https://youtube.com/channel/UCx";

struct TimesCase {
    const char* name;
    std::optional<std::int64_t> phone_since;   // the phone lists the channel since
    std::optional<std::int64_t> phone_removed; // the phone removed it at
    std::optional<std::int64_t> desktop_since; // the desktop holds it since
    std::optional<std::int64_t> desktop_removed;
    bool imported;     // the desktop subscribes
    bool unsubscribed; // the desktop unsubscribes
    bool pushed;       // the desktop offers it to the phone
};

TEST(SubscriptionMerge, RemovalTimesBothWays)
{
    const TimesCase cases[] = {
        {"phone has it, desktop never had it", 100, {}, {}, {}, true, false, false},
        {"phone re-subscribed after its old removal", 200, 100, {}, {}, true, false, false},
        {"phone removed it after the desktop took it", {}, 200, 100, {}, false, true, false},
        {"phone's removal is older than the desktop's subscription", {}, 100, 200, {}, false, false, true},
        {"desktop held it before keeping times", {}, 100, 0, {}, false, true, false},
        {"phone re-subscribed, desktop holds it too", 200, 100, 0, {}, false, false, true},
        {"desktop removed it after the phone took it", 100, {}, {}, 200, false, false, false},
        {"phone took it after the desktop removed it", 300, {}, {}, 200, true, false, false},
    };
    for (const TimesCase& each : cases) {
        SCOPED_TRACE(each.name);
        SyncSnapshot pulled;
        if (each.phone_since) {
            pulled.subscriptions.push_back(phone_link);
            pulled.subscribed_at[phone_link] = *each.phone_since;
        }
        if (each.phone_removed) pulled.removed_subscriptions[phone_link] = *each.phone_removed;
        DesktopSubscriptions desktop;
        SyncSnapshot own;
        if (each.desktop_since) {
            desktop.subscribed["channel/UCx"] = *each.desktop_since;
            own.subscriptions.push_back(desktop_link);
        }
        if (each.desktop_removed) desktop.removed["channel/UCx"] = *each.desktop_removed;

        SyncSnapshot merged;
        merge_pulled(merged, pulled);
        SyncSnapshot decided = decided_import(merged, desktop);
        EXPECT_EQ(!decided.subscriptions.empty(), each.imported);
        EXPECT_EQ(!decided.removed_subscriptions.empty(), each.unsubscribed);
        SyncSnapshot outgoing = outgoing_for(pulled, own, desktop);
        EXPECT_EQ(!outgoing.subscriptions.empty(), each.pushed);
        if (each.desktop_removed) {
            EXPECT_EQ(outgoing.removed_subscriptions,
                      (std::map<std::string, std::int64_t>{{phone_link, *each.desktop_removed}}))
                << "the desktop's removal goes to the phone under the phone's URL";
        }
    }
}

struct ObserveCase {
    const char* name;
    std::vector<std::string> links;
    SnapshotScope scope;
    std::map<std::string, std::int64_t> subscribed;
    std::map<std::string, std::int64_t> removed;
};

// What a snapshot says about the channels the record held: a whole library's absence is an
// unsubscribe, a partial list's is nothing, and a fresh library's drops the old holdings without
// calling them removed.
TEST(SubscriptionMerge, DesktopLinksAreWatchedAcrossSnapshots)
{
    const ObserveCase cases[] = {
        {"real unsubscribe",
         {"https://youtube.com/channel/UCa"},
         SnapshotScope::Whole,
         {{"channel/UCa", 10}},
         {{"@b", 60}, {"channel/UCc", 5}}},
        {"partial list",
         {"https://youtube.com/channel/UCa"},
         SnapshotScope::Partial,
         {{"channel/UCa", 10}, {"@b", 10}},
         {{"channel/UCc", 5}}},
        {"library reset", {}, SnapshotScope::Fresh, {}, {{"channel/UCc", 5}}},
        {"re-subscribe, other host forms",
         {"https://m.youtube.com/@B", "https://www.youtube.com/channel/UCa/", "https://youtube.com/channel/UCc"},
         SnapshotScope::Whole,
         {{"channel/UCa", 10}, {"@b", 10}, {"channel/UCc", 60}},
         {}},
        {"a new channel after a reset",
         {"https://youtube.com/channel/UCd"},
         SnapshotScope::Fresh,
         {{"channel/UCd", 60}},
         {{"channel/UCc", 5}}},
    };
    for (const ObserveCase& each : cases) {
        SCOPED_TRACE(each.name);
        DesktopSubscriptions record{{{"channel/UCa", 10}, {"@b", 10}}, {{"channel/UCc", 5}}};
        observe_desktop_links(record, each.links, 60, each.scope);
        EXPECT_EQ(record.subscribed, each.subscribed);
        EXPECT_EQ(record.removed, each.removed);
    }
    DesktopSubscriptions first;
    observe_desktop_links(first, {"https://youtube.com/channel/UCa"}, 70, SnapshotScope::Whole, true);
    EXPECT_EQ(first.subscribed, (std::map<std::string, std::int64_t>{{"channel/UCa", 70}}))
        << "a channel held before the record began counts from the record's first sight of it";
    EXPECT_EQ(first.start_unknown, std::set<std::string>{"channel/UCa"}) << "and its start is not known";
    observe_desktop_links(first, {"https://youtube.com/channel/UCa", "https://youtube.com/@b"}, 80,
                          SnapshotScope::Whole);
    EXPECT_EQ(first.start_unknown, std::set<std::string>{"channel/UCa"}) << "one taken later is";
}

// A channel the desktop held before its record began goes with no start, and a removal the phone
// made before the record's first sight leaves it on the desktop: neither side is undone, in
// either order of the two. One removal the phone made after that sight still counts.
TEST(SubscriptionMerge, AChannelOfUnknownStartUndoesNeitherSide)
{
    struct Case {
        const char* name;
        std::int64_t phone_removed;
        bool unsubscribed;
    };
    const Case cases[] = {
        {"removed on the phone long before the record began", 1000, false},
        {"removed on the phone just before the record began", 4999, false},
        {"removed on the phone after the record saw it", 5001, true},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        DesktopSubscriptions desktop;
        observe_desktop_links(desktop, {desktop_link}, 5000, SnapshotScope::Whole, true);
        SyncSnapshot own{{desktop_link}, {}, {}, {}};
        SyncSnapshot pulled;
        pulled.removed_subscriptions[phone_link] = each.phone_removed;
        SyncSnapshot outgoing = outgoing_for(pulled, own, desktop);
        if (!outgoing.subscriptions.empty()) {
            EXPECT_EQ(outgoing.subscribed_at.at(desktop_link), 0) << "no time that beats the phone's removal";
        }
        SyncSnapshot merged;
        merge_pulled(merged, pulled);
        EXPECT_EQ(!decided_import(merged, desktop).removed_subscriptions.empty(), each.unsubscribed);
    }
}

// A phone whose clock runs an hour ahead: its removal counts from when the desktop first saw it,
// at this pass and the later ones, so a re-subscription made on the desktop after that sight
// stands, and goes to the phone with a time its own clock puts after its removal.
TEST(SubscriptionMerge, AStampAheadOfTheClockCountsFromItsFirstSight)
{
    const std::int64_t now = 1'800'000'000;
    const std::int64_t ahead = now + 3600;
    DesktopSubscriptions desktop{{{"channel/UCx", now - 100}}, {}};
    SyncSnapshot pulled;
    pulled.removed_subscriptions[phone_link] = ahead;
    note_clock_ahead(desktop, pulled, now);
    EXPECT_EQ(settled_time(desktop, ahead), now);
    SyncSnapshot merged;
    merge_pulled(merged, pulled);
    EXPECT_FALSE(decided_import(merged, desktop).removed_subscriptions.empty()) << "newer than the desktop's start";

    // The desktop re-subscribes a minute later; at the next pass, still before the phone's stamp.
    desktop.subscribed["channel/UCx"] = now + 60;
    note_clock_ahead(desktop, pulled, now + 120);
    EXPECT_EQ(settled_time(desktop, ahead), now) << "the first sight stays";
    EXPECT_TRUE(decided_import(merged, desktop).removed_subscriptions.empty());
    SyncSnapshot outgoing = outgoing_for(pulled, SyncSnapshot{{desktop_link}, {}, {}, {}}, desktop);
    ASSERT_EQ(outgoing.subscriptions.size(), 1u);
    EXPECT_EQ(outgoing.subscribed_at.at(desktop_link), ahead + 1);
}

// Two windows on one record: each one's change since the record it read survives the other's save.
TEST(SubscriptionMerge, AMergeKeepsBothWindowsChanges)
{
    DesktopSubscriptions base{{{"channel/UCa", 10}, {"channel/UCb", 10}}, {}};
    DesktopSubscriptions there = base; // subscribed to c, unsubscribed from a
    there.subscribed["channel/UCc"] = 50;
    there.subscribed.erase("channel/UCa");
    there.removed["channel/UCa"] = 50;
    DesktopSubscriptions here = base; // subscribed to d, dropped b as a fresh library does
    here.subscribed["channel/UCd"] = 60;
    here.subscribed.erase("channel/UCb");
    merge_desktop_subscriptions(here, there, base);
    EXPECT_EQ(here.subscribed, (std::map<std::string, std::int64_t>{{"channel/UCc", 50}, {"channel/UCd", 60}}));
    EXPECT_EQ(here.removed, (std::map<std::string, std::int64_t>{{"channel/UCa", 50}}));
}

} // namespace
} // namespace ambro::sync
