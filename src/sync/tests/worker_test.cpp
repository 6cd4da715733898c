#include "desktop_subscriptions.hpp"
#include "grayjay_transport.hpp"
#include "peer_store.hpp"
#include "worker.hpp"

#include "test_support/files.hpp"
#include "test_support/temp_dir.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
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
    // Devices whose pull brings no history payload, and the names devices announce.
    std::set<std::string> without_history;
    std::map<std::string, std::string> announced_names;
    // A device whose pull waits until the test lets it go, as a phone that does not answer.
    std::optional<std::string> held;
    std::condition_variable let_go;
    bool released = false;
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
    SyncResult<PulledFromPeer> sync_with_peer(const std::string& id) override
    {
        std::unique_lock lock(state_->mutex);
        if (state_->held == id) state_->let_go.wait(lock, [&] { return state_->released; });
        auto found = state_->pulls.find(id);
        if (found == state_->pulls.end()) return PulledFromPeer{SyncSnapshot{}, true, {}};
        if (!found->second) return std::unexpected(found->second.error());
        return PulledFromPeer{*found->second, !state_->without_history.contains(id), state_->announced_names[id]};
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
    std::string announced_name(const std::string& id) const override
    {
        std::lock_guard lock(state_->mutex);
        auto found = state_->announced_names.find(id);
        return found == state_->announced_names.end() ? std::string() : found->second;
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
                     std::function<void(FakeState&)> setup = {}, std::optional<std::string> raw_file = {},
                     std::function<void(Harness&)> prepare = {}, std::optional<std::filesystem::path> folder = {})
        : folder_(folder.value_or(dir_.path()))
    {
        if (stored) {
            EXPECT_TRUE(save_peer_store(path(), *stored));
        }
        if (raw_file) test_support::write_file(path(), *raw_file);
        if (prepare) prepare(*this);
        if (setup) setup(*fake);
        auto commands = kesto_runtime::BoundedChannel<SyncCommand>::open(sync_command_capacity);
        auto events = kesto_runtime::UnboundedChannel<SyncEvent>::open();
        commands_.emplace(std::move(commands.sender));
        events_.emplace(std::move(events.receiver));
        thread_ = std::thread([receiver = std::move(commands.receiver), sender = std::move(events.sender),
                               path = path(), state = fake, settings]() mutable {
            device_sync_worker_main(std::move(receiver), std::move(sender), path,
                                    "OWNKEY=", std::make_unique<FakeTransport>(state), settings);
        });
    }
    ~Harness()
    {
        release();
        commands_.reset();
        thread_.join();
    }
    void release()
    {
        std::lock_guard lock(fake->mutex);
        fake->released = true;
        fake->let_go.notify_all();
    }

    std::filesystem::path path() const { return folder_ / "kesto-ambro" / "grayjay-peers.json"; }
    std::filesystem::path desktop_path() const
    {
        return folder_ / "kesto-ambro" / "grayjay-desktop-subscriptions.json";
    }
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
            if (auto* snapshot = std::get_if<sync_event::Pulled>(&*event))
                pulled.push_back(snapshot->snapshot);
            else
                return std::nullopt;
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
    // The state folder: its own, or one shared with another window's worker.
    std::filesystem::path folder_;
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

std::string channel(std::string_view id) { return "https://www.youtube.com/channel/UC" + std::string(id); }

SyncSnapshot pulled_of(std::vector<std::pair<std::string, std::int64_t>> subscriptions,
                       std::vector<std::string> history, std::map<std::string, std::int64_t> removals)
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

std::vector<std::string> kept_aside(const std::filesystem::path& path)
{
    std::vector<std::string> kept;
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path()))
        if (entry.path().filename().string().starts_with(path.filename().string() + ".corrupt-"))
            kept.push_back(test_support::read_file(entry.path()));
    return kept;
}

