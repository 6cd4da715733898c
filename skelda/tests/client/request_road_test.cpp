/*
 * Drives client queries against a loopback server and checks both the returned result and its side
 * effects: requests sent, waits, log lines, visitor data left in the pool and reports. A test
 * creates a Harness whose argument is the number of retries, registers its routes, builds a client
 * and then queries it. The harness holds the state read afterwards, namely the request counts in
 * h.server and the waits in h.clock. Where a Script supplies the replies they come out in list
 * order, so the order of the searches matters. A log Capture has to exist before the call whose
 * lines it checks.
 */
#include "harness.hpp"

#include <kesto_runtime/log.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>

namespace skelda {
namespace {

using loopback::Reply;
using testing::Harness;
using testing::Script;

// Used both as the route and as the key for counting requests, so the two can't drift apart.
constexpr const char* search_path = "/web/youtubei/v1/search";

// Wraps items in the nesting that the search mapping walks through. The items string is a
// comma-separated list without a trailing comma, while extra has to end in a comma because another
// key follows it. The fixed values ReplyVisitor and 5 are what the mapping tests later expect as
// visitor data and estimated count.
std::string search_reply(const std::string& items, const std::string& extra = "")
{
    return R"({"responseContext":{"visitorData":"ReplyVisitor"},"estimatedResults":"5",)" + extra +
           R"("contents":{"twoColumnSearchResultsRenderer":{"primaryContents":{"sectionListRenderer":{"contents":[)" +
           items + "]}}}}}";
}

// Enough of a video to be mapped to one item: an id, a title in runs and an empty thumbnail list.
const std::string one_video =
    R"({"videoRenderer":{"videoId":"vid1","title":{"runs":[{"text":"One"}]},"thumbnail":{"thumbnails":[]}}})";

// Pins which error a status and body turn into. The message comes from error.message when the body
// is JSON that has it.
TEST(RequestRoad, StatusTable)
{
    struct Case {
        int status;
        std::string body;
        std::string outcome;
    };
    // A body that isn't JSON gives an empty message for 400 but the text "404" for 404, and the id
    // in NotFound is the search text itself. 429 is an ordinary HttpStatus here. 600 and 201 are
    // read like a 200, so their one video comes out as "ok 1".
    const Case cases[] = {
        {400, R"({"error":{"message":"bad field"}})", "Extraction(BadRequest(\"bad field\"))"},
        {400, "<html>", "Extraction(BadRequest(\"\"))"},
        {401, R"({"error":{"message":"who"}})", "Auth(NoLogin)"},
        {404, "not json", "Extraction(NotFound { id: \"rust\", msg: \"404\" })"},
        {404, R"({"error":{"message":"gone"}})", "Extraction(NotFound { id: \"rust\", msg: \"gone\" })"},
        {503, "", "HttpStatus(503, \"\")"},
        {429, R"({"error":{"message":"slow down"}})", "HttpStatus(429, \"slow down\")"},
        {200, "not json", "InvalidData"},
        {600, search_reply(one_video), "ok 1"},
        {201, search_reply(one_video), "ok 1"},
    };
    for (const auto& c : cases) {
        // A new harness for each row starts the request count at zero, and zero retries keeps the
        // 503 and 429 rows to a single request.
        Harness h(0);
        h.server.route(search_path, Reply::text(c.status, c.body));
        auto result = h.build().query().search("rust");
        // Flattens both outcomes to one string so that a row needs one expected value: a success
        // with one item becomes "ok 1", a failure its debug text.
        std::string outcome = result ? "ok " + std::to_string(result->items.items.size()) : result.error().debug();
        // Only the prefix is compared, because the text after it describes the particular decoding
        // failure.
        if (c.outcome == "InvalidData") {
            EXPECT_TRUE(outcome.starts_with("Extraction(InvalidData(")) << c.status << " " << outcome;
        } else {
            EXPECT_EQ(outcome, c.outcome) << c.status;
        }
        EXPECT_EQ(h.server.count(search_path), 1u);
    }
}

TEST(RequestRoad, RetriesWaitWarnAndDropTheVisitorDataTheyUsed)
{
    // Two retries allow three requests in all, the first one included.
    Harness h(2);
    std::atomic<int> fetched{0};
    // Numbers the cookie on each fetch, so the first gives Visitor1 and a second would give
    // Visitor2. That shows which fetch a search's visitor data came from.
    h.server.route("/music", [&](const loopback::RecordedRequest&) {
        return Reply{
            200, "", {{"Set-Cookie", "__Secure-YEC=Visitor" + std::to_string(++fetched) + "; Secure"}}, "", {}};
    });
    h.server.route(search_path, Reply::text(503, R"({"error":{"message":"busy"}})"));
    auto client = h.build();
    // Created before the search so that the retry warnings land in it.
    kesto_runtime::log::Capture logs;

    auto result = client.query().search("rust");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().debug(), "HttpStatus(503, \"busy\")");
    auto sent = h.requests_to(search_path);
    // Must hold before the entries are indexed below.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].header("X-Goog-EOM-Visitor-Id"), "Visitor1");
    // The front page is asked for once a while: the retries go without visitor data.
    EXPECT_EQ(sent[1].header("X-Goog-EOM-Visitor-Id"), std::nullopt);
    EXPECT_EQ(sent[2].header("X-Goog-EOM-Visitor-Id"), std::nullopt);
    EXPECT_EQ(fetched, 1);
    // Visitor1 went out with a request that failed with a status, so it must not be left for later
    // queries to pick up.
    EXPECT_TRUE(client.inner()->visitor_data.pool().empty());
    // The waits grow from 1 s to 3 s, and there is none after the last attempt: three requests,
    // two waits.
    EXPECT_EQ(h.clock->sleeps(),
              (std::vector<std::chrono::nanoseconds>{std::chrono::seconds(1), std::chrono::seconds(3)}));
    // The attempt number counts from 1, and waiting_ms is the same wait the clock recorded: 1 s is
    // logged as 1000.
    EXPECT_TRUE(logs.contains(kesto_runtime::log::Level::Warn,
                              R"(Retry attempt attempt=1 error="http status 503: busy" waiting_ms=1000)"));
    EXPECT_TRUE(logs.contains(kesto_runtime::log::Level::Warn,
                              R"(Retry attempt attempt=2 error="http status 503: busy" waiting_ms=3000)"));
}

// Every line an operation logs, its retries and the waits between them included, carries one
// span named after the operation. What the user typed and the ids of their session (the query, the
// visitor data) appear in no line above debug level; the debug lines still name what was asked.
TEST(RequestRoad, EachOperationLogsInsideASpanOfItsOwnAndKeepsItsArgumentsToDebugLines)
{
    namespace log = kesto_runtime::log;
    // One retry is enough to make every operation log a "Retry attempt" line, which is checked
    // below.
    Harness h(1);
    // Three endpoints serve all seven operations, and the constant 503 makes each of them go
    // through its retry.
    for (const char* path : {"/web/youtubei/v1/search", "/web/youtubei/v1/next", "/web/youtubei/v1/browse"})
        h.server.route(path, Reply::text(503, R"({"error":{"message":"busy"}})"));
    auto client = h.build();
    // Captured by reference in the search_filter case, so it has to outlive the list of cases.
    SearchFilter popular;
    popular.sort = SearchSort::Views;
    // The span is the expected name, arguments are the texts to keep out of the louder log lines,
    // and call reports whether the operation succeeded.
    struct Case {
        std::string span;
        std::vector<std::string> arguments;
        std::function<bool(const SkeldaQuery&)> call;
    };
    // The first argument is the one a debug line has to name, so the order within the list
    // matters. For video_comments that is the token, while the visitor data is only checked for
    // absence above debug level.
    const std::vector<Case> cases{
        {"search", {"private words"}, [](const SkeldaQuery& q) { return q.search("private words").has_value(); }},
        {"search_filter",
         {"music for two"},
         [&](const SkeldaQuery& q) { return q.search_filter("music for two", popular).has_value(); }},
        {"video_details", {"vid1"}, [](const SkeldaQuery& q) { return q.video_details("vid1").has_value(); }},
        {"video_comments",
         {"tok", "VisitorOfTheUser"},
         [](const SkeldaQuery& q) { return q.video_comments("tok", "VisitorOfTheUser").has_value(); }},
        {"playlist", {"PLx"}, [](const SkeldaQuery& q) { return q.playlist("PLx").has_value(); }},
        {"channel_videos", {"UCx"}, [](const SkeldaQuery& q) { return q.channel_videos("UCx").has_value(); }},
        {"trending", {}, [](const SkeldaQuery& q) { return q.trending().has_value(); }},
    };
    // Searches field values for a substring, so an argument embedded in a longer value is found
    // too. Message text is not searched.
    auto mentions = [](const std::vector<log::Field>& fields, const std::string& text) {
        return std::ranges::any_of(fields,
                                   [&](const log::Field& f) { return f.value.find(text) != std::string::npos; });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.span);
        // Made anew for each case, so the records belong to this operation alone.
        log::Capture logs;
        EXPECT_FALSE(c.call(client.query()));
        auto records = logs.records();
        // Without a retry line the span check below would say nothing about retries.
        EXPECT_TRUE(std::ranges::any_of(records, [](const log::Record& r) { return r.message == "Retry attempt"; }));
        // Equality with this list demands exactly one span, without fields: a nested span, or an
        // argument attached to the span, would fail.
        const std::vector<log::SpanRecord> named_only{log::SpanRecord{c.span, {}}};
        for (const auto& record : records) {
            EXPECT_EQ(record.spans, named_only) << record.message;
            // Comes after the span check on purpose: debug and trace lines need the span as well,
            // but may name the arguments.
            if (record.level == log::Level::Debug || record.level == log::Level::Trace) continue;
            for (const std::string& argument : c.arguments)
                EXPECT_FALSE(mentions(record.fields, argument)) << record.message << " names " << argument;
        }
        // Trending takes no arguments, so there is nothing to look for, and arguments[0] would not
        // exist.
        if (!c.arguments.empty()) {
            EXPECT_TRUE(std::ranges::any_of(records, [&](const log::Record& r) {
                return r.level == log::Level::Debug && r.message == "getting" && mentions(r.fields, c.arguments[0]);
            })) << "a debug line names what was asked";
        }
        // The span must be closed once the call returns, or it would enclose the next operation's
        // lines.
        EXPECT_TRUE(log::current_spans().empty());
    }
}

