/*
 * Checks how navigation endpoints are decoded and what the single endpoints make of their fields.
 * An endpoint is tried against its alternatives in a fixed order and the first that decodes is
 * kept, so a malformed field can move a body on to a later alternative or leave it unmatched.
 * Further tests cover the defaults of a watch endpoint, the removal of a playlist prefix, and the
 * wrappers that carry an endpoint inside a tap action.
 */
#include "skelda/response/url_endpoint.hpp"

#include "test_support.hpp"

#include <gtest/gtest.h>

namespace skelda::response {
namespace {

using testing::error_of;
// An untagged choice hides the errors of its alternatives, so a body that matches none gives this
// one message.
constexpr const char* untagged = "data did not match any variant of untagged enum NavigationEndpoint";

TEST(NavigationEndpoint, AlternativesInOrder)
{
    struct Case {
        const char* body;
        std::size_t alternative;
    };
    // The number is the index of the alternative that must win. With a usable watch and browse
    // endpoint together, watch wins. Without a video id the watch endpoint fails and browse is
    // taken, and a start time of 1.0 is not an integer, so that body falls through to the plain
    // address. Metadata beside a browse endpoint does not change the choice.
    const Case cases[] = {
        {R"({"watchEndpoint":{"videoId":"v"},"browseEndpoint":{"browseId":"b"}})", 0},
        {R"({"watchEndpoint":{"playlistId":"p"},"browseEndpoint":{"browseId":"b"}})", 1},
        {R"({"watchEndpoint":{"videoId":"v","startTimeSeconds":1.0},"urlEndpoint":{"url":"https://example.test"}})", 2},
        {R"({"watchPlaylistEndpoint":{"playlistId":"p"}})", 3},
        {R"({"createPlaylistEndpoint":{"videoIds":["a"]}})", 4},
        {R"({"createPlaylistEndpoint":[]})", 4},
        {R"({"browseEndpoint":{"browseId":"b"},"commandMetadata":{}})", 1},
    };
    for (const Case& c : cases) {
        auto endpoint = testing::parse<NavigationEndpoint>(c.body);
        ASSERT_TRUE(endpoint) << c.body;
        EXPECT_EQ(endpoint->value.index(), c.alternative) << c.body;
    }
    // Nothing else in these bodies can take over when the first endpoint fails. A watch and a reel
    // endpoint together are refused, and so is a start time that is negative, quoted or just past
    // 32 bits. An explicit null for the parameters is refused too, although they may be left out.
    const char* unmatched[] = {
        R"({"watchEndpoint":{"videoId":"v"},"reelWatchEndpoint":{"videoId":"w"}})",
        R"({"watchEndpoint":{"videoId":"v","startTimeSeconds":-1}})",
        R"({"watchEndpoint":{"videoId":"v","startTimeSeconds":"5"}})",
        R"({"watchEndpoint":{"videoId":"v","startTimeSeconds":4294967296}})",
        R"({"watchEndpoint":{"videoId":"v","watchEndpointMusicSupportedConfigs":{}}})",
        R"({"browseEndpoint":{"browseId":"b","params":null}})",
        "{}",
        "[]",
        R"("watchEndpoint")",
        "3",
    };
    for (const char* body : unmatched) EXPECT_EQ(error_of<NavigationEndpoint>(body), untagged) << body;
}

TEST(NavigationEndpoint, WatchDefaults)
{
    // A reel endpoint fills the same member as a watch endpoint. Here null for the playlist id
    // counts as absent, and the missing start time and music settings take their defaults.
    auto reel = testing::parse<NavigationEndpoint>(R"({"reelWatchEndpoint":{"videoId":"short1","playlistId":null}})");
    ASSERT_TRUE(reel);
    const auto& watch = std::get<NavigationEndpoint::Watch>(reel->value).watch_endpoint;
    EXPECT_EQ(watch.video_id, "short1");
    EXPECT_FALSE(watch.playlist_id);
    EXPECT_EQ(watch.start_time_seconds, 0u);
    EXPECT_EQ(watch.watch_endpoint_music_supported_configs.watch_endpoint_music_config.music_video_type,
              MusicVideoType::Video);

    struct Case {
        const char* type;
        MusicVideoType expected;
    };
    // Two names have their own value; other names, and even a number, fall back to Video instead
    // of failing.
    const Case cases[] = {
        {R"("MUSIC_VIDEO_TYPE_ATV")", MusicVideoType::Track},
        {R"("MUSIC_VIDEO_TYPE_PODCAST_EPISODE")", MusicVideoType::Episode},
        {R"({"MUSIC_VIDEO_TYPE_ATV":null})", MusicVideoType::Track},
        {R"("MUSIC_VIDEO_TYPE_UGC")", MusicVideoType::Video},
        {R"("MUSIC_VIDEO_TYPE_NEW")", MusicVideoType::Video},
        {"7", MusicVideoType::Video},
    };
    for (const Case& c : cases) {
        auto config = testing::parse<WatchEndpointConfig>(std::string(R"({"musicVideoType":)") + c.type + "}");
        ASSERT_TRUE(config) << c.type;
        EXPECT_EQ(config->music_video_type, c.expected) << c.type;
    }
}

TEST(BrowseEndpoint, PlaylistPrefixFollowsThePageType)
{
    struct Case {
        const char* config;
        const char* browse_id;
        const char* expected;
    };
    // The prefix VL goes when the page type is one of the two playlist types, so VLPL123 becomes
    // PL123 and a bare VL becomes empty. The match is case-sensitive, and an album or channel
    // keeps its id whole. A null config leaves the page type out of the body.
    const Case cases[] = {
        {R"("MUSIC_PAGE_TYPE_PLAYLIST")", "VLPL123", "PL123"},
        {R"("WEB_PAGE_TYPE_PLAYLIST")", "VLPL123", "PL123"},
        {R"("WEB_PAGE_TYPE_PLAYLIST")", "VL", ""},
        {R"("WEB_PAGE_TYPE_PLAYLIST")", "vlPL123", "vlPL123"},
        {R"("WEB_PAGE_TYPE_CHANNEL")", "VLPL123", "VLPL123"},
        {R"("MUSIC_PAGE_TYPE_ALBUM")", "VLPL123", "VLPL123"},
        {R"("SOMETHING_NEW")", "VLPL123", "VLPL123"},
        {nullptr, "VLPL123", "VLPL123"},
    };
    for (const Case& c : cases) {
        // The object stays open here so that the config can be added; the closing brace comes with
        // the parse call.
        std::string body = std::string(R"({"browseId":")") + c.browse_id + '"';
        if (c.config) {
            body +=
                std::string(
                    R"(,"browseEndpointContextSupportedConfigs":{"browseEndpointContextMusicConfig":{"pageType":)") +
                c.config + "}}";
        }
        auto endpoint = testing::parse<BrowseEndpoint>(body + "}");
        ASSERT_TRUE(endpoint) << body;
        EXPECT_EQ(endpoint->browse_id, c.expected) << body;
        EXPECT_EQ(endpoint->params, "");
    }
    // The page type of the command metadata does not count.
    auto browse = testing::parse<NavigationEndpoint>(
        R"({"browseEndpoint":{"browseId":"VLPL1"},"commandMetadata":{"webCommandMetadata":{"webPageType":"WEB_PAGE_TYPE_PLAYLIST"}}})");
    ASSERT_TRUE(browse);
    const auto& decoded = std::get<NavigationEndpoint::Browse>(browse->value);
    EXPECT_EQ(decoded.browse_endpoint.browse_id, "VLPL1");
    EXPECT_EQ(decoded.command_metadata->web_command_metadata.web_page_type, PageType::Playlist);

    // Metadata without a page type is still present, with the type set to Unknown.
    auto unknown = testing::parse<NavigationEndpoint>(
        R"({"browseEndpoint":{"browseId":"b"},"commandMetadata":{"webCommandMetadata":{}}})");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(std::get<NavigationEndpoint::Browse>(unknown->value).command_metadata->web_command_metadata.web_page_type,
              PageType::Unknown);
    // The array holds one element, but the parameters may be absent, so the error arises at the
    // third place, index 2, and reports that number.
    EXPECT_EQ(error_of<BrowseEndpoint>(R"(["b"])"), "invalid length 2, expected struct BEp with 3 elements");
}

TEST(OnTap, WrapsANavigationEndpoint)
{
    // The raw string needs the delimiter x because the body contains a closing bracket followed by
    // a quote, which would end a plain raw string.
    auto tap =
        testing::parse<OnTapWrap>(R"x({"onTap":{"innertubeCommand":{"urlEndpoint":{"url":"javascript:alert(1)"}}}})x");
    ASSERT_TRUE(tap);
    // Kept as sent: whoever opens a link checks its scheme.
    EXPECT_EQ(std::get<NavigationEndpoint::Url>(tap->on_tap.innertube_command.value).url_endpoint.url,
              "javascript:alert(1)");
    // The endpoint's own error passes through the wrapper unchanged.
    EXPECT_EQ(error_of<OnTap>(R"({"innertubeCommand":{}})"), untagged);
    EXPECT_EQ(error_of<BrowseEndpointWrap>("{}"), "missing field `browseEndpoint`");
}

} // namespace
} // namespace skelda::response
