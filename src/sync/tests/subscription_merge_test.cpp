// Each channel is decided by the newer of a subscription and a removal, whichever side made them.

#include "channel_links.hpp"
#include "subscription_merge.hpp"

#include <gtest/gtest.h>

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
    observe_desktop_links(first, {"https://youtube.com/channel/UCa"}, 70, SnapshotScope::Whole);
    EXPECT_EQ(first.subscribed, (std::map<std::string, std::int64_t>{{"channel/UCa", 70}}))
        << "a channel held before the record began counts from the record's first sight of it";
}

} // namespace
} // namespace ambro::sync
