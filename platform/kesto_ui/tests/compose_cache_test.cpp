/*
 * Checks how `use_compose_cache` readies a folder under a given root and names it in
 * XCOMPOSECACHE, and when it declines and leaves the variable alone. Each test has its own
 * temporary folder and controls the variable through `ScopedEnv`.
 */
#include "../src/window/compose_cache.hpp"

#include "test_support/scoped_env.hpp"
#include "test_support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace kesto_ui::launch {
namespace {

namespace fs = std::filesystem;
using test_support::ScopedEnv;

// An unset variable and an empty one read the same here.
std::string compose_env()
{
    const char* value = std::getenv("XCOMPOSECACHE");
    return value ? value : "";
}

TEST(ComposeCache, PointsXlibAtAPrivateFolderOfTheProgram)
{
    test_support::TempDir root;
    ScopedEnv unset("XCOMPOSECACHE", std::nullopt);
    // A folder left group-writable (by hand, or an old umask) would make Xlib refuse it.
    fs::create_directories(root / "ambro/compose");
    fs::permissions(root / "ambro/compose", fs::perms::group_write | fs::perms::others_write, fs::perm_options::add);

    auto folder = use_compose_cache(root.path(), "ambro");
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(*folder, root / "ambro/compose");
    EXPECT_EQ(compose_env(), folder->string());
    // Only the nine permission bits are compared: the write bits added above must be gone, leaving
    // 0700.
    EXPECT_EQ(fs::status(*folder).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST(ComposeCache, LeavesTheUsersChoiceAndSetsNothingItCannotUse)
{
    test_support::TempDir root;
    {
        ScopedEnv named("XCOMPOSECACHE", "/home/u/.compose-cache");
        EXPECT_FALSE(use_compose_cache(root.path(), "ambro").has_value());
        EXPECT_EQ(compose_env(), "/home/u/.compose-cache");
        EXPECT_FALSE(fs::exists(root / "ambro"));
    }
    ScopedEnv unset("XCOMPOSECACHE", std::nullopt);
    // A regular file cannot hold subfolders, so this root is unusable, while the second call below
    // has no root at all.
    std::ofstream(root / "file") << "not a folder";
    EXPECT_FALSE(use_compose_cache(root / "file", "ambro").has_value());
    EXPECT_FALSE(use_compose_cache(std::nullopt, "ambro").has_value());
    EXPECT_EQ(compose_env(), "");
}

} // namespace
} // namespace kesto_ui::launch
