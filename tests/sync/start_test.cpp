/*
 * Tests how device sync starts: a secret portal hands over key material, a device key is derived
 * from it, and a worker then takes commands and reports back through events. FakePortal gives a
 * fixed answer, so a test can choose a usable, short or failed secret. The test with the Python
 * peer walks through pairing, approval and sync, then starts again on the same key and state
 * directory. Tests see the status move on by draining events, which wait_for does in a loop.
 */
#include "python_peer.hpp"
#include "start.hpp"

#include "test_support/files.hpp"
#include "test_support/scoped_env.hpp"
#include "test_support/temp_dir.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ambro::sync {
namespace {

using namespace std::chrono_literals;

class FakePortal final : public kesto_keystore::SecretPortal {
public:
    explicit FakePortal(std::expected<base::Bytes, std::string> answer) : answer_(std::move(answer)) {}
    std::expected<kesto_keystore::SecretBytes, std::string> retrieve(std::string_view name) override
    {
        // Noted before the answer is looked at, so failed requests are listed too.
        asked.emplace_back(name);
        if (!answer_) return std::unexpected(answer_.error());
        // Hands out a copy, so that a second start gets the same bytes and with them the same
        // identity.
        return kesto_keystore::SecretBytes(*answer_);
    }
    std::vector<std::string> asked;

private:
    std::expected<base::Bytes, std::string> answer_;
};

TEST(SyncStart, KeyMaterialDecidesTheIdentity)
{
    // 15 bytes are one too few: 16 is accepted below. The key pair function has its own length
    // rule and refuses 31.
    EXPECT_EQ(derive_device_key(base::Bytes(15, 1)).error().text(),
              "device key unavailable: host secret broker returned insufficient key material");
    auto first = derive_device_key(base::Bytes(16, 1)).value();
    auto again = derive_device_key(base::Bytes(16, 1)).value();
    auto other = derive_device_key(base::Bytes(16, 2)).value();
    EXPECT_EQ(public_key_text(first), public_key_text(again));
    EXPECT_NE(public_key_text(first), public_key_text(other));
    EXPECT_EQ(noise_static_keypair(base::Bytes(31, 0)).error().text(),
              "device key unavailable: device key material has an invalid length");

    test_support::TempDir dir;
    test_support::ScopedEnv state("XDG_STATE_HOME", dir.path().string());
    EXPECT_EQ(peers_file_path().value(), dir / "kesto-ambro" / "grayjay-peers.json");
}

TEST(SyncStart, WithoutKeyMaterialThereIsNoWorker)
{
    // A refused request and a secret that is one byte short must end alike, without a worker.
    for (auto answer : {std::expected<base::Bytes, std::string>(std::unexpected(std::string("secret service: locked"))),
                        std::expected<base::Bytes, std::string>(base::Bytes(15, 9))}) {
        FakePortal portal(answer);
        DeviceSyncState state = start_device_sync_with("Kesto Ambro", portal);
        EXPECT_EQ(portal.asked, std::vector<std::string>{"Kesto Ambro"});
        EXPECT_EQ(state.status.kind, SyncStatusKind::Unavailable);
        EXPECT_EQ(state.status.text.rfind("device key unavailable: ", 0), 0u) << state.status.text;
        EXPECT_FALSE(send_sync_command(state, sync_command::Sync{}));
    }
}

// Drains once per "frame" until the status says `text`; bounded, returns as soon as it does.
std::optional<SyncStatus> wait_for(DeviceSyncState& state, std::string_view text, std::vector<SyncSnapshot>& pulled)
{
    auto give_up = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < give_up) {
        auto drained = drain_sync_events(state);
        // Gathered in every round, because a pull can arrive before the status that is waited for.
        pulled.insert(pulled.end(), drained.pulled.begin(), drained.pulled.end());
        if (state.status.text == text) return state.status;
        // A failure ends the wait at once. The result may thus carry another text, which callers
        // have to compare for themselves.
        if (state.status.kind == SyncStatusKind::NeedsAttention) return state.status;
        std::this_thread::sleep_for(5ms);
    }
    return std::nullopt;
}

