// The program a user starts on a desktop that lacks a piece the window does not need to open:
// without a session bus a sanitized run still ends with 0.
#include "e2e_support.hpp"

#include "test_support/scoped_env.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace ambro::app::e2e;

using SystemLibraries = WindowTest;

TEST_F(SystemLibraries, AWindowRunWithoutASessionBusEndsCleanly)
{
    // No address and no bus in the runtime folder: the desktop libraries try to start one and fail.
    test_support::ScopedEnv no_bus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    Session session(report);
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(window_showing("search_input"));
    EXPECT_EQ(session.quit(), 0) << "a sanitized run without a session bus must end with 0";
}

} // namespace