TEST(RequestRoad, NoRetriesStillDropsTheVisitorData)
{
    // With no retries there is no second attempt to trigger the drop, so the pool must be emptied
    // by the failure itself.
    Harness h(0);
    h.server.route(search_path, Reply::text(500, ""));
    auto client = h.build();
    ASSERT_FALSE(client.query().search("rust"));
    EXPECT_EQ(h.server.count(search_path), 1u);
    EXPECT_TRUE(h.clock->sleeps().empty());
    EXPECT_TRUE(client.inner()->visitor_data.pool().empty());
}

TEST(RequestRoad, RetryClearsOnTheSecondAttempt)
{
    Harness h(2);
    // The first request gets the 503 and the retry gets the video, which makes two requests with
    // one wait between them.
    Script script({Reply::text(503, ""), Reply::text(200, search_reply(one_video))});
    h.server.route(search_path, [&](const loopback::RecordedRequest&) { return script.next(); });
    auto result = h.build().query().search("rust");
    ASSERT_TRUE(result) << result.error().text();
    EXPECT_EQ(h.server.count(search_path), 2u);
    EXPECT_EQ(h.clock->sleeps().size(), 1u);
}

TEST(RequestRoad, AReplyThatWasReadButNotUnderstoodIsNotAskedAgain)
{
    // The first body is cut off and fails to parse; the second is valid JSON but has no contents.
    // Both arrive with status 200, and both must end in InvalidData without using the two retries
    // available.
    for (std::string body : {std::string("{\"truncated\":"), std::string(R"({"responseContext":{}})")}) {
        Harness h(2);
        h.server.route(search_path, Reply::text(200, body));
        auto result = h.build().query().search("rust");
        ASSERT_FALSE(result) << body;
        EXPECT_TRUE(result.error().debug().starts_with("Extraction(InvalidData(")) << result.error().debug();
        EXPECT_EQ(h.server.count(search_path), 1u) << body;
        EXPECT_TRUE(h.clock->sleeps().empty()) << body;
    }
}

