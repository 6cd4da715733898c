#include "actions/device_sync.hpp"

#include "actions/action_contracts.hpp"

#include <automerge/document.hpp>
#include <kesto_runtime/log.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ambro {
namespace {

struct LiveState {
    DeviceSyncState state = placeholder_sync_state();
    std::optional<kesto_runtime::Receiver<SyncCommand>> worker_commands;
    std::optional<kesto_runtime::Sender<SyncEvent>> worker_events;

    LiveState()
    {
        auto commands = kesto_runtime::BoundedChannel<SyncCommand>::open(sync_command_capacity);
        auto events = kesto_runtime::UnboundedChannel<SyncEvent>::open();
        state.commands.emplace(std::move(commands.sender));
        worker_commands.emplace(std::move(commands.receiver));
        state.events.emplace(std::move(events.receiver));
        worker_events.emplace(std::move(events.sender));
    }
};

TEST(DeviceSync, PlaceholderAnswersFalseToEveryCommand)
{
    DeviceSyncState state = placeholder_sync_state();
    EXPECT_EQ(state.status.kind, SyncStatusKind::Unavailable);
    EXPECT_EQ(state.status.text, "Start the live app to initialize device sync.");
    EXPECT_FALSE(send_pair_command(state, "invite"));
    EXPECT_FALSE(send_approve_command(state, "peer"));
    EXPECT_FALSE(send_sync_command(state, sync_command::Sync{}));
    EXPECT_FALSE(drain_sync_events(state).status_changed);
}

TEST(DeviceSync, TakingTheInviteTrimsAndWipesTheBuffer)
{
    DeviceSyncState state = placeholder_sync_state();
    *state.invite = "  \tsecret-invite\n";
    EXPECT_EQ(take_pairing_invite(state), "secret-invite");
    EXPECT_TRUE(state.invite->empty());
    EXPECT_EQ(take_pairing_invite(state), "");
}

// A pulled action the shared document refuses is logged without its value, leaves the
// document as it was and says so; one it takes says that too.
TEST(DeviceSync, ARefusedPulledActionLeavesTheDocumentAsItWas)
{
    kesto_actions::ActionRegistry registry;
    register_action_contracts(registry);
    kesto_actions::ActionHost host(std::move(registry));
    automerge::Document document;
    EXPECT_TRUE(import_pulled_action(document, host, action::SetSubscription{"https://youtube.com/@taken", true}));
    auto heads = document.heads();
    kesto_runtime::log::Capture capture;
    EXPECT_FALSE(import_pulled_action(document, host, action::SetPreferredQuality{"4320p"}));
    EXPECT_EQ(document.heads(), heads);
    std::vector<kesto_runtime::log::Record> refusals;
    for (const auto& record : capture.records())
        if (record.message == "refused a pulled Ambro device-sync action") refusals.push_back(record);
    ASSERT_EQ(refusals.size(), 1u);
    EXPECT_EQ(refusals[0].level, kesto_runtime::log::Level::Warn);
    EXPECT_EQ(refusals[0].target, "ambro::app");
    ASSERT_EQ(refusals[0].fields.size(), 1u);
    EXPECT_EQ(refusals[0].fields[0].key, "error");
    EXPECT_EQ(refusals[0].fields[0].value, "refused");
    for (const auto& record : capture.records())
        for (const auto& field : record.fields) EXPECT_EQ(field.value.find("4320p"), std::string::npos) << "no pulled value in the log";
}

TEST(DeviceSync, CommandsQueueUntilTheChannelIsFull)
{
    LiveState live;
    EXPECT_FALSE(send_pair_command(live.state, ""));
    EXPECT_TRUE(send_pair_command(live.state, "invite"));
    for (std::size_t i = 1; i < sync_command_capacity; ++i) EXPECT_TRUE(send_revoke_command(live.state, "peer"));
    EXPECT_FALSE(send_approve_command(live.state, "peer"));
    auto first = live.worker_commands->try_recv();
    ASSERT_TRUE(first);
    EXPECT_EQ(std::get<sync_command::Pair>(*first).invite, "invite");
    live.worker_commands.reset();
    EXPECT_FALSE(send_approve_command(live.state, "peer"));
}

TEST(DeviceSync, DrainReplacesAChangedStatusAndCollectsPulledSnapshots)
{
    LiveState live;
    const SyncStatus same = live.state.status;
    SyncStatus ready{SyncStatusKind::Ready, "Ready", {PeerRecord{"id", "Phone", true, {}, {}, {}, {}, 0}}, "key"};
    ASSERT_TRUE(live.worker_events->try_send(sync_event::Status{same}));
    EXPECT_FALSE(drain_sync_events(live.state).status_changed);

    ASSERT_TRUE(live.worker_events->try_send(sync_event::Pulled{SyncSnapshot{{"a"}, {}, {}, {}}}));
    ASSERT_TRUE(live.worker_events->try_send(sync_event::Status{ready}));
    ASSERT_TRUE(live.worker_events->try_send(sync_event::Pulled{SyncSnapshot{{"b"}, {"v"}, {}, {}}}));
    DrainedSyncEvents drained = drain_sync_events(live.state);
    EXPECT_TRUE(drained.status_changed);
    EXPECT_EQ(live.state.status, ready);
    ASSERT_EQ(drained.pulled.size(), 2u);
    EXPECT_EQ(drained.pulled[0].subscriptions, std::vector<std::string>{"a"});
    EXPECT_EQ(drained.pulled[1].history, std::vector<std::string>{"v"});
}

TEST(DeviceSync, ApprovedPeerNeedsNoRevocationAndNoPendingApproval)
{
    const std::pair<std::vector<PeerRecord>, bool> cases[] = {
        {{}, false},
        {{PeerRecord{"a", "A", true, {}, {}, {}, {}, 0}}, false},
        {{PeerRecord{"a", "A", false, 5, {}, {}, {}, 0}}, false},
        {{PeerRecord{"a", "A", true, {}, {}, {}, {}, 0}, PeerRecord{"b", "B", false, {}, {}, {}, {}, 0}}, true},
    };
    for (const auto& [peers, expected] : cases) EXPECT_EQ(has_approved_peer(peers), expected);
}

} // namespace
} // namespace ambro
