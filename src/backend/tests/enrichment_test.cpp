#include "backend/enrichment/dearrow.hpp"
#include "backend/enrichment/dislikes.hpp"
#include "backend/enrichment/sponsorblock.hpp"

#include "backend/lenient_json.hpp"
#include "library/remote_text_bounds.hpp"

#include <loopback/server.hpp>

#include <fmt/format.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ambro::backend::enrichment {
namespace {

using namespace std::chrono_literals;
using loopback::Reply;
using ::testing::StartsWith;

json::Tree parsed(std::string_view text)
{
    auto tree = parse_json(text);
    EXPECT_TRUE(tree) << tree.error();
    return tree ? *tree : json::Tree{};
}

class Enrichment : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.ok()) << server.error();
        endpoints.sponsorblock_origin = server.origin();
        endpoints.dearrow_thumbnail_origin = "http://thumbs.test";
        endpoints.return_dislike_origin = server.origin() + "/ryd";
    }

    kesto_net::http::Client client() const
    {
        auto built = kesto_net::http::blocking_client().user_agent("ambro/0.1 (+kesto)").timeout(timeout).build();
        EXPECT_TRUE(built);
        return *built;
    }

    loopback::Server server;
    ServiceEndpoints endpoints;
    std::chrono::milliseconds timeout = 8s;
};

TEST(SponsorCategories, TableRowsInVariantOrder)
{
    EXPECT_EQ(skip_segment_categories(),
              R"(["sponsor","selfpromo","interaction","intro","outro","preview","music_offtopic","filler"])");
    EXPECT_EQ(sponsor_category_label(SponsorCategory::MusicOfftopic), "Non-music section");
    EXPECT_EQ(sponsor_category_color(SponsorCategory::Outro), (std::array<std::uint8_t, 3>{0x02, 0x02, 0xED}));
    EXPECT_EQ(sponsor_category_color(SponsorCategory::Sponsor), (std::array<std::uint8_t, 3>{0x00, 0xD4, 0x00}));
    for (SponsorCategory category : all_sponsor_categories)
        EXPECT_EQ(sponsor_category_from_api(sponsor_category_api_name(category)), category);
    EXPECT_EQ(sponsor_category_from_api("Sponsor"), std::nullopt);
}

TEST(SkipSegments, ReplyElementsAreFilteredAndOrdered)
{
    auto segments = parse_skip_segments(parsed(R"([
        {"category":"outro","segment":[500,520],"votes":3},
        {"category":"exclusive_access","segment":[1,2]},
        {"category":"sponsor","segment":[12.5],"votes":9223372036854775808},
        {"category":"intro","segment":"0-10"},
        {"category":"selfpromo","segment":[12.5,40],"votes":-2},
        {"segment":[0,1]},
        {"category":"filler","segment":["a",7],"votes":1.5}])"));
    ASSERT_EQ(segments.size(), 4u);
    EXPECT_EQ(segments[0], (Segment{SponsorCategory::Filler, 0.0, 7.0, 0}));
    EXPECT_EQ(segments[1], (Segment{SponsorCategory::Sponsor, 12.5, 12.5, std::numeric_limits<std::int64_t>::max()}));
    EXPECT_EQ(segments[2], (Segment{SponsorCategory::SelfPromo, 12.5, 40.0, -2}));
    EXPECT_EQ(segments[3], (Segment{SponsorCategory::Outro, 500.0, 520.0, 3}));
    EXPECT_TRUE(parse_skip_segments(parsed(R"({"category":"sponsor"})")).empty());
}

TEST(SkipSegments, BoundsThatNoVideoHasAreRefused)
{
    // A seek to any kept bound must be a whole number of milliseconds.
    for (const char* bounds : {"[10,1e300]", "[1e300,1e301]", "[20,10]", "[-5,10]", "[-1e300,0]", "[1e300]"}) {
        SCOPED_TRACE(bounds);
        auto segments = parse_skip_segments(parsed(
            fmt::format(R"([{{"category":"sponsor","segment":{}}},{{"category":"intro","segment":[0,8]}}])", bounds)));
        ASSERT_EQ(segments.size(), 1u);
        EXPECT_EQ(segments[0], (Segment{SponsorCategory::Intro, 0.0, 8.0, 0}));
    }
}

TEST_F(Enrichment, SkipSegmentsQueryAndNotFound)
{
    server.route("/api/skipSegments", [](const loopback::RecordedRequest& request) {
        if (request.target.find("videoID=known") != std::string::npos)
            return Reply::text(200, R"([{"category":"sponsor","segment":[1,2],"votes":4}])");
        return Reply::text(404, "Not Found");
    });
    auto found = fetch_skip_segments(client(), "known", endpoints);
    ASSERT_TRUE(found) << found.error().text();
    EXPECT_EQ(found->size(), 1u);
    auto none = fetch_skip_segments(client(), "unknown", endpoints);
    ASSERT_TRUE(none) << none.error().text();
    EXPECT_TRUE(none->empty());

    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].target,
              "/api/skipSegments?videoID=known&categories=%5B%22sponsor%22%2C%22selfpromo%22%2C%22interaction%22%2C"
              "%22intro%22%2C%22outro%22%2C%22preview%22%2C%22music_offtopic%22%2C%22filler%22%5D");
    EXPECT_EQ(seen[0].header("User-Agent"), "ambro/0.1 (+kesto)");
    EXPECT_FALSE(seen[0].header("Range"));
    EXPECT_FALSE(seen[0].header("Cookie"));
}