// The service's replies stay under 6 MB. One past the cap is refused as soon as the cap is read,
// whatever the origin goes on sending, and is not asked for again.
TEST(RequestRoad, AReplyPastWhatTheServiceSendsIsRefusedAtTheCap)
{
    // One size on either side of the limit: 6,000,000 bytes must be accepted and 9 << 20, which is
    // 9,437,184, refused.
    for (std::size_t size : {std::size_t{6'000'000}, std::size_t{9} << 20}) {
        Harness h(2);
        std::string body = search_reply(one_video);
        // JSON allows trailing white space, so the padded document still decodes to one video and
        // size is the only difference between the two rounds.
        body.resize(size, ' '); // white space after the document, as long as the reply should be
        h.server.route(search_path, Reply::text(200, body));
        auto result = h.build().query().search("rust");
        // 8 << 20 is 8,388,608, which lies between the two sizes and picks the expectation for
        // each.
        if (size < std::size_t{8} << 20) {
            ASSERT_TRUE(result) << result.error().debug();
            EXPECT_EQ(result->items.items.size(), 1u);
        } else {
            ASSERT_FALSE(result);
            EXPECT_TRUE(std::holds_alternative<error::Error::Http>(result.error().value)) << result.error().debug();
            EXPECT_NE(result.error().text().find("cap"), std::string::npos) << result.error().text();
        }
        // Holds for both sizes: the refused reply leads to no second request although two retries
        // are allowed.
        EXPECT_EQ(h.server.count(search_path), 1u) << size;
    }
}

