/*
 * Checks how the JSON read from yt-dlp becomes the app's videos, channels, playlist pages and
 * stream sources. The tests hand literal JSON to parsed() and pass the tree to the mapping
 * functions, or call the small date and number helpers directly. Dates are measured against one
 * fixed clock value, so relative wording is the same on any day. The channel and playlist tests
 * chain two steps as the backend does: entries() builds the videos first, then adopt_channel or
 * playlist_page works on that list.
 */
#include "backend/ytdlp/ytdlp_mapping.hpp"

#include "backend/lenient_json.hpp"
#include "backend/reply_bounds.hpp"
#include "library/remote_text_bounds.hpp"

#include <fmt/format.h>
#include <kesto_ui/text/format.hpp>

#include <gtest/gtest.h>

namespace ambro::backend::ytdlp {
namespace {

using namespace std::chrono;

// 2024-03-10 at 15:30 UTC.
const WallTime now = sys_days{2024y / March / 10} + 15h + 30min;

// A literal that does not parse fails here with the parser's message, and the test goes on with an
// empty tree. Returning *tree without the check would read a value that is not there.
json::Tree parsed(std::string_view text)
{
    auto tree = parse_json(text);
    EXPECT_TRUE(tree) << tree.error();
    return tree ? *tree : json::Tree{};
}

TEST(YtDlpPublished, DatesReadAsTodayRelativeOrAbsolute)
{
    struct Case {
        std::string_view upload_date;
        std::string expected;
    };
    // 12 March 2023 to 10 March 2024 spans a leap day and makes 364 days, the last distance shown
    // as relative; one day more switches to the calendar form. Text that is not eight digits of a
    // real date (month 13, day 0, seven digits, dashes) comes back unchanged.
    const Case cases[] = {
        {"20240310", "today"},
        {"20240309", kesto_ui::format::relative(86400)},
        {"20230312", kesto_ui::format::relative(364LL * 86400)},
        {"20230311", "Mar 11, 2023"}, // 365 days ago
        {"20240311", "Mar 11, 2024"}, // tomorrow
        {"20210305", "Mar 5, 2021"},
        {"2021-03-05", "2021-03-05"},
        {"20211305", "20211305"},
        {"20210300", "20210300"},
        {"2021030", "2021030"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(published_text(c.upload_date, now), c.expected) << c.upload_date;
}

TEST(YtDlpPublished, ClockBeforeTheEpochCountsAsDayZero)
{
    // 30 hours before the epoch is 18:00 on 30 December 1969. Taken as it stands, that clock would
    // put 1 January 1970 in the future and give an absolute date; counting it as day zero gives
    // "today".
    EXPECT_EQ(published_text("19700101", WallTime{} - hours(30)), "today");
}

// Out-of-range values end at the nearest bound: seconds stay within 0 to 4294967295 and frame
// rates within 1 to 255. The bounds have to be applied before the conversion, because casting a
// double such as 1e300 to an integer type that cannot hold it is undefined in C++.
TEST(YtDlpNumbers, DurationsTruncateAndFpsRoundIntoRange)
{
    EXPECT_EQ(whole_seconds(12.9), 12u);
    EXPECT_EQ(whole_seconds(-3.0), 0u);
    EXPECT_EQ(whole_seconds(1e300), 4294967295u);
    EXPECT_EQ(rounded_fps(29.5), 30);
    EXPECT_EQ(rounded_fps(29.97), 30);
    EXPECT_EQ(rounded_fps(0.0), 1);
    EXPECT_EQ(rounded_fps(-60.0), 1);
    EXPECT_EQ(rounded_fps(1000.0), 255);
}

TEST(YtDlpThumbnails, BestScoreWinsAndLaterWinsTies)
{
    struct Case {
        std::string_view entry;
        std::string expected;
    };
    // In the first case both areas are 100 (10 x 10 and 20 x 5), so the later entry wins. An entry
    // with an empty URL loses whatever its size, and preference 12 beats -100 although the areas
    // are 4 against 16. The huge width times 3 does not fit in 64 bits, yet that entry must still
    // beat a 1 x 1 image.
    const Case cases[] = {
        {R"({"thumbnails":[{"url":"a","width":10,"height":10},{"url":"b","width":20,"height":5}]})", "b"},
        {R"({"thumbnails":[{"url":"a","width":100,"height":100},{"url":"","width":999,"height":999}]})", "a"},
        {R"({"thumbnails":[{"url":"a","width":4,"height":4,"preference":-100},{"url":"b","width":2,"height":2,"preference":12}]})",
         "b"},
        {R"({"thumbnails":[{"url":"a","width":18446744073709551615,"height":3},{"url":"b","width":1,"height":1}]})",
         "a"},
        {R"({"thumbnails":"none"})", ""},
        {R"({})", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(best_thumbnail_url(parsed(c.entry)), c.expected) << c.entry;
}

TEST(YtDlpEntries, LongTextsAreCutWhereTheyEnter)
{
    // One-byte letters make a byte count equal to a code point count, so substr gives the expected
    // cut. The ellipsis comes on top of the limit, so a cut text is one code point longer than the
    // bound.
    const std::string line(1'000'000, 'w');
    const std::string body(50'000, 'b');
    auto entry =
        parsed(fmt::format(R"({{"id":"abc","title":"{}","uploader":"{}","description":"{}"}})", line, line, body));
    Video video = entry_to_video(entry, "Search", ServiceEndpoints{}, now);
    EXPECT_EQ(video.title, line.substr(0, max_line_code_points) + "…");
    EXPECT_EQ(video.channel_name, line.substr(0, max_line_code_points) + "…");
    EXPECT_EQ(video.description, body.substr(0, max_body_code_points) + "…");
    Channel channel =
        channel_record(parsed(fmt::format(R"({{"id":"c","channel":"{}","description":"{}"}})", line, body)));
    EXPECT_EQ(channel.name, line.substr(0, max_line_code_points) + "…");
    EXPECT_EQ(channel.description, body.substr(0, max_body_code_points) + "…");
}

TEST(YtDlpEntries, OneReplyGivesAtMostTheBoundOfEntries)
{
    // A crafted trending reply of 20,000 entries kept the interface thread busy for a minute.
    std::string list;
    // The comma goes before every entry but the first, which keeps the joined list valid JSON.
    for (int i = 0; i < 20'000; ++i) list += fmt::format(R"({}{{"id":"v{}"}})", i ? "," : "", i);
    auto videos = entries(parsed(R"({"entries":[)" + list + "]}"), "Trending", {}, now);
    // ASSERT stops the test on a wrong size, so front() and back() are not called on an empty
    // vector. The two ids show that the head of the list is kept in order and the tail is dropped.
    ASSERT_EQ(videos.size(), max_reply_entries);
    EXPECT_EQ(videos.front().id, "v0");
    EXPECT_EQ(videos.back().id, "v" + std::to_string(max_reply_entries - 1));
}

TEST(YtDlpEntries, EntryMapsFieldByFieldWithFallbacks)
{
    ServiceEndpoints endpoints;
    endpoints.image_origin = "http://127.0.0.1:9";
    // There is no title, channel or channel_id here, so fulltitle, uploader and uploader_id must
    // fill in. The odd values test the readers: -5 views become 0, 61.9 seconds become 61, and the
    // text "yes" does not count as a true is_live.
    auto entry = parsed(R"({"id":"abc_DEF-123","fulltitle":"Full","uploader":"Up","uploader_id":"@up",
        "view_count":-5,"like_count":7,"duration":61.9,"upload_date":"20240308","description":"d","is_live":"yes"})");
    Video video = entry_to_video(entry, "Search", endpoints, now);
    EXPECT_EQ(video.id, "abc_DEF-123");
    EXPECT_EQ(video.title, "Full");
    EXPECT_EQ(video.channel_id, "@up");
    EXPECT_EQ(video.channel_name, "Up");
    EXPECT_EQ(video.channel_seed, "@up");
    EXPECT_EQ(video.views, 0u);
    EXPECT_EQ(video.likes, 7u);
    EXPECT_EQ(video.duration, 61u);
    // 8 March to 10 March is two whole days; the 15:30 of the clock adds nothing, since days are
    // counted, not hours.
    EXPECT_EQ(video.published, kesto_ui::format::relative(2 * 86400));
    // With no thumbnails in the entry, the URL is built from the configured image origin and the
    // video id.
    EXPECT_EQ(video.thumbnail_url, "http://127.0.0.1:9/vi/abc_DEF-123/hqdefault.jpg");
    EXPECT_EQ(video.category, "Search");
    EXPECT_EQ(video.seed, "abc_DEF-123");
    EXPECT_FALSE(video.live);
    EXPECT_FALSE(video.dearrow_title);

    Video bare = entry_to_video(parsed(R"({"id":"x","is_live":true})"), "Trending", endpoints, now);
    EXPECT_EQ(bare.channel_name, "") << "no channel line rather than a made-up name";
    // With no channel known, the seed falls back to the video id.
    EXPECT_EQ(bare.channel_seed, "x");
    EXPECT_TRUE(bare.live);
}

TEST(YtDlpEntries, EntriesWithoutIdOrNullAreSkipped)
{
    // null, the number 7, an empty id and a missing id each drop one entry without ending the
    // list, so "a" and "b" survive in their order.
    auto result = parsed(R"({"entries":[null,{"id":""},{"title":"no id"},{"id":"a"},7,{"id":"b"}]})");
    auto videos = entries(result, "Playlist", {}, now);
    ASSERT_EQ(videos.size(), 2u);
    EXPECT_EQ(videos[0].id, "a");
    EXPECT_EQ(videos[1].id, "b");
    // An object where the array should be gives no videos rather than an error.
    EXPECT_TRUE(entries(parsed(R"({"entries":{}})"), "Search", {}, now).empty());
}

TEST(YtDlpChannel, AvatarAndBannerChoice)
{
    struct Case {
        std::string_view thumbnails;
        std::string avatar;
        std::string banner;
    };
    // The named uncropped entries win over the shape rules, even against a 900 x 900 square. By
    // shape, 176 x 140 counts as square because the sides differ by 36, within 44, a quarter of
    // 176; it beats 88 x 88 by size. Of the two wide images the taller one is the banner, and a
    // height of 0 rules an image out.
    const Case cases[] = {
        {R"([{"id":"avatar_uncropped","url":"av"},{"id":"banner_uncropped","url":"bn"},{"url":"sq","width":900,"height":900}])",
         "av", "bn"},
        // An uncropped entry without URL falls back to the shape rules.
        {R"([{"id":"avatar_uncropped","url":""},{"url":"sq1","width":88,"height":88},{"url":"sq2","width":176,"height":140},
             {"url":"wide","width":1060,"height":175},{"url":"wide2","width":1060,"height":350}])",
         "sq2", "wide2"},
        // 176 x 130 is too far from square (46 > 44); 1 x 2 passes through the minimum tolerance of 1.
        {R"([{"url":"tall","width":176,"height":130},{"url":"tiny","width":1,"height":2},{"url":"flat","width":2,"height":0}])",
         "tiny", ""},
        {R"("none")", "", ""},
    };
    for (const auto& c : cases) {
        auto result = parsed(std::string(R"({"thumbnails":)") + std::string(c.thumbnails) + "}");
        EXPECT_EQ(channel_avatar_url(result), c.avatar) << c.thumbnails;
        EXPECT_EQ(channel_banner_url(result), c.banner) << c.thumbnails;
    }
}

TEST(YtDlpChannel, RecordAndUploadsAdoptTheChannel)
{
    auto result = parsed(R"({"id":"UCxyz","title":"Chan Title","channel_follower_count":1200,
        "channel_is_verified":true,"description":"about",
        "entries":[{"id":"v1","channel":"Unknown"},{"id":"v2","uploader":"Guest"},{"id":"v3"}]})");
    Channel channel = channel_record(result);
    EXPECT_EQ(channel.id, "UCxyz");
    EXPECT_EQ(channel.name, "Chan Title");
    EXPECT_EQ(channel.handle, "UCxyz"); // no uploader or channel id: the id itself
    EXPECT_EQ(channel.subscribers, 1200u);
    EXPECT_TRUE(channel.verified);
    EXPECT_EQ(channel.seed, "UCxyz");
    auto uploads = entries(result, "Channel", {}, now);
    // The names "Unknown" and none at all give way to the channel's title, while "Guest" stays.
    // The channel id and seed are overwritten on all three uploads.
    adopt_channel(uploads, channel);
    ASSERT_EQ(uploads.size(), 3u);
    EXPECT_EQ(uploads[0].channel_name, "Chan Title");
    EXPECT_EQ(uploads[1].channel_name, "Guest");
    EXPECT_EQ(uploads[2].channel_name, "Chan Title");
    for (const Video& upload : uploads) {
        EXPECT_EQ(upload.channel_id, "UCxyz");
        EXPECT_EQ(upload.channel_seed, "UCxyz");
    }
}

TEST(YtDlpPlaylist, CountFallsBackToTheListedVideos)
{
    auto with_count = parsed(R"({"id":"PL1","playlist_title":"T","uploader":"U","uploader_id":"@u","playlist_count":99,
        "entries":[{"id":"a","thumbnails":[{"url":"ta"}]},{"id":"b"}]})");
    // The reply's own count of 99 is kept although two videos are listed, and the cover is the
    // first video's thumbnail.
    auto page = playlist_page(with_count, "asked", entries(with_count, "Playlist", {}, now));
    EXPECT_EQ(page.playlist.id, "PL1");
    EXPECT_EQ(page.playlist.title, "T");
    EXPECT_EQ(page.playlist.channel_id, "@u");
    EXPECT_EQ(page.playlist.channel_name, "U");
    EXPECT_EQ(page.playlist.thumbnail_url, "ta");
    EXPECT_EQ(page.playlist.video_ids, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(page.playlist.video_count, 99u);

    // A missing, negative or textual count is not used, so the one listed video is counted. The
    // reply has no id either, so the id that was asked for stands in, as the seed too.
    for (std::string_view count : {"", R"(,"playlist_count":-1)", R"(,"playlist_count":"9")"}) {
        auto result = parsed(std::string(R"({"entries":[{"id":"a"}])") + std::string(count) + "}");
        auto fallback = playlist_page(result, "asked", entries(result, "Playlist", {}, now));
        EXPECT_EQ(fallback.playlist.id, "asked");
        EXPECT_EQ(fallback.playlist.seed, "asked");
        EXPECT_EQ(fallback.playlist.video_count, 1u) << count;
    }
}

TEST(YtDlpStream, FieldsMapToTheSource)
{
    // The width is 2^32 + 1 and is kept modulo 2^32, giving 1. An empty format_note lets the
    // resolution serve as quality, and an acodec of "none" means no sound.
    auto source = stream_source(parsed(R"({"url":"https://x/v","width":4294967297,"height":360,"fps":29.97,
        "format_note":"","resolution":"640x360","ext":"mp4","vcodec":"avc1","acodec":"none"})"));
    EXPECT_EQ(source.url, "https://x/v");
    EXPECT_EQ(source.quality, "640x360");
    EXPECT_EQ(source.format, "mp4; avc1");
    EXPECT_EQ(source.width, 1u);
    EXPECT_EQ(source.height, 360u);
    EXPECT_EQ(source.fps, 30);
    EXPECT_FALSE(source.has_audio);

    auto audio = stream_source(parsed(R"({"url":"u","format_note":"720p","acodec":"mp4a"})"));
    EXPECT_EQ(audio.quality, "720p");
    // The format is the extension, "; " and the video codec, so with both missing the separator
    // remains. A missing frame rate becomes 1, the lower bound.
    EXPECT_EQ(audio.format, "; ");
    EXPECT_EQ(audio.fps, 1);
    EXPECT_TRUE(audio.has_audio);
}

} // namespace
} // namespace ambro::backend::ytdlp
