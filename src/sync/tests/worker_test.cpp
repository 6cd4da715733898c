#include "desktop_subscriptions.hpp"
#include "peer_store.hpp"
#include "worker.hpp"

#include "test_support/files.hpp"
#include "test_support/temp_dir.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <thread>

namespace ambro::sync {
namespace {

using namespace std::chrono_literals;

// What the fake transport answers and what it was asked; shared with the test.
struct FakeState {
    std::mutex mutex;
    SyncResult<std::string> pair_result = std::string("PEERKEY1234567890");
    std::map<std::string, SyncResult<SyncSnapshot>> pulls;
    std::map<std::string, SyncResult<void>> push_results;
    std::vector<std::pair<std::string, SyncSnapshot>> pushes;
    std::vector<std::string> restored;
    std::vector<std::string> forgotten;
    std::optional<SyncError> restore_error;
    std::vector<std::string> invites_seen;
};

class FakeTransport final : public DeviceSyncTransport {
public:
    explicit FakeTransport(std::shared_ptr<FakeState> state) : state_(std::move(state)) {}
    std::string_view name() const override { return "fake"; }
    bool is_available() const override { return true; }
    SyncResult<std::string> pair_with_invite(const std::string& invite) override
    {
        std::lock_guard lock(state_->mutex);
        state_->invites_seen.push_back(invite);
        return state_->pair_result;
    }
    SyncResult<void> push_subscriptions(const std::string& id, const SyncSnapshot& snapshot) override
    {
        std::lock_guard lock(state_->mutex);
        state_->pushes.emplace_back(id, snapshot);
        auto found = state_->push_results.find(id);
        return found == state_->push_results.end() ? SyncResult<void>{} : found->second;
    }
    SyncResult<SyncSnapshot> sync_with_peer(const std::string& id) override
    {
        std::lock_guard lock(state_->mutex);
        auto found = state_->pulls.find(id);
        if (found == state_->pulls.end()) return SyncSnapshot{};
        return found->second;
    }
    SyncResult<void> restore_peer(const PeerDescriptor& descriptor) override
    {
        std::lock_guard lock(state_->mutex);
        if (state_->restore_error) return std::unexpected(*state_->restore_error);
        state_->restored.push_back(descriptor.public_key);
        return {};
    }
    void forget_peer(const std::string& id) override
    {
        std::lock_guard lock(state_->mutex);
        state_->forgotten.push_back(id);
    }
    std::optional<PeerDescriptor> peer_descriptor(const std::string& id) const override
    {
        return PeerDescriptor{id, {"192.0.2.9"}, 12315};
    }

private:
    std::shared_ptr<FakeState> state_;
};

PeerRecord peer(std::string id, bool pending = false, std::optional<std::int64_t> revoked = {})
{
    PeerRecord record;
    record.id = id;
    record.name = "Device " + id;
    record.descriptor = PeerDescriptor{id, {"192.0.2.1"}, 12315};
    record.approved_at = 1;
    record.pending_approval = pending;
    record.revoked_at = revoked;
    return record;
}

class Harness {
public:
    explicit Harness(std::optional<std::vector<PeerRecord>> stored = {}, WorkerSettings settings = {300'000ms},
                     std::function<void(FakeState&)> setup = {}, std::optional<std::string> raw_file = {})
    {
        if (stored) {
            EXPECT_TRUE(save_peer_store(path(), *stored));
        }
        if (raw_file) test_support::write_file(path(), *raw_file);
        if (setup) setup(*fake);
        auto commands = kesto_runtime::BoundedChannel<SyncCommand>::open(sync_command_capacity);
        auto events = kesto_runtime::UnboundedChannel<SyncEvent>::open();
        commands_.emplace(std::move(commands.sender));
        events_.emplace(std::move(events.receiver));
        thread_ = std::thread([receiver = std::move(commands.receiver), sender = std::move(events.sender),
                               path = path(), state = fake, settings]() mutable {
            device_sync_worker_main(std::move(receiver), std::move(sender), path, "OWNKEY=",
                                    std::make_unique<FakeTransport>(state), settings);
        });
    }
    ~Harness()
    {
        commands_.reset();
        thread_.join();
    }

    std::filesystem::path path() const { return dir_ / "kesto-ambro" / "grayjay-peers.json"; }
    std::filesystem::path desktop_path() const { return dir_ / "kesto-ambro" / "grayjay-desktop-subscriptions.json"; }
    // The next event, whatever it is.
    std::optional<SyncEvent> event()
    {
        auto next = events_->recv_timeout(20s);
        if (!next) return std::nullopt;
        return std::move(*next);
    }
    void send(SyncCommand command) { ASSERT_TRUE(commands_->try_send(std::move(command))); }

    // The next status; pulled snapshots on the way are kept. Bounded wait, returns at once when
    // something arrives.
    std::optional<SyncStatus> status()
    {
        for (;;) {
            auto event = events_->recv_timeout(20s);
            if (!event) return std::nullopt;
            if (auto* status = std::get_if<sync_event::Status>(&*event)) return status->status;
            if (auto* snapshot = std::get_if<sync_event::Pulled>(&*event)) pulled.push_back(snapshot->snapshot);
            else return std::nullopt;
        }
    }
    std::string status_text()
    {
        auto next = status();
        return next ? next->text : "<none>";
    }
    bool ended() { return events_->recv_timeout(20s).error() == kesto_runtime::RecvError::Closed; }

    std::shared_ptr<FakeState> fake = std::make_shared<FakeState>();
    std::vector<SyncSnapshot> pulled;

private:
    test_support::TempDir dir_;
    std::optional<kesto_runtime::Sender<SyncCommand>> commands_;
    std::optional<kesto_runtime::Receiver<SyncEvent>> events_;
    std::thread thread_;
};

struct Step {
    SyncCommand command;
    std::vector<std::string> texts; // statuses posted, in order
};

void run_script(Harness& harness, std::vector<Step> steps)
{
    for (Step& step : steps) {
        harness.send(std::move(step.command));
        for (const std::string& text : step.texts) EXPECT_EQ(harness.status_text(), text);
    }
}

TEST(SyncWorker, StartUpReportsWhatItFound)
{
    {
        Harness fresh;
        auto first = fresh.status();
        ASSERT_TRUE(first);
        EXPECT_EQ(first->kind, SyncStatusKind::Ready);
        EXPECT_EQ(first->text, "Paste a Grayjay pairing invite to add your first device.");
        EXPECT_EQ(first->own_key, "OWNKEY=");
        EXPECT_FALSE(std::filesystem::exists(fresh.path()));
    }
    {
        Harness stored({{peer("a", true), peer("b"), peer("c", false, 9)}});
        auto first = stored.status();
        EXPECT_EQ(first->text, "Approved devices are ready to sync.");
        EXPECT_EQ(first->devices.size(), 3u);
        EXPECT_EQ(stored.fake->restored, std::vector<std::string>{"b"});
    }
    {
        Harness unrestorable({{peer("b")}}, {300'000ms},
                             [](FakeState& fake) { fake.restore_error = peer_store_error("bad route"); });
        auto first = unrestorable.status();
        EXPECT_EQ(first->kind, SyncStatusKind::NeedsAttention);
        EXPECT_EQ(first->text, "Could not restore Device b: peer store error: bad route");
        ASSERT_EQ(first->devices.size(), 1u);
        EXPECT_EQ(first->devices[0].last_error, "peer store error: bad route");
        // The worker goes on: the record can still be revoked.
        run_script(unrestorable, {{sync_command::Revoke{"b"}, {"Device revoked. Its key can no longer sync."}}});
    }
}

// An unreadable peers file is kept aside, never overwritten, and the worker starts without devices.
TEST(SyncWorker, AnUnreadablePeersFileIsKeptAside)
{
    const std::string unreadable = "{\"version\":2,\"peers\":[]}";
    Harness broken({}, {300'000ms}, {}, unreadable);
    auto first = broken.status();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->kind, SyncStatusKind::NeedsAttention);
    EXPECT_TRUE(first->text.starts_with("peer store error: unsupported peer store version; the file was kept as "
                                        "grayjay-peers.json.corrupt-"))
        << first->text;
    EXPECT_TRUE(first->devices.empty());
    run_script(broken, {{sync_command::Pair{"invite"},
                         {"Waiting for approval on the other device…",
                          "Device authenticated. Review its fingerprint and approve access."}}});
    std::vector<std::string> kept;
    for (const auto& entry : std::filesystem::directory_iterator(broken.path().parent_path()))
        if (entry.path().filename().string().starts_with("grayjay-peers.json.corrupt-"))
            kept.push_back(test_support::read_file(entry.path()));
    EXPECT_EQ(kept, std::vector<std::string>{unreadable});
    EXPECT_EQ(load_peer_store(broken.path()).value().size(), 1u);
}

TEST(SyncWorker, PairApproveRevokeScript)
{
    Harness harness;
    harness.status();
    run_script(harness, {
                            {sync_command::Pair{"invite"},
                             {"Waiting for approval on the other device…",
                              "Device authenticated. Review its fingerprint and approve access."}},
                            // Approving an unknown id posts nothing: the next status is the pair's.
                            {sync_command::Approve{"nobody"}, {}},
                            {sync_command::Revoke{"nobody"}, {}},
                            {sync_command::Pair{"invite"}, {"Waiting for approval on the other device…",
                                                            "peer was revoked on this device"}},
                            {sync_command::Approve{"PEERKEY1234567890"}, {"Device approved. Sync is ready."}},
                        });
    auto stored = load_peer_store(harness.path()).value();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].name, "Grayjay PEERKEY1");
    EXPECT_FALSE(stored[0].pending_approval);
    EXPECT_EQ(stored[0].descriptor.addresses, std::vector<std::string>{"192.0.2.9"});
    EXPECT_EQ(harness.fake->forgotten, std::vector<std::string>{"PEERKEY1234567890"});
    EXPECT_EQ(harness.fake->invites_seen.size(), 2u);

    // Re-pairing an approved device keeps its name and approval time and sets it pending.
    std::int64_t approved_at = stored[0].approved_at;
    run_script(harness, {{sync_command::Pair{"invite"},
                          {"Waiting for approval on the other device…",
                           "Device authenticated. Review its fingerprint and approve access."}},
                         {sync_command::Revoke{"PEERKEY1234567890"}, {"Device revoked. Its key can no longer sync."}}});
    stored = load_peer_store(harness.path()).value();
    EXPECT_EQ(stored[0].approved_at, approved_at);
    EXPECT_TRUE(stored[0].pending_approval);
    EXPECT_TRUE(stored[0].revoked_at);
}

TEST(SyncWorker, TheSixtyFifthDeviceIsRefused)
{
    std::vector<PeerRecord> full;
    for (int i = 0; i < 64; ++i) full.push_back(peer("p" + std::to_string(i), false, 1)); // revoked ones count
    Harness harness(full);
    harness.status();
    run_script(harness, {{sync_command::Pair{"invite"},
                          {"Waiting for approval on the other device…",
                           "peer store error: the approved-device limit has been reached"}}});
    EXPECT_EQ(harness.fake->forgotten, std::vector<std::string>{"PEERKEY1234567890"});
    EXPECT_EQ(load_peer_store(harness.path()).value().size(), 64u);
}

std::string channel(std::string_view id) { return "https://www.youtube.com/channel/UC" + std::string(id); }

SyncSnapshot pulled_of(std::vector<std::pair<std::string, std::int64_t>> subscriptions, std::vector<std::string> history,
                       std::map<std::string, std::int64_t> removals)
{
    SyncSnapshot snapshot;
    for (auto& [link, since] : subscriptions) {
        snapshot.subscribed_at[link] = since;
        snapshot.subscriptions.push_back(std::move(link));
    }
    snapshot.history = std::move(history);
    snapshot.removed_subscriptions = std::move(removals);
    return snapshot;
}

TEST(SyncWorker, SyncPassMergesPullsAndPushesTheDesktopsOwn)
{
    Harness harness({{peer("a"), peer("pending", true), peer("b"), peer("c")}}, {300'000ms}, [](FakeState& fake) {
        fake.pulls["a"] = pulled_of({{channel("ch1"), 10}, {channel("ch2"), 10}}, {"v1"}, {{channel("mine-removed"), 20}});
        fake.pulls["b"] = pulled_of({{channel("ch2"), 30}, {channel("ch3"), 10}}, {"v2", "v1"}, {});
        fake.pulls["a"]->watched_at = {{"v1", 1'600'000'000}};
        fake.pulls["b"]->watched_at = {{"v1", 1'700'000'000}, {"v2", 1'650'000'000}};
        fake.pulls["c"] = std::unexpected(transport_error("io: refused"));
    });
    harness.status();
    SyncSnapshot own{{"https://youtube.com/channel/UCmine", "https://m.youtube.com/channel/UCmine-removed"}, {"w"}, {}, {}};
    run_script(harness, {{sync_command::Sync{own}, {"Syncing approved devices…", "1 device operation(s) failed."}}});
    ASSERT_EQ(harness.pulled.size(), 1u);
    EXPECT_EQ(harness.pulled[0].subscriptions, (std::vector<std::string>{channel("ch1"), channel("ch2"), channel("ch3")}));
    EXPECT_EQ(harness.pulled[0].subscribed_at.at(channel("ch2")), 30);
    EXPECT_EQ(harness.pulled[0].history, (std::vector<std::string>{"v1", "v2"}));
    EXPECT_EQ(harness.pulled[0].watched_at,
              (std::map<std::string, std::int64_t>{{"v1", 1'700'000'000}, {"v2", 1'650'000'000}}))
        << "the newest watch of each video, whichever device saw it";
    // Device a removed a channel the desktop holds since before it kept times: the removal counts.
    EXPECT_EQ(harness.pulled[0].removed_subscriptions, (std::map<std::string, std::int64_t>{{channel("mine-removed"), 20}}));
    ASSERT_EQ(harness.fake->pushes.size(), 2u); // c failed to pull and is not pushed to
    EXPECT_EQ(harness.fake->pushes[0].first, "a");
    EXPECT_EQ(harness.fake->pushes[0].second.subscriptions, std::vector<std::string>{"https://youtube.com/channel/UCmine"});
    EXPECT_EQ(harness.fake->pushes[1].second.subscriptions, own.subscriptions);
    auto stored = load_peer_store(harness.path()).value();
    EXPECT_TRUE(stored[0].last_sync_at);
    EXPECT_FALSE(stored[1].last_sync_at);
    EXPECT_EQ(stored[3].last_error, "transport error: io: refused");
}

// A channel unsubscribed on the desktop is pushed as a removal and not pulled back, pass after pass.
TEST(SyncWorker, ADesktopUnsubscribeSticksAcrossPasses)
{
    Harness harness({{peer("a")}}, {300'000ms}, [](FakeState& fake) {
        fake.pulls["a"] = pulled_of({{channel("kept"), 1700000000}, {channel("dropped"), 1700000000}}, {}, {});
    });
    harness.status();
    SyncSnapshot both{{"https://youtube.com/channel/UCkept", "https://youtube.com/channel/UCdropped"}, {}, {}, {}};
    SyncSnapshot one{{"https://youtube.com/channel/UCkept"}, {}, {}, {}};
    const std::string done = "Pulled from every approved device; subscriptions sent.";
    run_script(harness, {{sync_command::Sync{both}, {"Syncing approved devices…", done}},
                         {sync_command::Sync{one}, {"Syncing approved devices…", done}},
                         {sync_command::Sync{one}, {"Syncing approved devices…", done}}});
    EXPECT_TRUE(harness.pulled.empty()) << "nothing to import: the desktop holds one, removed the other";
    ASSERT_EQ(harness.fake->pushes.size(), 3u);
    EXPECT_TRUE(harness.fake->pushes[0].second.removed_subscriptions.empty());
    for (std::size_t pass : {1u, 2u}) {
        const SyncSnapshot& pushed = harness.fake->pushes[pass].second;
        EXPECT_EQ(pushed.subscriptions, one.subscriptions);
        ASSERT_EQ(pushed.removed_subscriptions.size(), 1u);
        EXPECT_EQ(pushed.removed_subscriptions.begin()->first, channel("dropped"));
        EXPECT_GT(pushed.removed_subscriptions.begin()->second, 1700000000);
    }
    // Kept on disk for the next start.
    bool found = false;
    auto stored = load_desktop_subscriptions(harness.desktop_path(), found).value();
    EXPECT_TRUE(found);
    EXPECT_TRUE(stored.removed.contains("channel/UCdropped"));
    EXPECT_EQ(stored.subscribed.at("channel/UCkept"), 0);
}

TEST(SyncWorker, WithoutDevicesAPassIsSilentAndAQuietSpellAsksForTodaysData)
{
    Harness harness({}, {WorkerSettings{50ms}});
    EXPECT_EQ(harness.status_text(), "Paste a Grayjay pairing invite to add your first device.");
    harness.send(sync_command::Sync{SyncSnapshot{{"https://youtube.com/@mine"}, {}, {}, {}}});
    // No status replaces the first-run hint and the peers file is not written; after the quiet
    // spell the worker asks for the data as it is then.
    auto next = harness.event();
    ASSERT_TRUE(next);
    EXPECT_TRUE(std::holds_alternative<sync_event::SnapshotWanted>(*next));
    EXPECT_FALSE(std::filesystem::exists(harness.path()));
}

} // namespace
} // namespace ambro::sync
