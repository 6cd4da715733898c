/*
 * Compares outgoing requests with exact goldens: first the URL, headers and client context built
 * for a profile, then the bodies that whole operations send to the loopback server. Text taken
 * from a request goes through the placeholder step before it meets a golden with an origin in it,
 * because the server's origins vary between runs. The comparisons are on strings, so header order,
 * JSON key order and repeated headers count as much as the values. The last test follows a 404
 * back to the error the caller sees.
 */
#include "client/request_building.hpp"
#include "harness.hpp"

#include "json/writer.hpp"

#include <gtest/gtest.h>

namespace skelda {
namespace {

using loopback::Reply;
using testing::Harness;

// Origins of the loopback server written as placeholders, so that goldens do not carry ports.
std::string placeholders(std::string text, const SkeldaSettings& settings)
{
    // The search resumes after the inserted text, so a placeholder is not scanned again. The
    // origin looked for must not be empty: an empty needle matches at every position and the loop
    // would not end.
    auto replace = [&](const std::string& from, const std::string& to) {
        for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
            text.replace(at, from.size(), to);
        }
    };
    // The replacements run in turn on the same text. If one origin is a prefix of another, the
    // longer one has to go first, or its start would be rewritten and its own placeholder would
    // not appear.
    replace(settings.music_origin, "{music}");
    replace(settings.mobile_origin, "{mobile}");
    replace(settings.api_origin, "{api}");
    replace(settings.web_origin, "{web}");
    return text;
}

// Keeps the order and the duplicates of the list, so a header sent twice gives two lines in the
// golden.
std::string header_lines(const std::vector<kesto_net::http::Header>& headers)
{
    std::string out;
    for (const auto& h : headers) out += h.name + ": " + h.value + "\n";
    return out;
}

constexpr const char* desktop_ua = "Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:128.0) Gecko/20100101 Firefox/128.0";
constexpr const char* mobile_ua = "Mozilla/5.0 (Linux; Android 10; K) AppleWebKit/537.36 (KHTML, like Gecko) "
                                  "Chrome/131.0.6778.135 Mobile Safari/537.36";
constexpr const char* tv_ua = "Mozilla/5.0 (SMART-TV; Linux; Tizen 5.0) AppleWebKit/538.1 (KHTML, like Gecko) "
                              "Version/5.0 NativeTVAds Safari/538.1";

TEST(RequestBuilding, HeadersAndContextPerProfile)
{
    // The strings hold placeholders instead of origins, so both sides of a comparison must be in
    // that form.
    struct Case {
        ClientType type;
        std::string url;
        std::string headers;
        std::string context;
    };
    const std::string v = "2.20250101.01.00";
    // The end of the client object that the six profiles share. It closes the brace, so whatever a
    // profile adds to the client has to come before it.
    const std::string tail =
        "\"visitorData\":\"V1\",\"hl\":\"en\",\"gl\":\"US\",\"timeZone\":\"UTC\",\"utcOffsetMinutes\":0}";
    // Appears in the browser and TV contexts; the Android and iOS rows go straight from the client
    // to the user part.
    const std::string web_request = ",\"request\":{\"internalExperimentFlags\":[],\"useSsl\":true}";
    const std::string user = ",\"user\":{\"lockedSafetyMode\":false}";
    const Case cases[] = {
        {ClientType::Desktop, "{web}/youtubei/v1/browse?prettyPrint=false",
         "Origin: {web}\nReferer: {web}\nCookie: SOCS=CAISAiAD\nX-YouTube-Client-Name: 1\nX-YouTube-Client-Version: " +
             v + "\nContent-Type: application/json\nUser-Agent: " + desktop_ua +
             "\nX-Goog-EOM-Visitor-Id: V1\nCookie: SOCS=CAISAiAD\n",
         "{\"client\":{\"clientName\":\"WEB\",\"clientVersion\":\"" + v +
             "\",\"platform\":\"DESKTOP\",\"originalUrl\":\"{web}\"," + tail + web_request + user + "}"},
        {ClientType::DesktopMusic, "{music}/youtubei/v1/browse?prettyPrint=false",
         "Origin: {music}\nReferer: {music}\nCookie: SOCS=CAISAiAD\nX-YouTube-Client-Name: "
         "67\nX-YouTube-Client-Version: " +
             v + "\nContent-Type: application/json\nUser-Agent: " + desktop_ua +
             "\nX-Goog-EOM-Visitor-Id: V1\nCookie: SOCS=CAISAiAD\n",
         "{\"client\":{\"clientName\":\"WEB_REMIX\",\"clientVersion\":\"" + v +
             "\",\"platform\":\"DESKTOP\",\"originalUrl\":\"{music}\"," + tail + web_request + user + "}"},
        {ClientType::Mobile, "{mobile}/youtubei/v1/browse?prettyPrint=false",
         "Origin: {music}\nReferer: {music}\nCookie: SOCS=CAISAiAD\nX-YouTube-Client-Name: "
         "2\nX-YouTube-Client-Version: " +
             v + "\nContent-Type: application/json\nUser-Agent: " + mobile_ua +
             "\nX-Goog-EOM-Visitor-Id: V1\nCookie: SOCS=CAISAiAD\n",
         "{\"client\":{\"clientName\":\"MWEB\",\"clientVersion\":\"" + v +
             "\",\"platform\":\"MOBILE\",\"originalUrl\":\"{mobile}\"," + tail + web_request + user + "}"},
        {ClientType::Tv, "{web}/youtubei/v1/browse?prettyPrint=false",
         "Origin: {web}\nReferer: {web}/tv\nX-YouTube-Client-Name: 7\nX-YouTube-Client-Version: 7.20250101.01.00"
         "\nContent-Type: application/json\nUser-Agent: " +
             std::string(tv_ua) + "\nX-Goog-EOM-Visitor-Id: V1\n",
         "{\"client\":{\"clientName\":\"TVHTML5\",\"clientVersion\":\"7.20250101.01.00\",\"clientScreen\":\"WATCH\","
         "\"deviceModel\":\"SmartTV\",\"platform\":\"TV\"," +
             tail + web_request + user + ",\"thirdParty\":{\"embedUrl\":\"{web}/tv\"}}"},
        {ClientType::Android, "{api}/youtubei/v1/browse?prettyPrint=false",
         "X-YouTube-Client-Name: 3\nX-Goog-Api-Format-Version: 2\nContent-Type: application/json\nUser-Agent: "
         "com.google.android.youtube/19.44.38 (Linux; U; Android 11) gzip\nX-Goog-EOM-Visitor-Id: V1\n",
         "{\"client\":{\"clientName\":\"ANDROID\",\"clientVersion\":\"19.44.38\",\"osName\":\"Android\",\"osVersion\":"
         "\"11\",\"androidSdkVersion\":30,\"platform\":\"MOBILE\"," +
             tail + user + "}"},
        {ClientType::Ios, "{api}/youtubei/v1/browse?prettyPrint=false",
         "X-YouTube-Client-Name: 5\nX-Goog-Api-Format-Version: 2\nContent-Type: application/json\nUser-Agent: "
         "com.google.ios.youtube/20.03.02 (iPhone16,2; U; CPU iOS 18_2_1 like Mac OS X;)\nX-Goog-EOM-Visitor-Id: V1\n",
         "{\"client\":{\"clientName\":\"IOS\",\"clientVersion\":\"20.03.02\",\"deviceModel\":\"iPhone16,2\",\"osName\":"
         "\"iPhone\",\"osVersion\":\"18.2.1.22C161\",\"platform\":\"MOBILE\"," +
             tail + user + "}"},
    };
    Harness h;
    // The TV profile's version is expected to be 7.20250101.01.00, the one this page serves, while
    // the browser profiles expect the version in v. The route must be in place before the first TV
    // request is built.
    h.server.route("/web/tv", Reply::text(200, testing::sw_with_version("7.20250101.01.00")));
    auto client = h.build();
    // Language 36 and country 30 come out as iw and GB in the localized check at the end. The
    // table still expects en and US, which shows that a context built without localization ignores
    // the query's settings.
    auto query = client.query().lang(InterfaceLanguage{36}).country(ContentCountry{30});
    for (const auto& c : cases) {
        // The visitor data passed here shows up twice in a golden: in the X-Goog-EOM-Visitor-Id
        // header and as visitorData in the context.
        auto request = client::build_innertube_request(query, c.type, "browse", "V1");
        ASSERT_TRUE(request) << client_type_name(c.type);
        EXPECT_EQ(placeholders(request->url, h.settings), c.url);
        EXPECT_EQ(placeholders(header_lines(request->headers), h.settings), c.headers) << client_type_name(c.type);
        auto context = client::build_client_context(query, c.type, false, "V1");
        EXPECT_EQ(placeholders(json::write_compact(context.to_tree()), h.settings), c.context)
            << client_type_name(c.type);
    }
    // Localized contexts carry the query's language and country.
    auto localized = client::build_client_context(query.timezone("Europe/Oslo").utc_offset_minutes(60),
                                                  ClientType::Desktop, true, "V1");
    // With the third argument true, the same kind of context takes its language, country, time
    // zone and offset from the query: 60 minutes here, against 0 in the table.
    EXPECT_NE(json::write_compact(localized.to_tree())
                  .find(R"("hl":"iw","gl":"GB","timeZone":"Europe/Oslo","utcOffsetMinutes":60)"),
              std::string::npos);
}

TEST(RequestBuilding, CookieLoginAndTheQuerysOwnVisitorData)
{
    Harness h;
    h.cookie = AuthCookie{"SID=s; SAPISID=api-sid", "page-1", "user-1", "2"};
    auto client = h.build();
    // The query's own visitor data, Own, has to win over the value Passed given to the builder
    // below.
    auto query = client.query().auth(true).visitor_data("Own");
    auto request = client::build_innertube_request(query, ClientType::Desktop, "next", "Passed");
    ASSERT_TRUE(request);
    auto lines = header_lines(request->headers);
    // One search string spans two lines, so it also fixes their order. The digits before the
    // underscore are the time in seconds and must match the clock the client runs on.
    auto hash_at = lines.find("X-Goog-EOM-Visitor-Id: Own\nAuthorization: SAPISIDHASH 1700000000_");
    ASSERT_NE(hash_at, std::string::npos) << lines;
    // A SHA-1 in lower-case hex.
    auto digest = lines.substr(lines.find('_', hash_at) + 1, 41);
    // The slice is 41 characters long: 40 digits and the line break after them. Finding the first
    // other character at index 40 proves that the digest has exactly 40 digits, neither fewer nor
    // more.
    EXPECT_EQ(digest.find_first_not_of("0123456789abcdef"), 40u) << lines;
    // The login headers come last. The fourth field of the cookie record becomes the AuthUser
    // value, the second becomes the page id, and the whole cookie string is sent, not just its
    // SAPISID part.
    EXPECT_TRUE(lines.ends_with("X-Goog-AuthUser: 2\nX-Goog-PageId: page-1\nCookie: SID=s; SAPISID=api-sid\n"))
        << lines;
    // First and last position agree, so the consent cookie does not occur twice as it does in the
    // goldens without a login.
    EXPECT_EQ(lines.find("Cookie: SOCS=CAISAiAD"), lines.rfind("Cookie: SOCS=CAISAiAD"));

    auto android = client::build_innertube_request(query, ClientType::Android, "next", "Passed");
    ASSERT_TRUE(android);
    // A login asked for on the Android profile is no error: the request is built and simply goes
    // out without the Authorization header.
    EXPECT_EQ(header_lines(android->headers).find("Authorization"), std::string::npos);

    Harness no_login;
    auto refused =
        client::build_innertube_request(no_login.build().query().auth(true), ClientType::Mobile, "next", "V");
    // With no cookie configured, a query that insists on a login fails while the request is being
    // built, and the Mobile profile is subject to this as well.
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().debug(), "Auth(NoLogin)");
}

