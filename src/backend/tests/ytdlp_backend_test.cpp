/*
 * Checks the yt-dlp backend through a fake program that records its arguments and prints what the
 * test prepared. Most tests get their backend from the fixture, which runs the version probe
 * first, then make calls and look at the command line, the mapped feed or the error text. A reply
 * must be set before the call it is meant for. The last test feeds print_batch_object directly,
 * without the program.
 */
#include "backend/ytdlp/ytdlp_backend.hpp"

#include "backend/lenient_json.hpp"

#include <fake_ytdlp/fake_ytdlp.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace ambro::backend::ytdlp {
namespace {

using Args = std::vector<std::string>;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr std::string_view origin = "http://127.0.0.1:9";
// The parts are read back by position, so the order here decides what each one means. A tab inside
// a JSON string is escaped and cannot be taken for a separator.
constexpr std::string_view video_template =
    "%(id)j\t%(title)j\t%(channel)j\t%(channel_id)j\t%(uploader_id)j\t%(view_count)j\t%(like_count)j\t"
    "%(duration)j\t%(upload_date)j\t%(description)j\t%(is_live)j";
constexpr std::string_view stream_template =
    "%(url)j\t%(width)j\t%(height)j\t%(fps)j\t%(format_note)j\t%(resolution)j\t%(ext)j\t%(vcodec)j\t%(acodec)j";

class YtDlpFake : public ::testing::Test {
protected:
    // Runs the version probe on the fake, so one call is already recorded when the test starts its
    // own.
    YtDlpBackend backend()
    {
        YtDlpSettings settings;
        settings.program = fake.program();
        settings.endpoints.web_origin = std::string(origin);
        settings.endpoints.image_origin = std::string(origin);
        auto built = ytdlp_version(settings);
        EXPECT_TRUE(built) << built.error().text();
        return std::move(*built);
    }

    // Gives an empty list when nothing ran, so a comparison fails plainly instead of reading a
    // missing entry.
    Args last_call() const
    {
        auto calls = fake.calls();
        return calls.empty() ? Args{} : calls.back();
    }

    fake_ytdlp::FakeYtDlp fake;
};

TEST_F(YtDlpFake, VersionProbeNamesTheBackend)
{
    // Has to come before backend(), which runs the probe. The blanks around the version are
    // trimmed.
    fake.version("  2023.03.04\n");
    auto ytdlp = backend();
    EXPECT_EQ(ytdlp.name(), "yt-dlp 2023.03.04");
    EXPECT_EQ(fake.calls(), (std::vector<Args>{{"--version"}}));
}

TEST_F(YtDlpFake, VersionProbeFailures)
{
    fake.version("", 2);
    YtDlpSettings settings;
    settings.program = fake.program();
    auto failed = ytdlp_version(settings);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text(), "yt-dlp --version failed");

    settings.program = fake.program() + "-missing";
    auto missing = ytdlp_version(settings);
    ASSERT_FALSE(missing);
    EXPECT_THAT(missing.error().text(), StartsWith("yt-dlp not runnable: "));
}