TEST(RequestRoad, NoResponseIsNeverRetried)
{
    Harness h(2);
    // The connection closes before a reply, so there is no status to judge and the error is of the
    // Http kind.
    h.server.route(search_path, Reply{200, "", {}, "", loopback::CloseBeforeReply{}});
    auto client = h.build();
    auto result = client.query().search("rust");
    ASSERT_FALSE(result);
    EXPECT_TRUE(std::holds_alternative<error::Error::Http>(result.error().value)) << result.error().debug();
    // The transport may resend once on a reused connection that died; the road itself never does.
    EXPECT_LE(h.server.count(search_path), 2u);
    EXPECT_TRUE(h.clock->sleeps().empty());
    // Unlike after a 500 or 503, the visitor data stays in the pool, since no reply came back to
    // count against it.
    EXPECT_EQ(client.inner()->visitor_data.pool(), std::vector<std::string>{"VisitorA"});
}

TEST(RequestRoad, UtcOffsetLimit)
{
    Harness h(0);
    h.server.route(search_path, Reply::text(200, search_reply(one_video)));
    auto client = h.build();
    // The limit is inclusive on both sides: 1559 minutes is 25 h 59 min, and 1560, a full 26 h, is
    // refused.
    EXPECT_TRUE(client.query().utc_offset_minutes(1559).search("a"));
    EXPECT_TRUE(client.query().utc_offset_minutes(-1559).search("a"));
    auto refused = client.query().utc_offset_minutes(1560).search("a");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().debug(), "Other(\"utc_offset overflow\")");
    // Only the two accepted searches reached the server; the refused one failed before sending.
    EXPECT_EQ(h.server.count(search_path), 2u);
}

