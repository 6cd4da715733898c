/*
 * Checks that probe_settings_from_env() carries each listed environment variable into its own
 * settings field, and that a variable set to an empty string leaves the default in place. A table
 * pairs each variable with a lambda that reads the field it moves, and one loop makes both checks
 * on every row through that same lambda.
 */
#include "probes/probe_settings.hpp"

#include <test_support/scoped_env.hpp>

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <functional>
#include <vector>

namespace ambro::probes {
namespace {

// The probes reach exactly what the program would: every variable the program honours moves
// the probe's origin or tool with it.
TEST(ProbeSettingsFromEnv, EveryVariableTheProgramHonours)
{
    struct Case {
        const char* variable;
        // Returns a string for every row. The instance list is joined with commas, so a list of
        // one address compares like a plain field.
        std::function<std::string(const ProbeSettings&)> field;
    };
    const std::vector<Case> cases = {
        {"KESTO_AMBRO_WEB_ORIGIN", [](const ProbeSettings& s) { return s.endpoints.web_origin; }},
        {"KESTO_AMBRO_MUSIC_ORIGIN", [](const ProbeSettings& s) { return s.endpoints.music_origin; }},
        {"KESTO_AMBRO_MOBILE_ORIGIN", [](const ProbeSettings& s) { return s.endpoints.mobile_origin; }},
        {"KESTO_AMBRO_INNERTUBE_ORIGIN", [](const ProbeSettings& s) { return s.endpoints.innertube_api_origin; }},
        {"KESTO_AMBRO_IMAGE_ORIGIN", [](const ProbeSettings& s) { return s.endpoints.image_origin; }},
        {"KESTO_AMBRO_SHORT_LINK_ORIGIN", [](const ProbeSettings& s) { return s.endpoints.short_link_origin; }},
        {"KESTO_AMBRO_SPONSORBLOCK_ORIGIN", [](const ProbeSettings& s) { return s.endpoints.sponsorblock_origin; }},
        {"KESTO_AMBRO_DEARROW_THUMB_ORIGIN",
         [](const ProbeSettings& s) { return s.endpoints.dearrow_thumbnail_origin; }},
        {"KESTO_AMBRO_DISLIKE_ORIGIN", [](const ProbeSettings& s) { return s.endpoints.return_dislike_origin; }},
        {"KESTO_AMBRO_YTDLP", [](const ProbeSettings& s) { return s.ytdlp_program; }},
        {"KESTO_AMBRO_INVIDIOUS_BUILTIN",
         [](const ProbeSettings& s) { return fmt::format("{}", fmt::join(s.endpoints.invidious_instances, ",")); }},
    };
    // The expected defaults come from a default-constructed ProbeSettings, so they can change
    // without an edit to the table.
    const ProbeSettings built_in;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variable);
        {
            // The inner block ends this ScopedEnv before the second one for the same variable is
            // created, so the two never overlap.
            test_support::ScopedEnv set(c.variable, "http://127.0.0.1:9/moved");
            EXPECT_EQ(c.field(probe_settings_from_env()), "http://127.0.0.1:9/moved");
        }
        test_support::ScopedEnv empty(c.variable, "");
        EXPECT_EQ(c.field(probe_settings_from_env()), c.field(built_in));
    }
}

} // namespace
} // namespace ambro::probes