TEST_F(YtDlpFake, EveryOperationRunsItsExactCommandLine)
{
    auto ytdlp = backend();
    struct Case {
        std::string_view name;
        std::function<void()> call;
        Args expected;
    };
    const std::string o(origin);
    const std::string na(missing_placeholder);
    // Text from outside has to stay inside the URL argument. In the search case -f and --exec end
    // up in the query, with + for spaces, so they do not become options; in the playlist id &
    // turns into %26 and adds no query parameter.
    const Case cases[] = {
        {"search",
         [&] { (void)ytdlp.search("cats -f --exec x"); },
         {"--ignore-config", "-J", "--flat-playlist", "--no-warnings", "--playlist-end", "30",
          o + "/results?search_query=cats+-f+--exec+x"}},
        {"trending",
         [&] { (void)ytdlp.trending(); },
         {"--ignore-config", "-J", "--flat-playlist", "--no-warnings", "--playlist-end", "30", o + "/feed/trending"}},
        {"playlist",
         [&] { (void)ytdlp.playlist("PL a&b"); },
         {"--ignore-config", "-J", "--flat-playlist", "--no-warnings", "--playlist-end", "30",
          o + "/playlist?list=PL+a%26b"}},
        {"channel",
         [&] { (void)ytdlp.channel("UC123_-x"); },
         {"--ignore-config", "-J", "--flat-playlist", "--no-warnings", "--playlist-end", "30",
          o + "/channel/UC123_-x/videos"}},
        {"video",
         [&] { (void)ytdlp.video("dQw4w9WgXcQ"); },
         {"--ignore-config", "--no-warnings", "--no-playlist", "--output-na-placeholder", na, "--print",
          std::string(video_template), o + "/watch?v=dQw4w9WgXcQ"}},
        {"resolve_stream",
         [&] { (void)ytdlp.resolve_stream("dQw4w9WgXcQ"); },
         {"--ignore-config", "--no-warnings", "--no-playlist", "--output-na-placeholder", na, "-f",
          std::string(stream_format_selector), "--print", std::string(stream_template), o + "/watch?v=dQw4w9WgXcQ"}},
    };
    // The table compares the selector with itself, so its length is fixed here to make a change
    // show up.
    EXPECT_EQ(stream_format_selector.size(), 107u);
    for (const auto& c : cases) {
        c.call();
        EXPECT_EQ(last_call(), c.expected) << c.name;
    }
}

TEST_F(YtDlpFake, ChannelUrlForms)
{
    auto ytdlp = backend();
    const std::string o(origin);
    struct Case {
        std::string id;
        std::string expected;
    };
    // A bare name is taken as a handle and gets the @, while a UC id goes under /channel/. A URL
    // on the origin is kept, its trailing slashes are dropped and /videos is added once. In the
    // last case the slashes and the question mark are percent-encoded, so they cannot change the
    // path or start a query.
    const Case cases[] = {
        {"@handle", o + "/@handle/videos"},      {"handle", o + "/@handle/videos"},
        {"UCabc", o + "/channel/UCabc/videos"},  {o + "/@x/videos", o + "/@x/videos"},
        {o + "/c/name//", o + "/c/name/videos"}, {"caf\xC3\xA9/../x?y", o + "/@caf%C3%A9%2F..%2Fx%3Fy/videos"},
    };
    for (const auto& c : cases) {
        auto url = ytdlp.channel_videos_url(c.id);
        ASSERT_TRUE(url) << c.id << ": " << url.error().text();
        EXPECT_EQ(*url, c.expected) << c.id;
    }
}

TEST_F(YtDlpFake, OutsideIdsNeverReachTheCommandLine)
{
    auto ytdlp = backend();
    // Taken after the version probe, so an equal count at the end proves that none of the refused
    // ids started the program.
    const auto before = fake.calls().size();
    EXPECT_EQ(ytdlp.video("--exec=rm").error().text(), "invalid video id: \"--exec=rm\"");
    EXPECT_EQ(ytdlp.resolve_stream("a/b").error().text(), "invalid video id: \"a/b\"");
    EXPECT_EQ(ytdlp.resolve_stream("").error().text(), "invalid video id: \"\"");
    EXPECT_EQ(ytdlp.channel("https://evil.test/@x").error().text(), "invalid channel id: \"https://evil.test/@x\"");
    // This URL begins with the origin's text but names another host, so a plain prefix comparison
    // would accept it.
    EXPECT_EQ(ytdlp.channel(std::string(origin) + ".evil.test/@x").error().text(),
              "invalid channel id: \"http://127.0.0.1:9.evil.test/@x\"");
    EXPECT_EQ(ytdlp.channel("UC;x").error().text(), "invalid channel id: \"UC;x\"");
    EXPECT_EQ(ytdlp.channel("@").error().text(), "invalid channel id: \"@\"");
    EXPECT_EQ(ytdlp.playlist("http://evil.test/playlist?list=x").error().text(),
              "invalid playlist id: \"http://evil.test/playlist?list=x\"");
    EXPECT_EQ(fake.calls().size(), before);
}