TEST(RequestRoad, WarningsFailOnlyStrictQueries)
{
    Harness h(0);
    // The second renderer has no videoId, so it can't become an item. The lenient search leaves it
    // out and returns the one good video, while the strict search turns the same reply into an
    // error.
    h.server.route(search_path, Reply::text(200, search_reply(one_video + R"(,{"videoRenderer":{"title":"no id"}})")));
    auto client = h.build();
    auto lenient = client.query().search("a");
    ASSERT_TRUE(lenient);
    EXPECT_EQ(lenient->items.items.size(), 1u);
    auto strict = client.query().strict(true).search("a");
    ASSERT_FALSE(strict);
    EXPECT_EQ(strict.error().debug(), "Extraction(DeserializationWarnings)");
}

TEST(RequestRoad, OutsideTextThatWouldSplitAHeaderIsRefusedBeforeSending)
{
    Harness h(2);
    h.server.route(search_path, Reply::text(200, search_reply(one_video)));
    // The CR LF would end the header and start a new one. The value has to be refused while the
    // request is being built, hence a count of zero rather than an error status from the server.
    auto result = h.build().query().visitor_data("abc\r\nX-Injected: 1").search("a");
    ASSERT_FALSE(result);
    EXPECT_TRUE(std::holds_alternative<error::Error::Http>(result.error().value)) << result.error().debug();
    EXPECT_EQ(h.server.count(search_path), 0u);
}

} // namespace
} // namespace skelda

namespace skelda {
namespace {

TEST(SearchMapping, CountAndVisitorData)
{
    Harness h(0);
    // A continuation entry sits in the same contents list as the videos; its token marks that more
    // pages follow.
    const std::string more =
        R"({"continuationItemRenderer":{"continuationEndpoint":{"continuationCommand":{"token":"next-page"}}}})";
    // In order: two videos and no continuation, one video with a continuation, and an empty page
    // with neither visitor data nor an estimate. The three searches below depend on this order.
    Script script({Reply::text(200, search_reply(one_video + "," + one_video)),
                   Reply::text(200, search_reply(one_video + "," + more)),
                   Reply::text(200, R"({"responseContext":{},"contents":{"twoColumnSearchResultsRenderer":)"
                                    R"({"primaryContents":{"sectionListRenderer":{"contents":[]}}}}})")});
    h.server.route(search_path, [&](const loopback::RecordedRequest&) { return script.next(); });
    auto client = h.build();
    kesto_runtime::log::Capture logs;

    auto last_page = client.query().search("a");
    ASSERT_TRUE(last_page);
    EXPECT_EQ(last_page->items.count, 2u); // no continuation: the items, whatever the estimate says
    EXPECT_EQ(last_page->visitor_data, "ReplyVisitor");
    // The page carries the visitor data from the reply, while its item list keeps the one the
    // request was sent with.
    EXPECT_EQ(last_page->items.visitor_data, "VisitorA");

    auto first_page = client.query().search("a");
    ASSERT_TRUE(first_page);
    // With a continuation the estimate of 5 is used, although this page holds a single video.
    EXPECT_EQ(first_page->items.count, 5u);
    EXPECT_EQ(first_page->items.ctoken, "next-page");

    auto bare = client.query().visitor_data("Own").search("a");
    ASSERT_TRUE(bare);
    // The third reply names no visitor data, so the value given to the query is carried over to
    // the page.
    EXPECT_EQ(bare->visitor_data, "Own");
    EXPECT_TRUE(bare->items.items.empty());
    EXPECT_TRUE(logs.contains(kesto_runtime::log::Level::Debug, "getting operation=search id=a"));

    // Only the log line matters here, so the failing result is discarded. With no argument to
    // name, the line shows the id as a quoted empty string.
    h.server.route("/web/youtubei/v1/browse", Reply::text(503, ""));
    (void)client.query().trending();
    EXPECT_TRUE(logs.contains(kesto_runtime::log::Level::Debug, R"(getting operation=trends id="")"));
}

} // namespace
} // namespace skelda

