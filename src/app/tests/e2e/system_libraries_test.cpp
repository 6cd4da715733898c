// The program a user starts on a desktop that lacks a piece the window does not need to open: a
// libcurl too old to serve is named in the window, and the window still settles; without a session
// bus a sanitized run still ends with 0.
#include "e2e_support.hpp"

#include "test_support/scoped_env.hpp"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <string>

namespace {

using namespace ambro::app::e2e;

using SystemLibraries = WindowTest;

// The file of a loaded library, found through one of its functions.
std::string library_file(const char* library, const char* symbol)
{
    void* handle = ::dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return {};
    Dl_info info{};
    void* address = ::dlsym(handle, symbol);
    std::string file = address && ::dladdr(address, &info) && info.dli_fname ? info.dli_fname : "";
    ::dlclose(handle);
    return file;
}

TEST_F(SystemLibraries, ALibcurlWithoutItsFunctionsIsNamedInTheWindow)
{
    // zlib under libcurl's name: found by the loader first, and lacking every libcurl function, as
    // a libcurl older than the client needs lacks the newer ones.
    const std::string zlib = library_file("libz.so.1", "zlibVersion");
    ASSERT_FALSE(zlib.empty()) << "zlib was not found";
    const auto hidden = dir / "libraries";
    std::filesystem::create_directories(hidden);
    std::filesystem::copy_file(zlib, hidden / "libcurl.so.4");
    test_support::ScopedEnv libraries("LD_LIBRARY_PATH", hidden.string());

    Session session(report);
    ASSERT_TRUE(session.started());
    auto named = wait_for(report, [](const Report& r) {
        return r.line("lasting").find("libcurl.so.4 lacks curl_global_init") != std::string::npos;
    });
    EXPECT_TRUE(named) << "the window never named libcurl; last report:\n" << last_report();
    // The catalogue still comes through yt-dlp: the status leaves "connecting…".
    auto settled = wait_for(report, [](const Report& r) { return r.line("status") != "connecting…"; });
    EXPECT_TRUE(settled) << "the status never left connecting; last report:\n" << last_report();
    EXPECT_EQ(session.quit(), 0);
}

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