std::vector<std::string> ids_of(const std::vector<PeerRecord>& records)
{
    std::vector<std::string> ids;
    for (const PeerRecord& record : records) ids.push_back(record.id);
    return ids;
}

const std::string record_a =
    R"({"id":"a","name":"Phone a","descriptor":{"public_key":"a","addresses":["192.0.2.1"],"port":1},"approved_at":1})";
const std::string record_b =
    R"({"id":"b","name":"Phone b","descriptor":{"public_key":"b","addresses":["192.0.2.2"],"port":1},"approved_at":1})";

struct PeersFileCase {
    const char* name;
    std::function<void(Harness&)> prepare;
    std::vector<std::string> devices; // the devices the worker starts with, restored when approved
    std::string note;                 // the start's status begins with this
    bool file_kept_as_found;          // the file is left as it is: no save ever writes it
};

// A damaged peers file loses no phone that can still be read: one bad record leaves the others
// paired, a file cut short falls back to its previous copy, and a newer version's file is read as
// far as it can be and left as it is, never replaced by an empty list.
TEST(SyncWorker, DamagedPeersFilesKeepWhatTheyCan)
{
    auto cut_short = [](Harness& harness) {
        ASSERT_TRUE(save_peer_store(harness.path(), {peer("a"), peer("b")}));
        ASSERT_TRUE(save_peer_store(harness.path(), {peer("a"), peer("b"), peer("c")}));
        std::string text = test_support::read_file(harness.path());
        test_support::write_file(harness.path(), text.substr(0, text.size() / 2));
    };
    const PeersFileCase cases[] = {
        {"one bad record",
         [](Harness& harness) {
             test_support::write_file(harness.path(), R"({"version":1,"peers":[)" + record_a +
                                                          R"(,{"id":"bad","name":7},)" + record_b + "]}");
         },
         {"a", "b"},
         "One paired device could not be read and is left out; its record is kept in the file",
         false},
        {"cut short, with its previous copy",
         cut_short,
         {"a", "b"},
         "The list of paired devices was damaged (peer store error: ",
         false},
        {"cut short, and its previous copy too",
         [&](Harness& harness) {
             cut_short(harness);
             test_support::write_file(harness.path().string() + ".previous", R"({"version":1,"peers":[)");
         },
         {},
         "The list of paired devices could not be read, nor the copy saved before its last change; the file was kept "
         "as grayjay-peers.json.corrupt-",
         false},
        {"cut short, no previous copy",
         [](Harness& harness) { test_support::write_file(harness.path(), R"({"version":1,"peers":[)" + record_a); },
         {},
         "The list of paired devices could not be read, and no earlier copy of it was kept; the file was kept as "
         "grayjay-peers.json.corrupt-",
         false},
        {"a newer version's file",
         [](Harness& harness) {
             test_support::write_file(harness.path(), R"({"version":2,"peers":[)" + record_a +
                                                          R"(,{"id":"b","key":{"x25519":"b"}}],"groups":[1]})");
         },
         {"a"},
         "The list of paired devices was saved by a newer version of this program (version 2); its devices sync",
         true},
        {"a newer version's file, nothing readable",
         [](Harness& harness) {
             test_support::write_file(harness.path(), R"({"version":3,"devices":[],"peers":[{"key":"b"}]})");
         },
         {},
         "The list of paired devices was saved by a newer version of this program (version 3) and none",
         true},
    };
    for (const PeersFileCase& each : cases) {
        SCOPED_TRACE(each.name);
        Harness harness({}, {300'000ms}, {}, {}, each.prepare);
        std::string found = test_support::read_file(harness.path());
        auto first = harness.status();
        ASSERT_TRUE(first);
        EXPECT_EQ(first->kind, SyncStatusKind::NeedsAttention);
        EXPECT_TRUE(first->text.starts_with(each.note)) << first->text;
        EXPECT_EQ(ids_of(first->devices), each.devices);
        EXPECT_EQ(harness.fake->restored, each.devices) << "every device read is restored and syncs";

        harness.send(sync_command::Sync{SyncSnapshot{{"https://youtube.com/@mine"}, {}, {}, {}}});
        if (!each.devices.empty()) {
            EXPECT_EQ(harness.status_text(), "Syncing approved devices…");
            EXPECT_EQ(harness.status_text(), "Pulled from every approved device; subscriptions sent.");
        }
        harness.send(sync_command::Pair{"invite"});
        EXPECT_EQ(harness.status_text(), "Waiting for approval on the other device…");
        auto paired = harness.status();
        ASSERT_TRUE(paired);
        if (each.file_kept_as_found) {
            EXPECT_EQ(paired->kind, SyncStatusKind::NeedsAttention) << "a change to a file left as it is is not saved";
            EXPECT_EQ(test_support::read_file(harness.path()), found);
            continue;
        }
        EXPECT_EQ(paired->text, "Device authenticated. Review its fingerprint and approve access.");
        auto stored = load_peer_store(harness.path()).value();
        auto expected = each.devices;
        expected.push_back("PEERKEY1234567890");
        EXPECT_EQ(ids_of(stored.peers), expected);
        EXPECT_FALSE(stored.damage);
        if (std::string(each.name) == "one bad record") {
            EXPECT_EQ(stored.rest.unreadable, std::vector<std::string>{R"({"id":"bad","name":7})"})
                << "the bad record is kept in the file, not lost";
            EXPECT_EQ(stored.left_out, 0u) << "and not announced again";
        } else {
            EXPECT_EQ(kept_aside(harness.path()), std::vector<std::string>{found});
        }
    }
}

// Fields a newer writer added to a version-1 file are written back as they were.
TEST(SyncWorker, UnknownFieldsOfThePeersFileAreCarriedThrough)
{
    Harness harness({}, {300'000ms}, {}, {}, [](Harness& harness) {
        test_support::write_file(harness.path(),
                                 R"({"version":1,"peers":[{"id":"a","name":"Phone a","descriptor":{"public_key":"a",)"
                                 R"("addresses":["192.0.2.1"],"port":1,"transport":"quic"},"approved_at":1,)"
                                 R"("colour":"blue"}],"sync_groups":{"home":["a"]}})");
    });
    EXPECT_EQ(harness.status_text(), "Approved devices are ready to sync.");
    run_script(harness, {{sync_command::Revoke{"a"}, {"Device revoked. Its key can no longer sync."}}});
    auto stored = load_peer_store(harness.path()).value();
    ASSERT_EQ(stored.peers.size(), 1u);
    EXPECT_TRUE(stored.peers[0].revoked_at);
    std::string text = test_support::read_file(harness.path());
    EXPECT_NE(text.find(R"("colour": "blue")"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("transport": "quic")"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("sync_groups": {)"), std::string::npos) << text;
}

struct DesktopFileCase {
    const char* name;
    bool previous_copy;
    std::string note;
    bool unsubscribed_channel_comes_back;
    // The phone's last sync, after it took the channel and before the record was lost.
    std::optional<std::int64_t> last_sync = std::nullopt;
    std::string done = "Pulled from every approved device; subscriptions sent.";
};

// A damaged record of the desktop's own subscriptions falls back to its previous copy, so an
// unsubscribe made here is not undone by a phone that still holds the channel; without a copy
// the user is told, in words, what that means.
TEST(SyncWorker, ADamagedDesktopRecordFallsBackToItsPreviousCopy)
{
    const DesktopFileCase cases[] = {
        {"with its previous copy", true,
         "The record of the channels subscribed and unsubscribed on this computer was damaged; the copy saved before "
         "its last change is used. The damaged file was kept as grayjay-desktop-subscriptions.json.corrupt-",
         false},
        {"without one, a phone never synced", false,
         "The record of the channels subscribed and unsubscribed on this computer could not be read, nor the copy "
         "saved before its last change; channels your phones had at their last sync are not added here again. The "
         "damaged file was kept as ",
         true},
        // The phone offered the channel at its last sync: the desktop that lacks it removed it.
        {"without one, a phone synced since it took the channel", false,
         "The record of the channels subscribed and unsubscribed on this computer could not be read, nor the copy ",
         false, 1720000000,
         "Pulled from every approved device; subscriptions sent. 1 channel from your phones was not added here: it "
         "was there at their last sync before this computer's record of unsubscribes was lost, so it may have been "
         "unsubscribed here. Subscribe here to keep it."},
    };
    for (const DesktopFileCase& each : cases) {
        SCOPED_TRACE(each.name);
        PeerRecord phone = peer("p");
        phone.last_sync_at = each.last_sync;
        Harness harness(
            {{phone}}, {300'000ms},
            [](FakeState& fake) {
                fake.pulls["p"] = pulled_of({{channel("gone"), 1700000000}}, {}, {});
            },
            {},
            [&](Harness& harness) {
                // The user unsubscribed "gone" here after the phone took it.
                DesktopSubscriptions record{{{"channel/UCkept", 1600000000}}, {{"channel/UCgone", 1750000000}}};
                ASSERT_TRUE(save_desktop_subscriptions(harness.desktop_path(), record));
                if (each.previous_copy) ASSERT_TRUE(save_desktop_subscriptions(harness.desktop_path(), record));
                test_support::write_file(harness.desktop_path(), R"({"version":1,"desktop":{"subscri)");
            });
        auto first = harness.status();
        ASSERT_TRUE(first);
        EXPECT_EQ(first->kind, SyncStatusKind::NeedsAttention);
        EXPECT_TRUE(first->text.starts_with(each.note)) << first->text;
        SyncSnapshot own{{"https://youtube.com/channel/UCkept"}, {}, {}, {}};
        own.scope = SnapshotScope::Whole;
        run_script(harness, {{sync_command::Sync{own}, {"Syncing approved devices…", each.done}}});
        bool back = false;
        for (const SyncSnapshot& pulled : harness.pulled) back = back || !pulled.subscriptions.empty();
        EXPECT_EQ(back, each.unsubscribed_channel_comes_back);
        ASSERT_EQ(harness.fake->pushes.size(), 1u);
        EXPECT_EQ(harness.fake->pushes[0].second.removed_subscriptions.contains(channel("gone")), each.previous_copy);
        if (each.last_sync) {
            // Held back at every later pass too, and never pushed to the phone as removed.
            run_script(harness,
                       {{sync_command::Sync{own},
                         {"Syncing approved devices…", "Pulled from every approved device; subscriptions sent."}}});
            for (const SyncSnapshot& pulled : harness.pulled) EXPECT_TRUE(pulled.subscriptions.empty());
            EXPECT_FALSE(harness.fake->pushes.back().second.removed_subscriptions.contains(channel("gone")));
        }
    }
}

// A pass reaches its devices beside the worker: while a phone does not answer, the window's
// pairing, approval and revocation are served at once, and the pass ends when the phone does.
TEST(SyncWorker, CommandsAreServedWhileAPassWaitsForAPhone)
{
    Harness harness({{peer("silent"), peer("waiting", true), peer("other")}}, {300'000ms},
                    [](FakeState& fake) { fake.held = "silent"; });
    harness.status();
    const SyncSnapshot mine{{"https://youtube.com/@mine"}, {}, {}, {}};
    run_script(harness, {{sync_command::Sync{mine}, {"Syncing approved devices…"}},
                         {sync_command::Approve{"waiting"}, {"Device approved. Sync is ready."}},
                         {sync_command::Revoke{"other"}, {"Device revoked. Its key can no longer sync."}},
                         {sync_command::Pair{"invite"},
                          {"Waiting for approval on the other device…",
                           "Device authenticated. Review its fingerprint and approve access."}},
                         // A Sync meanwhile runs once the pass under way has ended.
                         {sync_command::Sync{mine}, {}}});
    harness.release();
    EXPECT_EQ(harness.status_text(), "Pulled from every approved device; subscriptions sent.");
    EXPECT_EQ(harness.status_text(), "Syncing approved devices…");
    auto last = harness.status();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->text, "Pulled from every approved device; subscriptions sent.");
    std::vector<std::string> pushed;
    for (const auto& [id, snapshot] : harness.fake->pushes) pushed.push_back(id);
    EXPECT_EQ(pushed, (std::vector<std::string>{"silent", "silent", "waiting"}))
        << "the revoked device is left out of the pass under way; the approved one joins the next";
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
                            // A device that waits already is told so, not that it was revoked.
                            {sync_command::Pair{"invite"},
                             {"Waiting for approval on the other device…",
                              "Grayjay PEERKEY1 already waits for your approval: review its fingerprint and approve "
                              "access."}},
                            {sync_command::Approve{"PEERKEY1234567890"}, {"Device approved. Sync is ready."}},
                        });
    auto stored = load_peer_store(harness.path()).value().peers;
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].name, "Grayjay PEERKEY1");
    EXPECT_FALSE(stored[0].pending_approval);
    EXPECT_EQ(stored[0].descriptor.addresses, std::vector<std::string>{"192.0.2.9"});
    EXPECT_TRUE(harness.fake->forgotten.empty());
    EXPECT_EQ(harness.fake->invites_seen.size(), 2u);

    // Re-pairing an approved device keeps its name and approval time and sets it pending.
    std::int64_t approved_at = stored[0].approved_at;
    run_script(harness, {{sync_command::Pair{"invite"},
                          {"Waiting for approval on the other device…",
                           "Device authenticated. Review its fingerprint and approve access."}},
                         {sync_command::Revoke{"PEERKEY1234567890"}, {"Device revoked. Its key can no longer sync."}}});
    stored = load_peer_store(harness.path()).value().peers;
    EXPECT_EQ(stored[0].approved_at, approved_at);
    EXPECT_TRUE(stored[0].pending_approval);
    EXPECT_TRUE(stored[0].revoked_at);

    // A pairing the user starts with a fresh invite re-admits the revoked device, after approval.
    run_script(harness, {{sync_command::Pair{"invite"},
                          {"Waiting for approval on the other device…",
                           "Device authenticated. Review its fingerprint and approve access."}},
                         {sync_command::Approve{"PEERKEY1234567890"}, {"Device approved. Sync is ready."}}});
    stored = load_peer_store(harness.path()).value().peers;
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_FALSE(stored[0].revoked_at);
    EXPECT_FALSE(stored[0].pending_approval);
    EXPECT_EQ(approved_peer_ids(stored), std::vector<std::string>{"PEERKEY1234567890"});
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
    EXPECT_EQ(load_peer_store(harness.path()).value().peers.size(), 64u);
}