TEST_F(Enrichment, FailuresBecomeServiceErrors)
{
    server.route("/api/skipSegments", Reply::text(503, "busy"));
    server.route("/api/branding", Reply::text(200, "{not json"));
    server.route("/ryd/votes", Reply::text(200, R"({"likes":5})"));
    EXPECT_EQ(fetch_skip_segments(client(), "abc", endpoints).error().text(), "HTTP status 503 Service Unavailable");
    EXPECT_THAT(fetch_branding(client(), "abc", endpoints).error().text(), StartsWith("invalid JSON: "));
    EXPECT_EQ(fetch_dislikes(client(), "abc", endpoints).error().text(), "no dislikes field in RYD response");

    server.route("/ryd/votes", Reply::text(200, R"({"dislikes":-4})"));
    EXPECT_EQ(fetch_dislikes(client(), "abc", endpoints).error().text(), "no dislikes field in RYD response");
    server.route("/ryd/votes", Reply::text(404, ""));
    EXPECT_EQ(fetch_dislikes(client(), "abc", endpoints).error().text(), "HTTP status 404 Not Found");
    server.route("/api/branding", Reply::text(404, ""));
    EXPECT_EQ(fetch_branding(client(), "abc", endpoints).error().text(), "HTTP status 404 Not Found");

    // Ids are checked before they go anywhere.
    const auto before = server.requests().size();
    EXPECT_EQ(fetch_dislikes(client(), "a&b=c", endpoints).error().text(), "invalid video id: \"a&b=c\"");
    EXPECT_EQ(server.requests().size(), before);
}

TEST_F(Enrichment, RepliesAreCappedAndTimed)
{
    server.route("/api/skipSegments", Reply::text(200, "[" + std::string(5 * 1024 * 1024, ' ') + "]"));
    EXPECT_EQ(fetch_skip_segments(client(), "abc", endpoints).error().text(),
              "body larger than the cap of 4194304 bytes");

    server.route("/ryd/votes", Reply{200, "", {}, R"({"dislikes":1})", loopback::StallAfterHeaders{10s}});
    timeout = 300ms;
    EXPECT_THAT(fetch_dislikes(client(), "abc", endpoints).error().text(), StartsWith("timed out"));
}

TEST_F(Enrichment, DislikesQuery)
{
    server.route("/ryd/votes", Reply::text(200, R"({"id":"abc","dislikes":18446744073709551615})"));
    auto dislikes = fetch_dislikes(client(), "abc", endpoints);
    ASSERT_TRUE(dislikes) << dislikes.error().text();
    EXPECT_EQ(*dislikes, 18446744073709551615u);
    EXPECT_EQ(server.requests().at(0).target, "/ryd/votes?videoId=abc");
}

TEST(DeArrowScore, CandidatesAndScores)
{
    struct Case {
        std::string_view entry;
        std::optional<std::int64_t> score;
    };
    const Case cases[] = {
        {R"({"votes":5})", 5},
        {R"({"votes":-1})", std::nullopt},
        {R"({"votes":-5,"locked":true})", 999995},
        {R"({"votes":-5,"locked":false})", std::nullopt},
        {R"({"votes":0,"locked":false})", 0},
        {R"({"votes":7,"locked":"yes"})", 7},
        {R"({"votes":900,"original":true})", std::nullopt},
        {R"({"votes":9223372036854775807,"locked":true})", std::numeric_limits<std::int64_t>::max()},
        {R"({})", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(dearrow_title_score(parsed(c.entry)), c.score) << c.entry;
}

TEST_F(Enrichment, AHugeBrandingTitleIsCutWhereItEnters)
{
    // 3 MB of one unbroken word, in two-byte characters: laid out whole it held the interface.
    std::string huge;
    for (int i = 0; i < 1'500'000; ++i) huge += "é";
    server.route("/api/branding",
                 Reply::text(200, R"({"titles":[{"title":")" + huge + R"(","votes":9}],"thumbnails":[]})"));
    auto branding = fetch_branding(client(), "abc", endpoints);
    ASSERT_TRUE(branding) << branding.error().text();
    std::string expected;
    for (std::size_t i = 0; i < max_line_code_points; ++i) expected += "é";
    EXPECT_EQ(branding->title, expected + "…");
}

TEST_F(Enrichment, BrandingPicksTitleAndThumbnail)
{
    server.route("/api/branding", Reply::text(200, R"({
        "titles":[{"title":"Original","votes":5000,"original":true},
                  {"title":"Popular","votes":900,"locked":false},
                  {"title":"Locked","votes":-5,"locked":true},
                  {"title":"Later tie","votes":900}],
        "thumbnails":[{"timestamp":"12","votes":50},{"timestamp":73.25,"votes":1},{"original":true,"votes":99}]})"));
    auto branding = fetch_branding(client(), "abc", endpoints);
    ASSERT_TRUE(branding) << branding.error().text();
    EXPECT_EQ(branding->title, "Locked");
    EXPECT_EQ(branding->thumbnail_url, "http://thumbs.test/api/v1/getThumbnail?videoID=abc&time=73.25");
    EXPECT_EQ(server.requests().at(0).target, "/api/branding?videoID=abc");

    auto ties = parse_branding(parsed(R"({"titles":[{"title":"A","votes":3},{"title":"B","votes":3}],
        "thumbnails":[{"timestamp":12.0,"votes":0}]})"),
                               "abc", endpoints);
    EXPECT_EQ(ties.title, "B");
    EXPECT_EQ(ties.thumbnail_url, "http://thumbs.test/api/v1/getThumbnail?videoID=abc&time=12");

    EXPECT_EQ(parse_branding(parsed(R"({"titles":[{"title":7,"votes":3}],"thumbnails":{}})"), "abc", endpoints),
              Branding{});
}

} // namespace
} // namespace ambro::backend::enrichment
