/*
 * Runs the current test again, alone, in a second process of the same binary under
 * dbus-run-session, and reports the outcome as assertions of the calling test. It must be called
 * from inside a running test, whose name makes the filter.
 */
#include "test_support/private_bus.hpp"

#include "test_support/scoped_env.hpp"

#include <kesto_spawn/run.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace test_support {

void run_on_private_bus(const char* marker)
{
    using namespace std::chrono_literals;
    auto self = std::filesystem::read_symlink("/proc/self/exe");
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    ScopedEnv set(marker, "1");
    // Inside the test's own time-out, so that a hung run still reports.
    auto run = kesto_spawn::run("dbus-run-session", {"--", self.string(), filter}, {1 << 20, 110s});
    ASSERT_TRUE(run) << "dbus-run-session is required: " << run.error().text();
    EXPECT_TRUE(run->status.success()) << run->stdout_bytes << run->stderr_bytes;
    // The exit status is not enough: gtest also exits with success when the filter matches nothing
    // or the test is skipped.
    EXPECT_NE(run->stdout_bytes.find("[  PASSED  ] 1 test"), std::string::npos) << run->stdout_bytes;
}

} // namespace test_support
