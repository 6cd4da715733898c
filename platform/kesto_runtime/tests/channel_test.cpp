/*
 * Checks what sending and receiving answer when a channel is full, empty, slow or closed. Ends are
 * closed by letting them die, so the inner scopes and moves are part of each check: senders see
 * Closed once the receiver is gone, the receiver once the last sender is gone and the queue is
 * drained.
 */
#include "kesto_runtime/channel.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>

namespace kesto_runtime {
namespace {

// An end built from a bare state would not be counted among the senders.
static_assert(!std::is_constructible_v<Sender<int>, std::shared_ptr<detail::ChannelState<int>>>);
static_assert(!std::is_constructible_v<Receiver<int>, std::shared_ptr<detail::ChannelState<int>>>);

using namespace std::chrono_literals;

TEST(Channel, NonWaitingSendReportsFullAndClosed)
{
    auto [tx, rx] = BoundedChannel<std::string>::open(2);
    EXPECT_TRUE(tx.try_send("a").has_value());
    EXPECT_TRUE(tx.try_send("b").has_value());
    auto full = tx.try_send("c");
    ASSERT_FALSE(full.has_value());
    EXPECT_EQ(full.error().reason, SendError::Full);
    // The refused value comes back with the error, so the caller can try again without having kept
    // a copy.
    EXPECT_EQ(full.error().value, "c");

    EXPECT_EQ(rx.try_recv().value(), "a");
    EXPECT_TRUE(tx.try_send("c").has_value());

    {
        // The receiver dies at the closing brace although `rx` stays in scope: a moved-from end
        // must not keep the channel open.
        auto gone = std::move(rx);
    }
    // Two items were sent and not received, the whole capacity, yet the reason must be Closed and
    // not Full.
    auto closed = tx.try_send("d");
    ASSERT_FALSE(closed.has_value());
    EXPECT_EQ(closed.error().reason, SendError::Closed);
    EXPECT_FALSE(tx.send("e").has_value());
    EXPECT_TRUE(tx.is_closed());
}

TEST(Channel, BlockedSendIsReleasedByReceive)
{
    auto [tx, rx] = BoundedChannel<int>::open(1);
    ASSERT_TRUE(tx.try_send(1).has_value());
    std::atomic<bool> sent{false};
    std::thread sender([&, tx = tx]() mutable {
        EXPECT_TRUE(tx.send(2).has_value());
        sent = true;
    });
    // Gives a send that wrongly returned at once the time to set the flag, which the next check
    // would then catch.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(sent.load());
    EXPECT_EQ(rx.recv().value(), 1);
    sender.join();
    EXPECT_TRUE(sent.load());
    EXPECT_EQ(rx.recv().value(), 2);
}

TEST(Channel, QueuedItemsDrainBeforeClosed)
{
    auto ends = UnboundedChannel<int>::open();
    auto rx = std::move(ends.receiver);
    {
        auto tx = std::move(ends.sender);
        // The copy is a sender of its own, and the channel may close only when both have died at
        // the brace. Items 1, 2 and 3 are still queued then and must come out first, in order.
        auto second = tx;
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(second.try_send(i).has_value());
        EXPECT_EQ(rx.try_recv().value(), 0);
        ASSERT_TRUE(tx.try_send(3).has_value());
    }
    EXPECT_EQ(rx.try_recv().value(), 1);
    EXPECT_EQ(rx.recv_timeout(10ms).value(), 2);
    EXPECT_EQ(rx.recv().value(), 3);
    EXPECT_EQ(rx.try_recv().error(), RecvError::Closed);
    EXPECT_EQ(rx.recv_timeout(10ms).error(), RecvError::Closed);
    EXPECT_FALSE(rx.recv().has_value());
}

TEST(Channel, ReceiveTimesOutAndWakesOnLastSenderGone)
{
    auto ends = BoundedChannel<int>::open(4);
    auto rx = std::move(ends.receiver);
    // While the sender lives, an empty queue is reported as Timeout or Empty, not as Closed.
    EXPECT_EQ(rx.recv_timeout(20ms).error(), RecvError::Timeout);
    EXPECT_EQ(rx.try_recv().error(), RecvError::Empty);
    std::thread dropper([tx = std::move(ends.sender)]() mutable {
        std::this_thread::sleep_for(30ms);
        // Ends the only sender when the body returns, without sending anything, so the `recv`
        // below has to wake up empty-handed.
        auto gone = std::move(tx);
    });
    EXPECT_FALSE(rx.recv().has_value());
    dropper.join();
}

} // namespace
} // namespace kesto_runtime
