#include "python_peer.hpp"
#include "start.hpp"

#include "test_support/child_process.hpp"
#include "test_support/files.hpp"
#include "test_support/scoped_env.hpp"
#include "test_support/temp_dir.hpp"

#include "kesto_spawn/run.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <stop_token>
#include <thread>

namespace ambro::sync {
namespace {

using namespace std::chrono_literals;

class FakePortal final : public kesto_keystore::SecretPortal {
public:
    explicit FakePortal(std::expected<base::Bytes, std::string> answer) : answer_(std::move(answer)) {}
    std::expected<kesto_keystore::SecretBytes, std::string> retrieve(std::string_view name) override
    {
        asked.emplace_back(name);
        if (!answer_) return std::unexpected(answer_.error());
        return kesto_keystore::SecretBytes(*answer_);
    }
    std::vector<std::string> asked;

private:
    std::expected<base::Bytes, std::string> answer_;
};

TEST(SyncStart, KeyMaterialDecidesTheIdentity)
{
    EXPECT_EQ(derive_device_key(base::Bytes(15, 1)).error().text(),
              "device key unavailable: host secret broker returned insufficient key material");
    auto first = derive_device_key(base::Bytes(16, 1)).value();
    auto again = derive_device_key(base::Bytes(16, 1)).value();
    auto other = derive_device_key(base::Bytes(16, 2)).value();
    EXPECT_EQ(public_key_text(first), public_key_text(again));
    EXPECT_NE(public_key_text(first), public_key_text(other));
    EXPECT_EQ(noise_static_keypair(base::Bytes(31, 0)).error().text(),
              "device key unavailable: device key material has an invalid length");
    // SHA-256 of the 34-byte label "kesto.ambro.grayjay-device-key.v1" and its NUL, then the
    // material, as the private key: computed apart from this code, with another X25519. Paired
    // phones know the desktop by this key: a change of label would unpair them all.
    base::Bytes counting(16);
    for (std::size_t i = 0; i < counting.size(); ++i) counting[i] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(public_key_text(derive_device_key(counting).value()), "ILqiGo4OU895z25k16wvGxsqNT+orB4zBnDMbyq8Jjo=");

    test_support::TempDir dir;
    test_support::ScopedEnv state("XDG_STATE_HOME", dir.path().string());
    EXPECT_EQ(peers_file_path().value(), dir / "kesto-ambro" / "grayjay-peers.json");
}

// Drains once per "frame" until the status says `text`, needs attention or says the feature is
// unavailable; bounded, returns as soon as it does.
std::optional<SyncStatus> wait_for(DeviceSyncState& state, std::string_view text, std::vector<SyncSnapshot>& pulled)
{
    auto give_up = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < give_up) {
        auto drained = drain_sync_events(state);
        pulled.insert(pulled.end(), drained.pulled.begin(), drained.pulled.end());
        if (state.status.text == text) return state.status;
        if (state.status.kind == SyncStatusKind::NeedsAttention || state.status.kind == SyncStatusKind::Unavailable)
            return state.status;
        std::this_thread::sleep_for(5ms);
    }
    return std::nullopt;
}

// Whether a thread of this process carries the worker's name; threads may end while they are listed.
bool sync_thread_runs()
{
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name == "ambro-gj-sync") return true;
    }
    return false;
}

// The worker ends once its commands close. Waiting until its thread is gone keeps the test's process
// from ending while the thread still frees what it holds (its crypto library's per-thread state).
void end_worker(DeviceSyncState& state)
{
    state.commands.reset();
    auto give_up = std::chrono::steady_clock::now() + 30s;
    while (sync_thread_runs() && std::chrono::steady_clock::now() < give_up) std::this_thread::sleep_for(5ms);
    EXPECT_FALSE(sync_thread_runs()) << "the device-sync worker did not end";
}

// The peers file in a folder of the test's own, handed in rather than set in the environment:
// the environment is not changed while threads run.
StartOptions in_folder(const test_support::TempDir& dir)
{
    StartOptions options;
    options.peers_path = dir / "kesto-ambro" / "grayjay-peers.json";
    return options;
}

