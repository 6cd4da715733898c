#include "../src/window/quit_signals.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>

namespace {

using kesto_ui::launch::QuitSignals;

struct sigaction handling_of(int signal)
{
    struct sigaction now {};
    ::sigaction(signal, nullptr, &now);
    return now;
}

TEST(QuitSignals, AQuitReachesTheWatcherButAnIgnoredSignalStaysIgnored)
{
    // A job started in the background from a script has SIGINT ignored: it must not end the window.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction earlier_int {};
    ::sigaction(SIGINT, &ignore, &earlier_int);
    ASSERT_EQ(handling_of(SIGTERM).sa_handler, SIG_DFL);

    std::atomic<int> quits{0};
    {
        QuitSignals signals([&] { ++quits; });
        ASSERT_TRUE(signals.active());
        ::raise(SIGINT);
        ::raise(SIGTERM);
        ::raise(SIGTERM);
        // Leaving reads everything raised before it.
    }
    EXPECT_EQ(quits.load(), 2);
    EXPECT_EQ(handling_of(SIGINT).sa_handler, SIG_IGN);
    EXPECT_EQ(handling_of(SIGTERM).sa_handler, SIG_DFL);

    // A second watcher after the first works the same.
    {
        QuitSignals signals([&] { ++quits; });
        ::raise(SIGTERM);
    }
    EXPECT_EQ(quits.load(), 3);
    ::sigaction(SIGINT, &earlier_int, nullptr);
}

} // namespace