TEST(SyncWorker, SyncPassMergesPullsAndPushesTheDesktopsOwn)
{
    Harness harness({{peer("a"), peer("pending", true), peer("b"), peer("c")}}, {300'000ms}, [](FakeState& fake) {
        fake.pulls["a"] =
            pulled_of({{channel("ch1"), 10}, {channel("ch2"), 10}}, {"v1"}, {{channel("mine-removed"), 20}});
        fake.pulls["b"] = pulled_of({{channel("ch2"), 30}, {channel("ch3"), 10}}, {"v2", "v1"}, {});
        fake.pulls["a"]->watched_at = {{"v1", 1'600'000'000}};
        fake.pulls["b"]->watched_at = {{"v1", 1'700'000'000}, {"v2", 1'650'000'000}};
        fake.pulls["c"] = std::unexpected(transport_error("io: refused"));
    });
    harness.status();
    SyncSnapshot own{
        {"https://youtube.com/channel/UCmine", "https://m.youtube.com/channel/UCmine-removed"}, {"w"}, {}, {}};
    run_script(harness,
               {{sync_command::Sync{own}, {"Syncing approved devices…", "Device c: transport error: io: refused."}}});
    ASSERT_EQ(harness.pulled.size(), 1u);
    EXPECT_EQ(harness.pulled[0].subscriptions,
              (std::vector<std::string>{channel("ch1"), channel("ch2"), channel("ch3")}));
    EXPECT_EQ(harness.pulled[0].subscribed_at.at(channel("ch2")), 30);
    EXPECT_EQ(harness.pulled[0].history, (std::vector<std::string>{"v1", "v2"}));
    EXPECT_EQ(harness.pulled[0].watched_at,
              (std::map<std::string, std::int64_t>{{"v1", 1'700'000'000}, {"v2", 1'650'000'000}}))
        << "the newest watch of each video, whichever device saw it";
    // Device a removed, long ago, a channel the desktop holds since before its record began: the
    // desktop's holding counts from its record's first sight of it, and outlives that removal.
    EXPECT_TRUE(harness.pulled[0].removed_subscriptions.empty());
    ASSERT_EQ(harness.fake->pushes.size(), 2u); // c failed to pull and is not pushed to
    EXPECT_EQ(harness.fake->pushes[0].first, "a");
    for (const auto& [id, pushed] : harness.fake->pushes) {
        SCOPED_TRACE(id);
        EXPECT_EQ(pushed.subscriptions, own.subscriptions);
        // Held before the record began, each goes with no time (0): the desktop does not know when it
        // took them, and a time of its first sight would beat a removal the phone made before.
        ASSERT_EQ(pushed.subscribed_at.size(), 2u);
        for (const auto& [link, since] : pushed.subscribed_at) EXPECT_EQ(since, 0) << link;
    }
    auto stored = load_peer_store(harness.path()).value().peers;
    EXPECT_TRUE(stored[0].last_sync_at);
    EXPECT_FALSE(stored[1].last_sync_at);
    EXPECT_EQ(stored[3].last_error, "Device c: transport error: io: refused.");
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
    both.scope = one.scope = SnapshotScope::Whole;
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
    auto stored = load_desktop_subscriptions(harness.desktop_path(), 0);
    EXPECT_TRUE(stored.found);
    EXPECT_TRUE(stored.record.removed.contains("channel/UCdropped"));
    EXPECT_GT(stored.record.subscribed.at("channel/UCkept"), 1700000000);
}

struct ScopeCase {
    const char* name;
    SnapshotScope scope;
    std::vector<std::string> offered; // channel ids the second start's snapshot holds
    bool removal_pushed;              // UCb goes to the phone as removed
    bool phones_copy_imported;        // the phone's UCb comes back to the desktop
};

// A channel the desktop held at its last pass and that its next snapshot lacks counts as
// unsubscribed only when that snapshot is the whole library as its user left it. A snapshot that
// left a subscription out, or that followed a library reset, tells the phones to drop nothing.
TEST(SyncWorker, OnlyAWholeLibraryRemovesWhatItLacks)
{
    const ScopeCase cases[] = {
        {"real unsubscribe", SnapshotScope::Whole, {"a"}, true, false},
        {"a subscription without a link", SnapshotScope::Partial, {"a"}, false, false},
        {"the library was reset", SnapshotScope::Fresh, {"a"}, false, true},
        {"re-subscribed", SnapshotScope::Whole, {"a", "b"}, false, false},
    };
    for (const ScopeCase& each : cases) {
        SCOPED_TRACE(each.name);
        Harness harness({{peer("p")}}, {300'000ms}, [](FakeState& fake) {
            fake.pulls["p"] = pulled_of({{channel("a"), 1700000000}, {channel("b"), 1700000000}}, {}, {});
        });
        harness.status();
        auto snapshot = [](std::vector<std::string> ids, SnapshotScope scope) {
            SyncSnapshot offered;
            for (const std::string& id : ids) offered.subscriptions.push_back("https://youtube.com/channel/UC" + id);
            offered.scope = scope;
            return offered;
        };
        const std::string done = "Pulled from every approved device; subscriptions sent.";
        run_script(
            harness,
            {{sync_command::Sync{snapshot({"a", "b"}, SnapshotScope::Whole)}, {"Syncing approved devices…", done}},
             {sync_command::Sync{snapshot(each.offered, each.scope)}, {"Syncing approved devices…", done}}});
        ASSERT_EQ(harness.fake->pushes.size(), 2u);
        EXPECT_EQ(harness.fake->pushes[1].second.removed_subscriptions.contains(channel("b")), each.removal_pushed);
        bool imported = false;
        for (const SyncSnapshot& pulled : harness.pulled)
            imported = imported || std::ranges::count(pulled.subscriptions, channel("b")) > 0;
        EXPECT_EQ(imported, each.phones_copy_imported);
    }
}

// A record a newer version wrote is read as far as this version knows it and left as it is: the
// channels it holds still decide, and no save replaces it with a version-1 file.
TEST(SyncWorker, ANewerDesktopRecordIsLeftAsItIs)
{
    const std::string newer = R"({"version":2,"desktop":{"subscribed":{"channel/UCkept":1600000000},)"
                              R"("removed":{"channel/UCgone":1750000000},"groups":{"music":["channel/UCkept"]}}})";
    Harness harness(
        {{peer("p")}}, {300'000ms},
        [](FakeState& fake) {
            fake.pulls["p"] = pulled_of({{channel("gone"), 1700000000}}, {}, {});
        },
        {},
        [&](Harness& harness) {
            std::filesystem::create_directories(harness.desktop_path().parent_path());
            test_support::write_file(harness.desktop_path(), newer);
        });
    auto first = harness.status();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->text, "The record of the channels subscribed and unsubscribed on this computer was saved by a "
                           "newer version of this program (version 2); it is used as far as it can be read, and "
                           "changes to it are not saved.");
    SyncSnapshot own{{"https://youtube.com/channel/UCkept", "https://youtube.com/@new"}, {}, {}, {}};
    own.scope = SnapshotScope::Whole;
    run_script(harness, {{sync_command::Sync{own},
                          {"Syncing approved devices…", "Pulled from every approved device; subscriptions sent."}}});
    EXPECT_TRUE(harness.pulled.empty()) << "the channel unsubscribed here does not come back";
    EXPECT_EQ(test_support::read_file(harness.desktop_path()), newer);
    EXPECT_TRUE(kept_aside(harness.desktop_path()).empty());
}

// Temporaries a killed save left beside the peers file and the desktop record go when each is
// loaded; a write in progress (a fresh temporary) and the files themselves stay.
TEST(SyncWorker, StaleTemporariesAreSweptAtStart)
{
    std::vector<std::filesystem::path> stale;
    std::filesystem::path fresh;
    Harness harness({{peer("p")}}, {300'000ms}, {}, {}, [&](Harness& harness) {
        for (const std::filesystem::path& file : {harness.path(), harness.desktop_path()}) {
            std::filesystem::path temporary = file.parent_path() / ("." + file.filename().string() + ".tmp-killed");
            test_support::write_file(temporary, std::string(300'000, 'x'));
            std::filesystem::last_write_time(temporary,
                                             std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
            stale.push_back(temporary);
        }
        fresh = harness.path().parent_path() / ".grayjay-peers.json.tmp-writing";
        test_support::write_file(fresh, "{");
    });
    EXPECT_EQ(harness.status_text(), "Approved devices are ready to sync.");
    for (const std::filesystem::path& temporary : stale) EXPECT_FALSE(std::filesystem::exists(temporary)) << temporary;
    EXPECT_TRUE(std::filesystem::exists(fresh));
    EXPECT_TRUE(std::filesystem::exists(harness.path()));
}

// Damage right after an approval falls back to the copy saved before it, where that device still
// waits: the status names it, so that the user knows whose approval to give again.
TEST(SyncWorker, AFallbackNamesTheDevicesToApproveAgain)
{
    Harness harness({}, {300'000ms}, {}, {}, [](Harness& harness) {
        PeerRecord waiting = peer("c", true);
        waiting.name = "Pixel 7";
        ASSERT_TRUE(save_peer_store(harness.path(), {peer("a"), waiting}));
        waiting.pending_approval = false;
        ASSERT_TRUE(save_peer_store(harness.path(), {peer("a"), waiting}));
        std::string text = test_support::read_file(harness.path());
        test_support::write_file(harness.path(), text.substr(0, text.size() - 20));
    });
    auto first = harness.status();
    ASSERT_TRUE(first);
    EXPECT_TRUE(
        first->text.ends_with(" In that copy Pixel 7 awaits approval: approve it again if you had approved it."))
        << first->text;
}

// Two windows on the same folders, each with its own worker: a phone paired in one and a phone
// paired and then revoked in the other are all in the peers file, whatever order they saved in.
TEST(SyncWorker, TwoWindowsKeepEachOthersDevices)
{
    test_support::TempDir shared;
    auto pairs = [](std::string id) { return [id](FakeState& fake) { fake.pair_result = id; }; };
    Harness first({{peer("old")}}, {300'000ms}, pairs("FIRSTKEY"), {}, {}, shared.path());
    EXPECT_EQ(first.status_text(), "Approved devices are ready to sync.");
    Harness second({}, {300'000ms}, pairs("SECONDKEY"), {}, {}, shared.path());
    EXPECT_EQ(second.status_text(), "Approved devices are ready to sync.");
    const std::vector<std::string> paired = {"Waiting for approval on the other device…",
                                             "Device authenticated. Review its fingerprint and approve access."};
    run_script(first, {{sync_command::Pair{"invite"}, paired}});
    run_script(second, {{sync_command::Pair{"invite"}, paired},
                        {sync_command::Revoke{"old"}, {"Device revoked. Its key can no longer sync."}}});
    run_script(first, {{sync_command::Approve{"FIRSTKEY"}, {"Device approved. Sync is ready."}}});
    auto stored = load_peer_store(first.path()).value().peers;
    EXPECT_EQ(ids_of(stored), (std::vector<std::string>{"old", "FIRSTKEY", "SECONDKEY"}));
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_TRUE(stored[0].revoked_at) << "the revocation in the second window stands";
    EXPECT_FALSE(stored[1].pending_approval);
    EXPECT_TRUE(stored[2].pending_approval);
}

// What a broken connection means, said to the user rather than in the transport's words.
TEST(SyncWorker, FailuresAreSaidInTheUsersWords)
{
    const std::pair<SyncError, std::string> cases[] = {
        {transport_error("pull broken off: io: connection closed by peer"),
         "Pixel 7 stopped in the middle of the sync; it is tried again at the next pass."},
        {transport_error("io: Connection timed out"),
         "Pixel 7 accepted the connection but did not answer; it is tried again at the next pass."},
        {transport_error("timed out waiting for peer authorization"),
         "Pixel 7 accepted the connection but did not answer; it is tried again at the next pass."},
        {unreachable_error("192.0.2.1:12315"),
         "Pixel 7 did not answer at 192.0.2.1:12315: is Grayjay open on the same network?"},
        {pairing_error("the device refused this desktop"), "Pixel 7: pairing failed: the device refused this desktop."},
    };
    for (const auto& [error, said] : cases) EXPECT_EQ(device_failure_text("Pixel 7", error), said);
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
