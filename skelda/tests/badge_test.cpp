#include "skelda/response/badge.hpp"

#include "test_support.hpp"

#include <gtest/gtest.h>

namespace skelda::response {
namespace {

using testing::error_of;

TEST(Badges, StylesWithoutFallback)
{
    auto artist = testing::parse<ChannelBadge>(
        R"({"metadataBadgeRenderer":{"style":"BADGE_STYLE_TYPE_VERIFIED_ARTIST","tooltip":"Official Artist Channel"}})");
    ASSERT_TRUE(artist);
    EXPECT_EQ(artist->metadata_badge_renderer.style, ChannelBadgeStyle::VerifiedArtist);
    auto like = testing::parse<Icon>(R"({"iconType":"LIKE"})");
    ASSERT_TRUE(like);
    EXPECT_EQ(like->icon_type, IconType::Like);

    struct Case {
        const char* style;
        const char* error;
    };
    const Case cases[] = {
        {R"("BADGE_STYLE_TYPE_VERIFIED")", "decoded"},
        {R"({"BADGE_STYLE_TYPE_VERIFIED":null})", "decoded"},
        {R"({"BADGE_STYLE_TYPE_VERIFIED":"x"})", "invalid type: string \"x\", expected unit variant"},
        {R"("badge_style_type_verified")", "unknown variant `badge_style_type_verified`, expected "
                                           "`BADGE_STYLE_TYPE_VERIFIED` or `BADGE_STYLE_TYPE_VERIFIED_ARTIST`"},
        {"1", "invalid type: integer `1`, expected string or map"},
        {"{}", "invalid value: map, expected map with a single key"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(error_of<ChannelBadgeRenderer>(std::string(R"({"style":)") + c.style + "}"), c.error) << c.style;
    }
    EXPECT_EQ(error_of<Icon>(R"({"iconType":"like"})"),
              "unknown variant `like`, expected one of `CHECK`, `OFFICIAL_ARTIST_BADGE`, `LIKE`");
    EXPECT_EQ(error_of<Icon>("{}"), "missing field `iconType`");
    EXPECT_EQ(error_of<ChannelBadge>("{}"), "missing field `metadataBadgeRenderer`");
    EXPECT_EQ(error_of<ChannelBadgeRenderer>("{}"), "missing field `style`");
    EXPECT_EQ(error_of<Alert>("{}"), "missing field `alertRenderer`");
}

TEST(Alert, KeepsItsText)
{
    auto alert = testing::parse<Alert>(
        R"({"alertRenderer":{"type":"INFO","text":{"runs":[{"text":"Unavailable videos "},{"text":"are hidden"}]}},"dismissButton":{}})");
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alert_renderer.text, "Unavailable videos are hidden");
}

} // namespace
} // namespace skelda::response