namespace skelda {
namespace {

// Keeps a copy of each report in arrival order, since the reference passed to report is not held
// on to.
struct Reports final : ReportSink {
    void report(const RequestReport& report) override { seen.push_back(report); }
    std::vector<RequestReport> seen;
};

TEST(RequestReports, ErrorsWarningsAndAskedForReportsReachTheSink)
{
    Harness h(0);
    h.cookie = AuthCookie{"SID=secret; SAPISID=api", std::nullopt, std::nullopt, std::nullopt};
    // In order: a failure, two plain successes, and a success whose second renderer is empty and
    // causes a warning. Each search below takes the next one.
    Script script({Reply::text(503, "busy"), Reply::text(200, search_reply(one_video)),
                   Reply::text(200, search_reply(one_video)),
                   Reply::text(200, search_reply(one_video + R"(,{"videoRenderer":{}})"))});
    h.server.route(search_path, [&](const loopback::RecordedRequest&) { return script.next(); });
    auto reports = std::make_shared<Reports>();
    // The client is put together by hand from the harness's settings and runtime so that a
    // reporter can be attached. The test keeps its own shared pointer to read the reports.
    SkeldaBuilder builder;
    builder.settings(h.settings).runtime(h.runtime).auth_cookie(*h.cookie).reporter(reports);
    auto client = *builder.build();

    ASSERT_FALSE(client.query().auth(true).search("a"));
    ASSERT_EQ(reports->seen.size(), 1u);
    // A reference into the vector, valid only until another report is appended, so its checks all
    // come before the next search.
    const auto& failed = reports->seen[0];
    EXPECT_EQ(failed.level, ReportLevel::Error);
    EXPECT_EQ(failed.operation, "search(a)");
    // "busy" is not JSON, so the error carries no message, while response_body still has the raw
    // text.
    EXPECT_EQ(failed.error, "http status 503");
    EXPECT_EQ(failed.status, 503);
    EXPECT_EQ(failed.response_body, "busy");
    EXPECT_EQ(failed.method, "POST");
    // This search was sent with auth, yet the report must not expose the session: the cookie
    // header is left out and the authorization value is masked. Other headers are kept as sent.
    EXPECT_FALSE(failed.request_headers.contains("Cookie"));
    EXPECT_EQ(failed.request_headers.at("Authorization"), "[redacted]");
    EXPECT_EQ(failed.request_headers.at("X-YouTube-Client-Name"), "1");
    ASSERT_TRUE(failed.request_body);
    EXPECT_NE(failed.request_body->find("\"query\":\"a\""), std::string::npos);

    ASSERT_TRUE(client.query().search("a"));
    EXPECT_EQ(reports->seen.size(), 1u); // a clean success is not reported
    // Asking for a report gets one even on success, at debug level.
    ASSERT_TRUE(client.query().report(true).search("a"));
    ASSERT_EQ(reports->seen.size(), 2u);
    EXPECT_EQ(reports->seen[1].level, ReportLevel::Debug);
    // Takes the fourth reply. The search still succeeds, but the unusable renderer yields one
    // message and a warning report without being asked for.
    ASSERT_TRUE(client.query().search("a"));
    ASSERT_EQ(reports->seen.size(), 3u);
    EXPECT_EQ(reports->seen[2].level, ReportLevel::Warning);
    EXPECT_EQ(reports->seen[2].msgs.size(), 1u);
}

} // namespace
} // namespace skelda
