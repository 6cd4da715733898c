/*
 * Exercises the application's side of device sync, with the test thread standing in for the
 * worker. Commands travel over a bounded channel and events come back over an unbounded one;
 * LiveState connects both to a placeholder state and keeps the far ends for the test to use. The
 * invite tests look at the buffer inside the state itself: that it is wiped in place, guarded by
 * its lock and held in locked memory. That last check reads the process's figures from /proc, so
 * it needs Linux.
 */
#include "actions/device_sync.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <thread>

namespace ambro {
namespace {

// The worker's ends are optional so that a test can drop one halfway, as happens when a worker
// goes away.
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
    // Taken before anything is typed and compared after the take, so a wipe that swapped in a new
    // allocation would be noticed. The guard is a temporary and lets go at the end of the
    // statement.
    const char* room = state.invite.lock()->data();
    // Typed, then its last characters erased: they stay in the room behind the text.
    {
        auto text = state.invite.lock();
        *text = "  \tsecret-invite\nXYZ";
        // Leaves 17 characters: three blanks, the 13 of the invite and a newline. The take has to
        // trim both ends.
        text->resize(text->size() - 3);
    }
    EXPECT_EQ(take_pairing_invite(state), "secret-invite");
    EXPECT_TRUE(state.invite.lock()->empty());
    EXPECT_EQ(state.invite.lock()->data(), room) << "the cell keeps its room";
    // Runs up to capacity(), not size(): the text is empty by now, and a range of its length would
    // check nothing.
    EXPECT_TRUE(std::all_of(room, room + state.invite.lock()->capacity(), [](char c) { return c == 0; }))
        << "every byte once typed is zero";
    EXPECT_EQ(take_pairing_invite(state), "");
}

// Locked memory of this process in KiB, as the kernel counts it.
std::size_t locked_kib()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // The prefix is six characters long; stoul skips the blanks after it and stops at the unit.
    while (std::getline(status, line))
        if (line.starts_with("VmLck:")) return std::stoul(line.substr(6));
    return 0;
}

// The invite is guarded by its lock: a take on another thread waits for what is being typed, and
// the settings input's text is the same buffer.
TEST(DeviceSync, TheInviteIsTakenUnderItsLock)
{
    DeviceSyncState state = placeholder_sync_state();
    std::string taken;
    std::thread taker;
    {
        auto text = state.invite.lock();
        // Started while this thread holds the lock, so the taker cannot see the buffer before the
        // text is complete.
        taker = std::thread([&state, &taken] { taken = take_pairing_invite(state); });
        *text = "  grayjay://invite ";
    }
    // The join must come before `taken` is read: it puts the other thread's write ahead of the
    // check.
    taker.join();
    EXPECT_EQ(taken, "grayjay://invite");
    *state.invite.shared_text() = "typed";
    EXPECT_EQ(*state.invite.lock(), "typed");
}

// The invite cell holds the longest invite in memory kept out of swap. Two cells may share a
// page: letting one go leaves the other locked, and the last one gives everything back.
TEST(DeviceSync, TheInviteCellIsLockedMemory)
{
    // Other code in the process may hold locked memory too, so the checks below are relative to
    // this figure.
    const std::size_t before = locked_kib();
    const std::size_t cell_kib = invite_room / 1024;
    {
        auto first = std::make_optional(placeholder_sync_state());
        DeviceSyncState second = visual_sync_state();
        EXPECT_GE(second.invite.lock()->capacity(), invite_room);
        EXPECT_GE(locked_kib(), before + 2 * cell_kib);
        first.reset();
        // Page locks do not stack: unlocking a page once unlocks it for every user of it. A cell
        // that did so on a shared page would show here.
        EXPECT_GE(locked_kib(), before + cell_kib);
    }
    EXPECT_EQ(locked_kib(), before);
}

TEST(DeviceSync, CommandsQueueUntilTheChannelIsFull)
{
    LiveState live;
    EXPECT_FALSE(send_pair_command(live.state, ""));
    EXPECT_TRUE(send_pair_command(live.state, "invite"));
    // Counts from 1 because the pair command holds the first slot; the empty invite before it took
    // none.
    for (std::size_t i = 1; i < sync_command_capacity; ++i) EXPECT_TRUE(send_revoke_command(live.state, "peer"));
    EXPECT_FALSE(send_approve_command(live.state, "peer"));
    auto first = live.worker_commands->try_recv();
    ASSERT_TRUE(first);
    EXPECT_EQ(std::get<sync_command::Pair>(*first).invite, "invite");
    // The receive above freed a slot, so the refusal that follows comes from the missing receiver
    // and not from a full queue.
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
    // One drain takes all three events; the status between the two snapshots does not disturb
    // their order.
    DrainedSyncEvents drained = drain_sync_events(live.state);
    EXPECT_TRUE(drained.status_changed);
    EXPECT_EQ(live.state.status, ready);
    ASSERT_EQ(drained.pulled.size(), 2u);
    EXPECT_EQ(drained.pulled[0].subscriptions, std::vector<std::string>{"a"});
    EXPECT_EQ(drained.pulled[1].history, std::vector<std::string>{"v"});
}

TEST(DeviceSync, ApprovedPeerNeedsNoRevocationAndNoPendingApproval)
{
    // A true third field or a set fourth one is enough to keep a peer from counting. In the last
    // case one peer has neither, and one such peer suffices for the list.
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