// Takes the newest request, because several operations post to the same path. When nothing was
// sent it gives an empty string, so the comparison fails with a readable difference.
std::string last_body(const testing::Service& s, std::string_view path)
{
    auto sent = s.requests_to(path);
    return sent.empty() ? std::string() : placeholders(sent.back().body, s.settings);
}

TEST(Operations, PathsAndExactBodies)
{
    testing::Service s;
    auto client = s.build();
    auto query = client.query().visitor_data("V1");
    // Ends in a comma, so a golden body is this text followed by the operation's own fields and
    // the closing brace.
    const std::string context = R"({"context":{"client":{"clientName":"WEB","clientVersion":"2.20250101.01.00",)"
                                R"("platform":"DESKTOP","originalUrl":"{web}","visitorData":"V1","hl":"en","gl":"US",)"
                                R"("timeZone":"UTC","utcOffsetMinutes":0},"request":{"internalExperimentFlags":[],)"
                                R"("useSsl":true},"user":{"lockedSafetyMode":false}},)";
    SearchFilter popular;
    popular.sort = SearchSort::Views;
    popular.date = SearchDate::Week;
    popular.item_type = SearchItemType::Video;

    // ASSERT matters in these calls: if one failed and the test went on, the body check after it
    // could read an earlier request to the same path.
    ASSERT_TRUE(query.search("rust"));
    EXPECT_EQ(last_body(s, "/web/youtubei/v1/search"), context + R"("query":"rust","params":"8AEB"})");
    ASSERT_TRUE(query.search_filter("news", popular));
    EXPECT_EQ(last_body(s, "/web/youtubei/v1/search"), context + R"("query":"news","params":"CAMSBAgDEAE%3D"})");
    ASSERT_TRUE(query.video_details("vid00000001"));
    EXPECT_EQ(last_body(s, "/web/youtubei/v1/next"),
              context + R"("video_id":"vid00000001","content_check_ok":true,"racy_check_ok":true})");
    ASSERT_TRUE(query.video_comments("Eg0SC2NvbW1lbnRzMQ", std::nullopt));
    EXPECT_EQ(last_body(s, "/web/youtubei/v1/next"), context + R"("continuation":"Eg0SC2NvbW1lbnRzMQ"})");
    ASSERT_TRUE(query.playlist("PLrust"));
    // The playlist id gets the prefix VL on its way out: PLrust is sent as VLPLrust.
    EXPECT_EQ(last_body(s, "/web/youtubei/v1/browse"), context + R"("browseId":"VLPLrust"})");
    ASSERT_TRUE(query.channel_videos("UCferris000000000000000"));
    EXPECT_EQ(last_body(s, "/web/youtubei/v1/browse"),
              context + R"("browseId":"UCferris000000000000000","params":"EgZ2aWRlb3PyBgQKAjoA"})");
    ASSERT_TRUE(query.trending());
    EXPECT_EQ(last_body(s, "/web/youtubei/v1/browse"),
              context + R"("browseId":"FEtrending","params":"4gIOGgxtb3N0X3BvcHVsYXI%3D"})");
    for (const auto& r : s.server.requests()) {
        // Requests outside the API paths are passed over, since the prettyPrint parameter is
        // expected on API calls alone.
        if (r.path.find("/youtubei/") != std::string::npos) {
            EXPECT_EQ(r.target, r.path + "?prettyPrint=false");
        }
    }
}

TEST(Operations, NotFoundNamesThePlainId)
{
    Harness h(0);
    h.server.route("/web/youtubei/v1/browse", Reply::text(404, "gone"));
    auto client = h.build();
    // The error names PLx as the caller wrote it and not the prefixed form used in the request.
    // The message is the status code; the reply's text "gone" is dropped. Trending has no id from
    // the caller, so its error carries an empty one.
    EXPECT_EQ(client.query().playlist("PLx").error().debug(), "Extraction(NotFound { id: \"PLx\", msg: \"404\" })");
    EXPECT_EQ(client.query().trending().error().debug(), "Extraction(NotFound { id: \"\", msg: \"404\" })");
}

} // namespace
} // namespace skelda