TEST(SyncStart, WithoutKeyMaterialThereIsNoWorker)
{
    test_support::TempDir dir;
    for (auto answer : {std::expected<base::Bytes, std::string>(std::unexpected(std::string("secret service: locked"))),
                        std::expected<base::Bytes, std::string>(base::Bytes(15, 9))}) {
        auto portal = std::make_shared<FakePortal>(answer);
        DeviceSyncState state = start_device_sync_with("Kesto Ambro", portal, in_folder(dir));
        std::vector<SyncSnapshot> pulled;
        auto settled = wait_for(state, "", pulled);
        ASSERT_TRUE(settled);
        EXPECT_EQ(portal->asked, std::vector<std::string>{"Kesto Ambro"});
        EXPECT_EQ(settled->kind, SyncStatusKind::Unavailable);
        // Without the keyring the user is told what device sync needs; bad key material keeps its own words.
        EXPECT_EQ(settled->text,
                  answer ? std::string("device key unavailable: host secret broker returned insufficient key material")
                         : std::string("Device sync needs a session bus and the desktop's keyring (the Secret "
                                       "Service); the keyring could not be used."))
            << settled->text;
        EXPECT_FALSE(state.commands);
        EXPECT_FALSE(send_sync_command(state, sync_command::Sync{}));
        end_worker(state);
    }
}

// A keyring that prompts to be unlocked, or does not answer for the bus's whole timeout, holds
// only the worker: the start returns at once and the feature comes up when the key arrives.
TEST(SyncStart, AKeyringThatDoesNotAnswerHoldsOnlyTheWorker)
{
    class HeldPortal final : public kesto_keystore::SecretPortal {
    public:
        std::expected<kesto_keystore::SecretBytes, std::string> retrieve(std::string_view) override
        {
            released.get_future().wait();
            return kesto_keystore::SecretBytes(base::Bytes(32, 7));
        }
        std::promise<void> released;
    };
    test_support::TempDir dir;
    auto portal = std::make_shared<HeldPortal>();
    DeviceSyncState state = start_device_sync_with("Kesto Ambro", portal, in_folder(dir));
    EXPECT_EQ(state.status.text, "Loading approved devices…");
    EXPECT_TRUE(send_sync_command(state, sync_command::Sync{}));
    std::vector<SyncSnapshot> pulled;
    EXPECT_FALSE(drain_sync_events(state).status_changed);
    portal->released.set_value();
    auto ready = wait_for(state, "Paste a Grayjay pairing invite to add your first device.", pulled);
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->text, "Paste a Grayjay pairing invite to add your first device.");
    // The key the settings card shows, from the held material (computed as above).
    EXPECT_EQ(ready->own_key, "xinK8ArlDhqlxokW+9LUYaG8y0J9TuUObD4fv1o12zk=");
    end_worker(state);
}

