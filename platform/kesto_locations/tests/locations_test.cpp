/*
 * Checks the folder lookups against controlled environment values, set through ScopedEnv objects
 * whose scopes keep one case from leaking into the next. The cases cover a usable variable, the
 * fallback under HOME, and the absence of both.
 */
#include "kesto_locations/locations.hpp"

#include "test_support/scoped_env.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kesto_locations {
namespace {

using test_support::ScopedEnv;

TEST(Locations, EnvDirCountsOnlyNonEmptyAbsoluteValues)
{
    // A null value stands for an unset variable, as distinct from one set to the empty string;
    // both must give no folder.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {nullptr, std::nullopt},
        {"", std::nullopt},
        {"relative/dir", std::nullopt},
        {"/abs/state", "/abs/state"},
    };
    for (const auto& [value, expected] : cases) {
        ScopedEnv env("AMBRO_TEST_DIR", value ? std::optional<std::string>(value) : std::nullopt);
        auto dir = env_dir("AMBRO_TEST_DIR");
        EXPECT_EQ(dir ? std::optional(dir->string()) : std::nullopt, expected) << (value ? value : "unset");
    }
}

TEST(Locations, DataStateAndCacheDirsFollowXdgAndHome)
{
    // HOME holds for all the blocks below, so that each fallback has a known answer.
    ScopedEnv home("HOME", "/home/u");
    {
        ScopedEnv data("XDG_DATA_HOME", std::nullopt);
        EXPECT_EQ(data_dir().value(), "/home/u/.local/share");
    }
    {
        ScopedEnv data("XDG_DATA_HOME", "/data");
        EXPECT_EQ(data_dir().value(), "/data");
    }
    {
        ScopedEnv state("XDG_STATE_HOME", std::nullopt);
        EXPECT_EQ(state_dir().value(), "/home/u/.local/state");
    }
    {
        ScopedEnv state("XDG_STATE_HOME", "/state");
        EXPECT_EQ(state_dir().value(), "/state");
    }
    {
        ScopedEnv cache("XDG_CACHE_HOME", std::nullopt);
        EXPECT_EQ(cache_dir().value(), "/home/u/.cache");
    }
    {
        ScopedEnv cache("XDG_CACHE_HOME", "/cache");
        EXPECT_EQ(cache_dir().value(), "/cache");
    }
    // From here both sources are unusable: the relative XDG values are passed over, and the empty
    // HOME leaves nothing to fall back on. With "/home/u" still in force, data_dir would answer
    // "/home/u/.local/share" instead.
    ScopedEnv no_home("HOME", "");
    ScopedEnv data("XDG_DATA_HOME", "rel");
    ScopedEnv state("XDG_STATE_HOME", "rel");
    ScopedEnv cache("XDG_CACHE_HOME", "rel");
    EXPECT_FALSE(data_dir().has_value());
    EXPECT_FALSE(state_dir().has_value());
    EXPECT_FALSE(cache_dir().has_value());
}

TEST(Locations, TempDirFallsBackToTmp)
{
    // A relative TMPDIR is passed over like an unset one.
    ScopedEnv tmp("TMPDIR", "x");
    EXPECT_EQ(temp_dir(), "/tmp");
    ScopedEnv abs("TMPDIR", "/var/tmp");
    EXPECT_EQ(temp_dir(), "/var/tmp");
}

} // namespace
} // namespace kesto_locations
