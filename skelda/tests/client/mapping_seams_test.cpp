/*
 * Feeds canned service replies to a client through a loopback server and checks the records that
 * come out. Small string builders assemble the JSON, and a table pairs a path and a reply body
 * with a check. For a row, the loop makes a fresh harness, registers the one route, and hands the
 * check a query whose call then fetches that body. Rows share no state, so they can be added or
 * reordered freely.
 */
#include "harness.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace skelda {
namespace {

using loopback::Reply;
using testing::fixture;
using testing::Harness;

// Swaps the first occurrence of the needle and leaves later ones alone. A missing needle records a
// failure and returns the text unchanged, so a fixture that drifts cannot quietly turn the edited
// row into a copy of the plain one. EXPECT is needed here because ASSERT does not compile in a
// function that returns a value.
std::string replaced(std::string text, std::string_view from, std::string_view to)
{
    auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The id doubles as the title and is spliced in without escaping, so it must hold no quotes or
// backslashes.
const std::string video_renderer(const std::string& id)
{
    return R"({"videoRenderer":{"videoId":")" + id + R"(","title":{"simpleText":")" + id +
           R"("},"thumbnail":{"thumbnails":[]}}})";
}

// The argument is the inside of a JSON array: zero or more elements already joined with commas.
std::string search_page(const std::string& sections)
{
    return R"({"responseContext":{},"contents":{"twoColumnSearchResultsRenderer":{"primaryContents":{"sectionListRenderer":{"contents":[{"itemSectionRenderer":{"contents":[)" +
           sections + "]}}]}}}}}";
}

// What each reply shape the service has been seen to send maps to, one row per shape.
TEST(ReplyShapesToRecords, Table)
{
    struct Case {
        const char* name;
        const char* path;
        std::string body;
        // An ASSERT that fails inside a check returns from the lambda alone, so the loop still
        // goes on to the remaining rows.
        std::function<void(const SkeldaQuery&)> check;
    };
    const Case cases[] = {
        {"a watch page that says the video is gone is not found", "/web/youtubei/v1/next",
         R"({"responseContext":{},"engagementPanels":[],"contents":{"twoColumnWatchNextResults":{"results":{"results":{"contents":[
             {"itemSectionRenderer":{"contents":[{"backgroundPromoRenderer":{"title":{"runs":[{"text":"This video isn't available any more"}]}}}]}}]}},
             "secondaryResults":{"secondaryResults":{"results":[)" +
             video_renderer("vid00000009") + "]}}}}}",
         [](const SkeldaQuery& q) {
             auto details = q.video_details("gone0000001");
             ASSERT_FALSE(details);
             // The id is the one asked for, since the reply holds none for it, and the message is
             // the promo's title. The related video in the same reply does not turn the page into
             // a success.
             EXPECT_EQ(details.error().debug(),
                       "Extraction(NotFound { id: \"gone0000001\", msg: \"This video isn't available any more\" })");
         }},
        {"the comments panel's count wins over the entry point's", "/web/youtubei/v1/next",
         replaced(fixture("watch_page.json"), R"("title": {"simpleText": "Comments"},)",
                  R"("title": {"simpleText": "Comments"}, "contextualInfo": {"runs": [{"text": "2.5K"}]},)"),
         [](const SkeldaQuery& q) {
             auto details = q.video_details("vid00000001");
             ASSERT_TRUE(details) << details.error().text();
             // The edit puts 2.5K in the panel, which is 2.5 × 1000 = 2500, and both comment
             // orders receive it.
             EXPECT_EQ(details->top_comments.count, 2500u);
             EXPECT_EQ(details->latest_comments.count, 2500u);
         }},
        {"the entry point's count when the panel has none", "/web/youtubei/v1/next", fixture("watch_page.json"),
         [](const SkeldaQuery& q) {
             auto details = q.video_details("vid00000001");
             ASSERT_TRUE(details) << details.error().text();
             EXPECT_EQ(details->top_comments.count, 312u);
         }},
        {"playlist videos sent as a reload command join the list", "/web/youtubei/v1/browse",
         R"({"responseContext":{},"header":{"playlistHeaderRenderer":{"playlistId":"PLact","title":{"simpleText":"Sent later"},"numVideosText":{"simpleText":"3 videos"}}},
             "onResponseReceivedActions":[{"reloadContinuationItemsCommand":{"continuationItems":[
               {"playlistVideoRenderer":{"videoId":"vid0000000a","title":{"simpleText":"A"},"thumbnail":{"thumbnails":[]},"lengthSeconds":"61"}},
               {"playlistVideoRenderer":{"videoId":"vid0000000b","title":{"simpleText":"B"},"thumbnail":{"thumbnails":[]}}},
               {"continuationItemRenderer":{"continuationEndpoint":{"continuationCommand":{"token":"more-a"}}}}]}}]})",
         [](const SkeldaQuery& q) {
             auto playlist = q.playlist("PLact");
             ASSERT_TRUE(playlist) << playlist.error().text();
             // Three entries arrive but two are videos; the continuation entry becomes the ctoken
             // checked below.
             ASSERT_EQ(playlist->videos.items.size(), 2u);
             EXPECT_EQ(playlist->videos.items[0].id, "vid0000000a");
             EXPECT_EQ(playlist->videos.items[0].length, 61u);
             EXPECT_EQ(playlist->videos.items[1].id, "vid0000000b");
             EXPECT_EQ(playlist->videos.ctoken, "more-a");
             // The total comes from the header's "3 videos" and not from the two entries loaded so
             // far.
             EXPECT_EQ(playlist->video_count, 3u);
         }},
        {"search shelves with vertical and horizontal lists are flattened in order", "/web/youtubei/v1/search",
         search_page(
             video_renderer("vid00000001") +
             R"(,{"shelfRenderer":{"title":{"simpleText":"Latest"},"content":{"verticalListRenderer":{"items":[)" +
             video_renderer("vid00000002") + "," + video_renderer("vid00000003") +
             R"(]}}}},{"shelfRenderer":{"content":{"horizontalListRenderer":{"items":[)" +
             video_renderer("vid00000004") + "]}}}}," + video_renderer("vid00000005")),
         [](const SkeldaQuery& q) {
             auto found = q.search("shelves");
             ASSERT_TRUE(found) << found.error().text();
             std::vector<std::string> ids;
             for (const auto& item : found->items.items) ids.push_back(std::get<model::VideoItem>(item.value).id);
             // Video 1 stands before the shelves, 2 and 3 come from the vertical list, 4 from the
             // horizontal one and 5 follows them. A shelf leaves no item of its own; std::get
             // above would throw on an item that is not a video.
             EXPECT_EQ(ids, (std::vector<std::string>{"vid00000001", "vid00000002", "vid00000003", "vid00000004",
                                                      "vid00000005"}));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h(0);
        h.server.route(c.path, Reply::text(200, c.body));
        c.check(h.build().query());
    }
}

} // namespace
} // namespace skelda