TEST(SyncStart, PairApproveAndSyncWithAPeerThenRestart)
{
    AMBRO_REQUIRE_PYTHON_PEER();
    test_support::TempDir dir;
    testing::PythonPeer peer({"--steps", "pair,pull,push", "--history", "20"});
    ASSERT_TRUE(peer.ready()) << peer.diagnostics();
    auto portal = std::make_shared<FakePortal>(base::Bytes(32, 0x5a));
    StartOptions options = in_folder(dir);
    options.transport.response_timeout = 5s;
    options.transport.io_timeout = 5s;
    std::vector<SyncSnapshot> pulled;
    std::string own_key;
    {
        DeviceSyncState state = start_device_sync_with("Kesto Ambro", portal, options);
        EXPECT_EQ(state.status.text, "Loading approved devices…");
        auto ready = wait_for(state, "Paste a Grayjay pairing invite to add your first device.", pulled);
        ASSERT_TRUE(ready);
        ASSERT_TRUE(ready->own_key);
        own_key = *ready->own_key;

        *state.invite.lock() = "  " + peer.invite() + "\n";
        ASSERT_TRUE(send_pair_command(state, take_pairing_invite(state)));
        auto paired = wait_for(state, "Device authenticated. Review its fingerprint and approve access.", pulled);
        ASSERT_TRUE(paired);
        ASSERT_EQ(paired->text, "Device authenticated. Review its fingerprint and approve access.");
        ASSERT_EQ(paired->devices.size(), 1u);
        EXPECT_EQ(paired->devices[0].id, peer.public_key());
        EXPECT_TRUE(paired->devices[0].pending_approval);

        ASSERT_TRUE(send_approve_command(state, peer.public_key()));
        ASSERT_EQ(wait_for(state, "Device approved. Sync is ready.", pulled)->text, "Device approved. Sync is ready.");
        ASSERT_TRUE(send_sync_command(
            state, sync_command::Sync{SyncSnapshot{{"https://www.youtube.com/channel/UCmine"}, {}, {}, {}}}));
        auto synced = wait_for(state, "Pulled from every approved device; subscriptions sent.", pulled);
        ASSERT_TRUE(synced);
        EXPECT_EQ(synced->text, "Pulled from every approved device; subscriptions sent.");
        EXPECT_TRUE(synced->devices.at(0).last_sync_at);
    }
    ASSERT_EQ(pulled.size(), 1u);
    EXPECT_EQ(pulled[0].subscriptions.size(), 3u);
    EXPECT_EQ(pulled[0].history.size(), 20u);
    auto reports = peer.reports();
    const json::Tree* pushed = testing::find_event(reports, "pushed");
    ASSERT_TRUE(pushed) << peer.diagnostics();
    EXPECT_EQ(testing::number_of(testing::member(*pushed, "count")), 1);

    // A restart derives the same key and restores the approved device.
    DeviceSyncState restarted = start_device_sync_with("Kesto Ambro", portal, options);
    std::vector<SyncSnapshot> none;
    auto ready = wait_for(restarted, "Approved devices are ready to sync.", none);
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->own_key, own_key);
    EXPECT_EQ(ready->devices.size(), 1u);
    EXPECT_TRUE(sync_thread_runs());
    end_worker(restarted);
}

} // namespace
} // namespace ambro::sync

namespace ambro::sync {
namespace {

TEST(SyncStart, WithoutASecretServiceTheFeatureIsUnavailable)
{
    test_support::TempDir dir;
    test_support::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir / "no-bus").string());
    test_support::ScopedEnv display("DISPLAY", std::nullopt);
    test_support::ScopedEnv state_home("XDG_STATE_HOME", dir.path().string());
    DeviceSyncState state = start_device_sync("Kesto Ambro test");
    std::vector<SyncSnapshot> pulled;
    auto settled = wait_for(state, "", pulled);
    // The environment is put back only once the worker, which reads it, has ended.
    end_worker(state);
    ASSERT_TRUE(settled);
    EXPECT_EQ(settled->kind, SyncStatusKind::Unavailable);
    EXPECT_EQ(settled->text, "Device sync needs a session bus and the desktop's keyring (the Secret Service); the "
                             "keyring could not be used.");
    EXPECT_FALSE(state.commands);
}

