// The application and the device-sync worker against the phone-like peer, over 127.0.0.1.

#include "app_harness.hpp"

#include "desktop_subscriptions.hpp"
#include "grayjay_peer/python_peer.hpp"
#include "grayjay_transport.hpp"
#include "worker.hpp"

#include <test_support/child_process.hpp>

#include <gtest/gtest.h>

#include <thread>

namespace ambro::app {
namespace {

using testing::Harness;

// Channels subscribed from channel pages are stored as bare ids, and the first offer goes out
// before any fetch has brought a channel record. The desktop's record holds both channels from
// an earlier run: the offer still names them, so no removal of them reaches the phone.
TEST(DeviceSyncPeer, ChannelPageSubscriptionsWithNothingFetchedPushNoRemoval)
{
    // The peer needs Python and more from the machine. A developer's run skips without it, but on
    // CI the test fails, so that lost coverage does not pass unseen.
    std::string missing = grayjay_peer::python_peer_missing();
    if (!missing.empty()) {
        if (test_support::on_ci()) FAIL() << missing;
        GTEST_SKIP() << missing;
    }
    Harness harness;
    const std::string a = "UCaaaaaaaaaaaaaaaaaaaaaa";
    const std::string b = "UCbbbbbbbbbbbbbbbbbbbbbb";
    std::filesystem::path state = harness.dir / "state";
    std::filesystem::path phone = harness.dir / "phone.json";
    // Must be on disk before the worker starts. It lists both channels as already synced, so an
    // offer without them would read as two removals.
    ASSERT_TRUE(sync::save_desktop_subscriptions(state / "grayjay-desktop-subscriptions.json",
                                                 {{{"channel/" + a, 1650000000}, {"channel/" + b, 1650000000}}, {}}));
    auto keys = noise::generate_keypair();
    // The peer is told the public half of the key pair the worker's transport uses, and both sides
    // are given the same peers file path.
    grayjay_peer::PythonPeer peer({"--steps", "pull,push", "--history", "0", "--state", phone.string(),
                                   "--know-desktop", sync::encode_base64(keys.public_key), "--peers-file",
                                   (state / "grayjay-peers.json").string()});
    ASSERT_TRUE(peer.ready()) << peer.diagnostics();

    std::thread worker;
    AppSetup setup = harness.setup();
    // Replaces the harness's own hook with one that runs the real worker, so the harness's
    // sync_events and sync_commands stay empty in this test.
    setup.start_sync = [&] {
        auto commands = kesto_runtime::BoundedChannel<SyncCommand>::open(sync_command_capacity);
        auto events = kesto_runtime::UnboundedChannel<SyncEvent>::open();
        sync::TransportSettings settings;
        // The peer holds no history to send, so this wait is kept short.
        settings.history_wait = std::chrono::seconds(1);
        // The thread owns its channel ends and the transport; the lambda is mutable so that it can
        // move them on into the worker.
        worker = std::thread([receiver = std::move(commands.receiver), sender = std::move(events.sender),
                              path = state / "grayjay-peers.json",
                              transport = std::make_unique<sync::GrayjaySyncTransport>(keys, "Kesto Ambro",
                                                                                       settings)]() mutable {
            sync::device_sync_worker_main(std::move(receiver), std::move(sender), path, "OWN=", std::move(transport));
        });
        DeviceSyncState device;
        device.commands.emplace(std::move(commands.sender));
        device.events.emplace(std::move(events.receiver));
        device.status = {SyncStatusKind::Ready, "Loading approved devices…", {}, std::nullopt};
        // Its events wake the loop, as the started program's do.
        return woken_device_sync(std::move(device));
    };
    {
        // The application lives in this block so that it and its command sender are gone before
        // the worker is joined.
        AmbroApp app = with_live_services(build_app_state(std::move(setup)));
        app.start_services();
        // Toggled by bare id while no channel record exists, which is the case under test.
        for (const std::string& id : {a, b}) harness.carry_out(app, intent::ToggleSubscription{id});
        const std::string done =
            "Pulled from every approved device; subscriptions sent. No watch history came from Phone 0.";
        (void)testing::run_until(
            [&] {
                harness.sync(app);
                return app.needs_idle_sync();
            },
            [&] {
                // Trouble ends the wait too, so a failed sync shows its status text in the check
                // below without using up the full bound.
                return app.history().devices().status.text == done ||
                       app.history().devices().status.kind == SyncStatusKind::NeedsAttention;
            });
        EXPECT_EQ(app.history().devices().status.text, done);
        EXPECT_TRUE(app.model().fetched.channels.empty()) << "nothing was fetched";
        EXPECT_EQ(app.model().library.subscriptions.size(), 5u) << "the two here and the phone's three";
    }
    worker.join();

    // Read after the join, when the worker has finished its side of the exchange.
    auto reports = peer.reports();
    EXPECT_EQ(grayjay_peer::find_event(reports, "error"), nullptr) << peer.diagnostics();
    const json::Tree* pushed = grayjay_peer::find_event(reports, "pushed");
    ASSERT_TRUE(pushed) << peer.diagnostics();
    // The point of the test: no removals at all, and below, both bare ids sent as full channel
    // addresses.
    EXPECT_EQ(json::write_compact(*grayjay_peer::member(*pushed, "removals")), "{}");
    EXPECT_EQ(json::write_compact(*grayjay_peer::member(*pushed, "added")),
              "[\"https://www.youtube.com/channel/" + a + "\",\"https://www.youtube.com/channel/" + b + "\"]");
}

} // namespace
} // namespace ambro::app
