// The real yt-dlp, fed saved info JSON instead of the network, must print what the backend reads.
#include "backend/ytdlp/ytdlp_backend.hpp"

#include <test_support/files.hpp>
#include <test_support/temp_dir.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace ambro::backend::ytdlp {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// Serves as both web and image origin, so URLs built by the backend can be compared as whole
// strings.
constexpr std::string_view origin = "http://127.0.0.1:9";

// getenv returns null for an unset variable, and a string_view must not be built from null, hence
// the fallback. Nothing but the exact text "true" counts.
bool required() { return std::string_view(std::getenv("CI") ? std::getenv("CI") : "") == "true"; }

class YtDlpOracle : public ::testing::Test {
protected:
    // FAIL and GTEST_SKIP both return from SetUp, and GoogleTest then leaves out the test body, so
    // no test runs without the tool. Under CI a missing tool is an error, so the suite cannot pass
    // there by skipping.
    void SetUp() override
    {
        if (std::string_view(AMBRO_YTDLP).empty() || !fs::exists(AMBRO_YTDLP)) {
            if (required()) FAIL() << "yt-dlp is required under CI (scripts/install-deps.sh installs it)";
            GTEST_SKIP() << "yt-dlp is not installed";
        }
    }

    // The backend's own command lines, run by the real tool on a saved info JSON. The dead proxy
    // and the loopback URLs of the fixtures keep every request on this machine, should it try one.
    YtDlpBackend backend(std::string_view fixture)
    {
        fs::path info = fs::path(AMBRO_BACKEND_FIXTURES) / "ytdlp" / fixture;
        // exec puts the tool in the shell's place, so the backend sees the tool's own output and
        // exit status. "$@" appends the backend's arguments unchanged after the fixed options,
        // which tests the real command line while the data comes from the saved file.
        std::string script = "#!/bin/sh\nexec '" + std::string(AMBRO_YTDLP) +
                             "' --ignore-config --no-cache-dir --proxy http://127.0.0.1:9 --no-clean-info-json "
                             "--load-info-json '" +
                             info.string() + "' \"$@\"\n";
        test_support::write_file(dir / "yt-dlp", script);
        // The backend starts this file as a program, so it needs the execute bit.
        fs::permissions(dir / "yt-dlp", fs::perms::owner_all);
        YtDlpSettings settings;
        settings.program = (dir / "yt-dlp").string();
        settings.endpoints.web_origin = std::string(origin);
        settings.endpoints.image_origin = std::string(origin);
        // A fixed noon on 10 March 2024 keeps published texts stable; a 2021 upload is far enough
        // back to read as a calendar date.
        settings.now = [] { return sys_days{2024y / March / 10} + 12h; };
        // Built directly: the version probe's 3 s limit is no fair bound for a loaded test machine.
        return YtDlpBackend(settings, "oracle");
    }

    // A member, so the script is still there after backend() returns and the test runs it.
    // GoogleTest makes a new fixture object for each test, so scripts are not shared.
    test_support::TempDir dir;
};

TEST_F(YtDlpOracle, VideoPrintBatch)
{
    auto ytdlp = backend("video.info.json");
    auto feed = ytdlp.video("dQw4w9WgXcQ");
    ASSERT_TRUE(feed) << feed.error().text();
    const Video& video = std::get<api::feed::Video>(*feed).video;
    EXPECT_EQ(video.id, "dQw4w9WgXcQ");
    // A raw tab separates the printed fields, so a tab inside a title shows that the tool escapes
    // it and the line is still split in the right places.
    EXPECT_EQ(video.title, "Tabs\tand \"quotes\" in a title");
    EXPECT_EQ(video.channel_name, "Oracle Channel");
    EXPECT_EQ(video.channel_id, "UCoracle_channel-1");
    EXPECT_EQ(video.views, 1234567u);
    EXPECT_EQ(video.likes, 0u); // printed as NA
    EXPECT_EQ(video.duration, 212u);
    EXPECT_EQ(video.published, "Mar 5, 2021");
    // The newline must arrive escaped as well, because nothing after the first output line is
    // read.
    EXPECT_EQ(video.description, "Line one\nLine two");
    EXPECT_FALSE(video.live);
    EXPECT_EQ(video.thumbnail_url, std::string(origin) + "/vi/dQw4w9WgXcQ/hqdefault.jpg");
}