// A real Secret Service: a private session bus with gnome-keyring on it, torn down with the test.
class PrivateKeyring {
public:
    explicit PrivateKeyring(const test_support::TempDir& dir) : address_file_(dir / "bus-address")
    {
        std::filesystem::create_directories(dir / "run");
        std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all);
        std::string home = dir.path().string();
        // The address is published once the keyring owns its name on the bus.
        std::string script =
            "export HOME='" + home + "' XDG_DATA_HOME='" + home + "/data' XDG_RUNTIME_DIR='" + home +
            "/run'; "
            "printf 'test-password' | gnome-keyring-daemon --unlock --components=secrets --foreground >/dev/null 2>&1 "
            "& "
            "until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
            "org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true; do sleep "
            "0.05; done; "
            "printf '%s' \"$DBUS_SESSION_BUS_ADDRESS\" > '" +
            address_file_.string() +
            ".tmp'; "
            "mv '" +
            address_file_.string() + ".tmp' '" + address_file_.string() +
            "'; "
            "exec sleep 120";
        runner_ = std::thread([this, script] {
            (void)kesto_spawn::run("dbus-run-session", {"--", "/bin/sh", "-c", script},
                                   {1 << 16, std::chrono::seconds(150)}, stop_.get_token());
        });
        auto give_up = std::chrono::steady_clock::now() + 30s;
        while (!std::filesystem::exists(address_file_) && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(10ms);
    }
    ~PrivateKeyring()
    {
        stop_.request_stop();
        runner_.join();
    }
    std::optional<std::string> address() const
    {
        if (!std::filesystem::exists(address_file_)) return std::nullopt;
        return test_support::read_file(address_file_);
    }

private:
    std::filesystem::path address_file_;
    std::stop_source stop_;
    std::thread runner_;
};

std::optional<std::string> missing_keyring_tool()
{
    for (const char* tool : {"/usr/bin/dbus-run-session", "/usr/bin/gnome-keyring-daemon", "/usr/bin/dbus-send"}) {
        if (!std::filesystem::exists(tool)) return tool;
    }
    return std::nullopt;
}

#define AMBRO_REQUIRE_KEYRING_TOOLS()                                                                                  \
    do {                                                                                                               \
        if (auto missing = missing_keyring_tool()) {                                                                   \
            if (test_support::on_ci()) FAIL() << *missing << " is not installed";                                      \
            GTEST_SKIP() << *missing << " is not installed";                                                           \
        }                                                                                                              \
    } while (false)

// A private keyring as the session's secret service, and device sync's state beside it, while it lives.
class KeyringSession {
public:
    KeyringSession() : keyring_(dir_)
    {
        if (auto address = keyring_.address()) {
            bus_.emplace("DBUS_SESSION_BUS_ADDRESS", *address);
            state_home_.emplace("XDG_STATE_HOME", (dir_ / "state").string());
        }
    }
    bool up() const { return bus_.has_value(); }

private:
    test_support::TempDir dir_;
    PrivateKeyring keyring_;
    std::optional<test_support::ScopedEnv> bus_;
    std::optional<test_support::ScopedEnv> state_home_;
};

// One start of device sync: the device key it shows once ready; none, with the failure recorded,
// when it never got there.
std::optional<std::string> own_key_of_a_start()
{
    DeviceSyncState state = start_device_sync("Kesto Ambro test");
    std::vector<SyncSnapshot> pulled;
    auto ready = wait_for(state, "Paste a Grayjay pairing invite to add your first device.", pulled);
    if (!ready || !ready->own_key) ADD_FAILURE() << "device sync never showed its key: " << state.status.text;
    end_worker(state);
    return ready ? ready->own_key : std::nullopt;
}

TEST(SyncStart, ASecretServiceKeepsTheDeviceKeyAcrossStarts)
{
    AMBRO_REQUIRE_KEYRING_TOOLS();
    KeyringSession session;
    ASSERT_TRUE(session.up()) << "the keyring did not come up on its private bus";
    std::vector<std::optional<std::string>> keys;
    for (int start = 0; start < 2; ++start) {
        auto key = own_key_of_a_start();
        ASSERT_TRUE(key);
        keys.push_back(key);
    }
    EXPECT_EQ(keys[0], keys[1]) << "the second start reads the key material the first one stored";
    EXPECT_EQ(decode_base64_any(*keys[0]).value().size(), 32u);
}

// The session bus of one start can be gone by the next (a new login session): the later start
// reaches the bus the environment names then, not the closed connection to the first.
TEST(SyncStart, AStartAfterTheSessionBusWasReplacedReachesTheNewOne)
{
    AMBRO_REQUIRE_KEYRING_TOOLS();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        KeyringSession session;
        ASSERT_TRUE(session.up()) << "the keyring did not come up on its private bus";
        EXPECT_TRUE(own_key_of_a_start());
    }
}

} // namespace
} // namespace ambro::sync