TEST(SyncStart, PairApproveAndSyncWithAPeerThenRestart)
{
    AMBRO_REQUIRE_PYTHON_PEER();
    // The environment is set before the peer's thread spawns its process and restored after it
    // ends: changing it while another thread execs is a data race.
    test_support::TempDir dir;
    test_support::ScopedEnv state_home("XDG_STATE_HOME", dir.path().string());
    testing::PythonPeer peer({"--steps", "pair,pull,push", "--history", "20"});
    ASSERT_TRUE(peer.ready()) << peer.diagnostics();
    FakePortal portal(base::Bytes(32, 0x5a));
    StartOptions options;
    // Well below the 60 seconds of wait_for, so that a stalled exchange can show up as a status
    // first.
    options.transport.response_timeout = 5s;
    options.transport.io_timeout = 5s;
    std::vector<SyncSnapshot> pulled;
    std::string own_key;
    {
        // The block ends this state before the restart below, so the two do not run side by side
        // on one state directory.
        DeviceSyncState state = start_device_sync_with("Kesto Ambro", portal, options);
        EXPECT_EQ(state.status.text, "Loading approved devices…");
        auto ready = wait_for(state, "Paste a Grayjay pairing invite to add your first device.", pulled);
        ASSERT_TRUE(ready);
        ASSERT_TRUE(ready->own_key);
        own_key = *ready->own_key;

        *state.invite = "  " + peer.invite() + "\n";
        // The blanks and the line break around the invite stand for a careless paste and must not
        // spoil it.
        ASSERT_TRUE(send_pair_command(state, take_pairing_invite(state)));
        auto paired = wait_for(state, "Device authenticated. Review its fingerprint and approve access.", pulled);
        ASSERT_TRUE(paired);
        ASSERT_EQ(paired->text, "Device authenticated. Review its fingerprint and approve access.");
        ASSERT_EQ(paired->devices.size(), 1u);
        EXPECT_EQ(paired->devices[0].id, peer.public_key());
        EXPECT_TRUE(paired->devices[0].pending_approval);

        ASSERT_TRUE(send_approve_command(state, peer.public_key()));
        ASSERT_EQ(wait_for(state, "Device approved. Sync is ready.", pulled)->text, "Device approved. Sync is ready.");
        // The one subscription sent here is the count of 1 that the peer reports as pushed.
        ASSERT_TRUE(send_sync_command(state, sync_command::Sync{SyncSnapshot{{"https://www.youtube.com/channel/UCmine"}, {}, {}, {}}}));
        auto synced = wait_for(state, "Device sync is up to date.", pulled);
        ASSERT_TRUE(synced);
        EXPECT_EQ(synced->text, "Device sync is up to date.");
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
    // Compares an optional with a string: an absent key would count as unequal.
    EXPECT_EQ(ready->own_key, own_key);
    EXPECT_EQ(ready->devices.size(), 1u);
    bool named = false;
    // On Linux each thread has a directory here, and its comm file holds the name followed by a
    // line break. The check needs restarted to be alive.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        named = named || test_support::read_file(task.path() / "comm") == "ambro-gj-sync\n";
    EXPECT_TRUE(named);
}

} // namespace
} // namespace ambro::sync

namespace ambro::sync {
namespace {

TEST(SyncStart, WithoutASecretServiceTheFeatureIsUnavailable)
{
    test_support::TempDir dir;
    // The address names a socket that was never created in the fresh directory, so connecting
    // fails whatever the machine runs.
    test_support::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir / "no-bus").string());
    test_support::ScopedEnv display("DISPLAY", std::nullopt);
    DeviceSyncState state = start_device_sync("Kesto Ambro test");
    EXPECT_EQ(state.status.kind, SyncStatusKind::Unavailable);
    EXPECT_EQ(state.status.text.rfind("device key unavailable: secret service: ", 0), 0u) << state.status.text;
    EXPECT_FALSE(state.commands);
}

} // namespace
} // namespace ambro::sync
