// Started where no display is named, the program says so and ends at once with a failure, instead
// of running unseen on a video driver that draws nowhere.
#include "test_support/temp_dir.hpp"

#include <kesto_spawn/run.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view no_display = "Error: No display could be opened:";

// The program under `env`, with no display named, its folders in `dir` and every service origin at
// a closed loopback port, so nothing it might start reaches a network.
kesto_spawn::Output run_without_display(const test_support::TempDir& dir)
{
    std::vector<std::string> args{"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "SDL_VIDEODRIVER"};
    const std::string home = dir.path().string();
    for (std::string setting : {"HOME=" + home, "XDG_DATA_HOME=" + home + "/data", "XDG_CACHE_HOME=" + home + "/cache",
                                "XDG_STATE_HOME=" + home + "/state", "XDG_CONFIG_HOME=" + home + "/config",
                                "XDG_RUNTIME_DIR=" + home + "/run"})
        args.push_back(setting);
    for (const char* origin :
         {"WEB", "MUSIC", "MOBILE", "INNERTUBE", "IMAGE", "SHORT_LINK", "SPONSORBLOCK", "DEARROW_THUMB", "DISLIKE"})
        args.push_back(std::string("KESTO_AMBRO_") + origin + "_ORIGIN=http://127.0.0.1:9");
    args.push_back("KESTO_AMBRO_INVIDIOUS_BUILTIN=http://127.0.0.1:9");
    args.push_back(AMBRO_PROGRAM);
    // A bound for a program that would otherwise run on, not a measure of its speed.
    auto ran = kesto_spawn::run("env", args, {std::size_t{1} << 20, std::chrono::seconds(60)});
    EXPECT_TRUE(ran.has_value()) << (ran ? "" : ran.error().text());
    return ran ? *ran : kesto_spawn::Output{};
}

TEST(NoDisplay, TheProgramSaysSoAndFails)
{
    test_support::TempDir dir;
    std::filesystem::create_directories(dir / "run");
    kesto_spawn::Output out = run_without_display(dir);
    EXPECT_EQ(out.status.code, 1) << out.stderr_bytes;
    EXPECT_NE(out.stderr_bytes.find(no_display), std::string::npos) << out.stderr_bytes;
}

} // namespace