TEST_F(YtDlpFake, FailuresCarryTheirTexts)
{
    auto ytdlp = backend();
    // The message keeps the ERROR line without its trailing spaces; the warning and the blank
    // lines are left out.
    fake.reply("", "WARNING: first\nERROR: [youtube] abc: Video unavailable  \n\n", 1);
    EXPECT_EQ(ytdlp.search("x").error().text(), "yt-dlp failed: ERROR: [youtube] abc: Video unavailable");
    fake.reply("", "", 1);
    EXPECT_EQ(ytdlp.trending().error().text(), "yt-dlp failed: ");
    fake.reply("{\"entries\": [", "", 0);
    EXPECT_THAT(ytdlp.search("x").error().text(), StartsWith("yt-dlp JSON parse: "));
    // The run succeeds, but the url part holds the placeholder, so there is no format to return.
    fake.reply("\"\\u001fambro:missing\\u001f\"\tNA\n", "", 0);
    EXPECT_EQ(ytdlp.resolve_stream("abc").error().text(),
              "no directly-playable https format for abc (DRM-only or extraction changed)");

    YtDlpSettings settings;
    settings.program = fake.program() + "-missing";
    // Built directly, since the probe would already have refused the missing program; the failure
    // then appears on the first call.
    YtDlpBackend missing(settings, "1");
    EXPECT_THAT(missing.search("x").error().text(), StartsWith("yt-dlp failed safely: "));
}

TEST_F(YtDlpFake, RelatedRunsNothing)
{
    auto ytdlp = backend();
    auto related = ytdlp.related("abc");
    ASSERT_TRUE(related);
    EXPECT_EQ(std::get<api::feed::Videos>(*related).videos.size(), 0u);
    EXPECT_EQ(fake.calls().size(), 1u); // the version probe only
}

TEST_F(YtDlpFake, VideoReadsThePrintBatchWithThePlaceholderAsMissing)
{
    auto ytdlp = backend();
    // The placeholder quoted as the tool prints it, a bare unreadable part, and a line with fewer
    // parts than fields.
    const std::string missing = R"("\u001fambro:missing\u001f")";
    // In template order the parts are id, title, channel (placeholder), channel_id (bare NA, not
    // JSON), uploader_id, view_count, like_count (placeholder) and duration; the rest are absent.
    // Channel id and name both fall back to "@up", the missing like count becomes 0 and 12.9
    // seconds are cut to 12. The second line is ignored.
    fake.reply("\"abc\"\t\"T\\tab\"\t" + missing + "\tNA\t\"@up\"\t1200\t" + missing + "\t12.9\n\"ignored\"\n");
    auto feed = ytdlp.video("abc");
    ASSERT_TRUE(feed) << feed.error().text();
    const Video& video = std::get<api::feed::Video>(*feed).video;
    EXPECT_EQ(video.id, "abc");
    EXPECT_EQ(video.title, "T\tab");
    EXPECT_EQ(video.channel_id, "@up");
    EXPECT_EQ(video.channel_name, "@up");
    EXPECT_EQ(video.views, 1200u);
    EXPECT_EQ(video.likes, 0u);
    EXPECT_EQ(video.duration, 12u);
    EXPECT_EQ(video.category, "Video");
    EXPECT_EQ(video.published, "");
    EXPECT_EQ(video.thumbnail_url, std::string(origin) + "/vi/abc/hqdefault.jpg");

    // A video really titled "NA" keeps its title.
    fake.reply("\"abc\"\t\"NA\"\n");
    auto named = ytdlp.video("abc");
    ASSERT_TRUE(named) << named.error().text();
    EXPECT_EQ(std::get<api::feed::Video>(*named).video.title, "NA");
}

TEST(YtDlpPrintBatch, PartsMapByPosition)
{
    const std::array<std::string_view, 3> fields{"a", "b", "c"};
    // Only the first line counts: a is 1, "{bad" does not parse and becomes null, and c has no
    // part. The values of the second line are not used to fill the gap.
    auto object = print_batch_object("1\t{bad\r\n2\t3\t4", fields);
    EXPECT_EQ(integer(object, "a"), 1u);
    EXPECT_EQ(member(object, "b")->value.index(), 0u); // null
    EXPECT_EQ(member(object, "c")->value.index(), 0u);
    // Even empty text gives an object that has the key a, set to null, so a lookup finds a member
    // to read.
    auto empty = print_batch_object("", fields);
    EXPECT_EQ(member(empty, "a")->value.index(), 0u);
}

} // namespace
} // namespace ambro::backend::ytdlp
