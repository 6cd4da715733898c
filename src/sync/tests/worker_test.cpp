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
    void send(SyncCommand command) { ASSERT_TRUE(commands_->try_send(std::move(command))); }

    // The next status; pulled snapshots on the way are kept. Bounded wait, returns at once when
    // something arrives.
    std::optional<SyncStatus> status()
    {
        for (;;) {
            auto event = events_->recv_timeout(20s);
            if (!event) return std::nullopt;
            if (auto* status = std::get_if<sync_event::Status>(&*event)) return status->status;
            pulled.push_back(std::get<sync_event::Pulled>(*event).snapshot);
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
        EXPECT_TRUE(unrestorable.ended());
    }
}

TEST(SyncWorker, AnUnreadablePeersFileEndsTheWorkerAfterOneStatus)
{
    Harness broken({}, {300'000ms}, {}, std::string("{\"version\":2,\"peers\":[]}"));
    auto only = broken.status();
    ASSERT_TRUE(only);
    EXPECT_EQ(only->kind, SyncStatusKind::NeedsAttention);
    EXPECT_EQ(only->text, "peer store error: unsupported peer store version");
    EXPECT_TRUE(only->devices.empty());
    EXPECT_TRUE(broken.ended());
}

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

TEST(SyncWorker, SyncPassMergesPullsAndPushesTheDesktopsOwn)
{
    Harness harness({{peer("a"), peer("pending", true), peer("b"), peer("c")}}, {300'000ms}, [](FakeState& fake) {
        fake.pulls["a"] = SyncSnapshot{{"ch1", "ch2"}, {"v1"}, {}, {"mine-removed"}};
        fake.pulls["b"] = SyncSnapshot{{"ch2", "ch3"}, {"v2", "v1"}, {}, {}};
        fake.pulls["c"] = std::unexpected(transport_error("io: refused"));
    });
    harness.status();
    SyncSnapshot own{{"mine", "mine-removed"}, {"w"}, {}, {}};
    run_script(harness, {{sync_command::Sync{own}, {"Syncing approved devices…", "1 device operation(s) failed."}}});
    ASSERT_EQ(harness.pulled.size(), 1u);
    EXPECT_EQ(harness.pulled[0].subscriptions, (std::vector<std::string>{"ch1", "ch2", "ch3"}));
    EXPECT_EQ(harness.pulled[0].history, (std::vector<std::string>{"v1", "v2"}));
    EXPECT_EQ(harness.pulled[0].removed_subscriptions, std::vector<std::string>{"mine-removed"});
    ASSERT_EQ(harness.fake->pushes.size(), 2u); // c failed to pull and is not pushed to
    EXPECT_EQ(harness.fake->pushes[0].first, "a");
    EXPECT_EQ(harness.fake->pushes[0].second.subscriptions, std::vector<std::string>{"mine"});
    EXPECT_EQ(harness.fake->pushes[1].second.subscriptions, own.subscriptions);
    auto stored = load_peer_store(harness.path()).value();
    EXPECT_TRUE(stored[0].last_sync_at);
    EXPECT_FALSE(stored[1].last_sync_at);
    EXPECT_EQ(stored[3].last_error, "transport error: io: refused");
}

TEST(SyncWorker, AnEmptyPassWritesTheFileAndAQuietSpellReRunsIt)
{
    Harness harness({}, {WorkerSettings{50ms}});
    harness.status();
    run_script(harness, {{sync_command::Sync{SyncSnapshot{{"mine"}, {}, {}, {}}},
                          {"Syncing approved devices…", "Device sync is up to date."}}});
    EXPECT_TRUE(harness.pulled.empty());
    EXPECT_TRUE(std::filesystem::exists(harness.path()));
    // No command: the pass runs again by itself.
    EXPECT_EQ(harness.status_text(), "Syncing approved devices…");
    EXPECT_EQ(harness.status_text(), "Device sync is up to date.");
}

} // namespace
} // namespace ambro::sync