TEST_F(YtDlpOracle, StreamSelectorPicksTheProgressiveHttpsFormat)
{
    auto ytdlp = backend("video.info.json");
    auto source = ytdlp.resolve_stream("dQw4w9WgXcQ");
    ASSERT_TRUE(source) << source.error().text();
    // The tool makes this choice itself from the selector passed with -f, so the URL shows which
    // of the saved formats the selector matches.
    EXPECT_EQ(source->url, "https://127.0.0.1:9/progressive?itag=22");
    EXPECT_EQ(source->quality, "720p");
    EXPECT_EQ(source->format, "mp4; avc1.64001F");
    EXPECT_EQ(source->width, 1280u);
    EXPECT_EQ(source->height, 720u);
    EXPECT_EQ(source->fps, 30);
    EXPECT_TRUE(source->has_audio);
}

TEST_F(YtDlpOracle, PlaylistListing)
{
    auto ytdlp = backend("playlist.info.json");
    auto page = ytdlp.playlist("PLoracle");
    ASSERT_TRUE(page) << page.error().text();
    EXPECT_EQ(page->playlist.id, "PLoracle");
    EXPECT_EQ(page->playlist.title, "Oracle list");
    EXPECT_EQ(page->playlist.channel_name, "Oracle Channel");
    // 42 is the count stated in the info JSON; counting the listed videos would give 2.
    EXPECT_EQ(page->playlist.video_count, 42u);
    EXPECT_EQ(page->playlist.video_ids, (std::vector<std::string>{"aaaaaaaaaaa", "bbbbbbbbbbb"}));
    EXPECT_EQ(page->playlist.thumbnail_url, "https://127.0.0.1:9/a-large.jpg");
    ASSERT_EQ(page->videos.size(), 2u);
    EXPECT_EQ(page->videos[0].duration, 61u);
    EXPECT_EQ(page->videos[0].views, 5000u);
    EXPECT_EQ(page->videos[1].channel_name, "Guest");
    EXPECT_EQ(page->videos[1].thumbnail_url, std::string(origin) + "/vi/bbbbbbbbbbb/hqdefault.jpg");

    // The script answers with the same saved playlist whatever the query, so this checks how a
    // listing becomes a search feed, not what was searched for.
    auto search = ytdlp.search("anything");
    ASSERT_TRUE(search) << search.error().text();
    const auto& found = std::get<api::feed::Videos>(*search).videos;
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].category, "Search");
}

TEST_F(YtDlpOracle, ChannelListing)
{
    auto ytdlp = backend("channel.info.json");
    auto feed = ytdlp.channel("@oracle");
    ASSERT_TRUE(feed) << feed.error().text();
    const auto& page = std::get<api::feed::Channel>(*feed);
    EXPECT_EQ(page.channel.id, "UCoracle_channel-1");
    EXPECT_EQ(page.channel.name, "Oracle Channel");
    EXPECT_EQ(page.channel.handle, "@oracle");
    EXPECT_EQ(page.channel.subscribers, 98765u);
    EXPECT_TRUE(page.channel.verified);
    EXPECT_EQ(page.channel.avatar_url, "https://127.0.0.1:9/avatar-900.jpg");
    EXPECT_EQ(page.channel.banner_url, "https://127.0.0.1:9/banner-full.jpg");
    ASSERT_EQ(page.uploads.size(), 2u);
    EXPECT_EQ(page.uploads[0].channel_name, "Oracle Channel");
    // An upload that names another uploader keeps that name but still takes the channel's seed.
    EXPECT_EQ(page.uploads[1].channel_name, "Someone Else");
    EXPECT_EQ(page.uploads[1].channel_seed, "UCoracle_channel-1");
}

} // namespace
} // namespace ambro::backend::ytdlp
