/*
 * Runs the client against a loopback server and checks both ends: what the server recorded of a
 * request and what the client made of the reply. A test usually registers a route, sends through
 * the fixture's client or one built with other limits, and then looks at the response or the error
 * kind. Connection counts show what a response cannot, such as a request refused before connecting
 * or a connection used again.
 */
#include "kesto_net/http/client.hpp"

#include "built_client.hpp"

#include <loopback/server.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <atomic>
#include <thread>

namespace kesto_net::http {
namespace {

using namespace std::chrono_literals;
using loopback::Reply;

// Keeps duplicates and the order of arrival, so a test can compare whole sequences.
std::vector<std::string> header_names(const loopback::RecordedRequest& request)
{
    std::vector<std::string> names;
    for (const auto& header : request.headers) names.push_back(header.name);
    return names;
}

// Each test gets a fresh server and client, so recorded requests and connection counts start from
// nothing. The client is built as a member, before `SetUp` runs.
class HttpClient : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running against a server that did not start.
    void SetUp() override { ASSERT_TRUE(server.ok()) << server.error(); }

    loopback::Server server;
    Client client = built(blocking_client().user_agent("ambro/0.1 (+kesto)").timeout(5s));
};

TEST_F(HttpClient, GetSendsQueryPairsAndHeadersInTheirOrder)
{
    server.route("/echo", Reply::text(200, "ok"));
    Request request = Request::get(server.url("/echo"));
    // The '&' and '=' inside the first value must be escaped or they would split the pair, the two
    // bytes of the accented letter become two escapes, and the empty value keeps its '='.
    request.query = {{"q", "a b&c=d"}, {"hl", "caf\xC3\xA9"}, {"empty", ""}};
    request.headers = {{"Origin", "https://example.test"},
                       {"Cookie", "SOCS=CAISAiAD"},
                       {"X-YouTube-Client-Name", "1"},
                       {"X-Empty", ""},
                       {"Cookie", "SID=abc"}};

    auto response = client.send(request);
    ASSERT_TRUE(response) << response.error().text();
    EXPECT_EQ(response->status, 200);

    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].target, "/echo?q=a+b%26c%3Dd&hl=caf%C3%A9&empty=");
    EXPECT_EQ(seen[0].values("Cookie"), (std::vector<std::string>{"SOCS=CAISAiAD", "SID=abc"}));
    // An empty value has to arrive as a header that is present; written as "X-Empty:", libcurl
    // would leave it out.
    EXPECT_EQ(seen[0].header("X-Empty"), "");
    EXPECT_EQ(seen[0].header("User-Agent"), "ambro/0.1 (+kesto)");
    // The caller's headers keep their relative order, duplicates included.
    auto names = header_names(seen[0]);
    std::vector<std::string> ours;
    // libcurl adds headers of its own, so only the caller's are kept for the comparison.
    for (const auto& name : names) {
        if (name == "Origin" || name == "Cookie" || name == "X-YouTube-Client-Name" || name == "X-Empty") {
            ours.push_back(name);
        }
    }
    EXPECT_EQ(ours, (std::vector<std::string>{"Origin", "Cookie", "X-YouTube-Client-Name", "X-Empty", "Cookie"}));
    EXPECT_THAT(names, ::testing::Not(::testing::Contains("Expect")));
}

TEST_F(HttpClient, QueryPairsFollowAnExistingQuery)
{
    server.route("/votes", Reply::text(200, "{}"));
    Request request = Request::get(server.url("/votes?prettyPrint=false"));
    request.query = {{"videoId", "dQw4w9WgXcQ"}};
    ASSERT_TRUE(client.send(request));
    // The URL already has a '?', so the new pair is joined with '&'.
    EXPECT_EQ(server.requests().at(0).target, "/votes?prettyPrint=false&videoId=dQw4w9WgXcQ");
}

TEST_F(HttpClient, PostSendsItsBodyAndContentType)
{
    server.route("/youtubei/v1/browse", Reply::text(200, "{}"));
    ASSERT_TRUE(client.send(Request::post(server.url("/youtubei/v1/browse"), R"({"context":{}})", "application/json")));
    // No content type at all: the server must see none, not the form type libcurl would fill in.
    Request bare = Request::post(server.url("/youtubei/v1/browse"), "raw", "");
    ASSERT_TRUE(client.send(bare));

    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].body, R"({"context":{}})");
    EXPECT_EQ(seen[0].values("Content-Type"), std::vector<std::string>{"application/json"});
    EXPECT_EQ(seen[1].body, "raw");
    EXPECT_TRUE(seen[1].values("Content-Type").empty());
}

TEST_F(HttpClient, ReadsEveryResponseHeaderInOrder)
{
    // The accented letter is valid UTF-8 and comes through unchanged, while the lone byte 0xFF is
    // not and turns into U+FFFD, the bytes EF BF BD below.
    Reply reply = Reply::text(200, "caf\xC3\xA9 \xFF");
    // Another header stands between the two cookies, so they must be gathered by name without
    // losing their order.
    reply.headers = {{"Set-Cookie", "__Secure-YEC=first; Path=/"}, {"X-Other", "1"}, {"Set-Cookie", "VISITOR=second"}};
    server.route("/cookies", reply);

    auto response = client.get(server.url("/cookies"));
    ASSERT_TRUE(response) << response.error().text();
    EXPECT_EQ(response->reason, "OK");
    EXPECT_THAT(response->header_values("set-cookie"),
                ::testing::ElementsAre("__Secure-YEC=first; Path=/", "VISITOR=second"));
    EXPECT_EQ(response->header("x-other"), "1");
    EXPECT_EQ(response->headers.front(), (Header{"Set-Cookie", "__Secure-YEC=first; Path=/"}));
    EXPECT_EQ(response->text(), "caf\xC3\xA9 \xEF\xBF\xBD");
}

TEST_F(HttpClient, AnyStatusIsAResponse)
{
    struct Case {
        int status;
        const char* reason;
    };
    // The 302 carries no Location and so is a final answer even for a client that follows
    // redirects. 600 lies outside the usual classes, and 204 comes without a body.
    for (auto [status, reason] : {Case{302, "Found"}, Case{404, "Not Found"}, Case{503, "Service Unavailable"},
                                  Case{600, "Beyond"}, Case{204, "No Content"}}) {
        Reply reply = Reply::text(status, status == 204 ? "" : "body");
        reply.reason = reason;
        server.route("/status", reply);
        auto response = client.get(server.url("/status"));
        ASSERT_TRUE(response) << status << ": " << response.error().text();
        EXPECT_EQ(response->status, status);
        EXPECT_EQ(response->reason, reason);
        EXPECT_EQ(response->text(), status == 204 ? "" : "body");
    }
}

TEST_F(HttpClient, FollowsRedirectsUpToTheLimit)
{
    Reply hop = Reply::text(302, "");
    hop.headers = {{"Location", "/final"}};
    server.route("/start", hop);
    server.route("/final", Reply::text(200, "arrived"));
    auto response = client.get(server.url("/start"));
    ASSERT_TRUE(response) << response.error().text();
    // The status comes from the second header block, which replaced the 302 of the first.
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->text(), "arrived");

    Reply loop = Reply::text(302, "");
    loop.headers = {{"Location", "/loop"}};
    server.route("/loop", loop);
    // The route redirects to itself, so only the limit of 3 can end this request.
    auto looping = built(blocking_client().max_redirects(3)).get(server.url("/loop"));
    ASSERT_FALSE(looping);
    EXPECT_EQ(looping.error().kind, HttpError::Kind::TooManyRedirects);
}

TEST_F(HttpClient, RefusesBadRequestsBeforeSendingAnything)
{
    struct Case {
        const char* name;
        Request request;
        HttpError::Kind kind;
    };
    // Puts a valid header first, so the check has to go on past it to find the bad one.
    auto with_header = [&](std::string name, std::string value) {
        Request request = Request::get(server.url("/never"));
        request.headers = {{"X-Fine", "1"}, {std::move(name), std::move(value)}};
        return request;
    };
    // The content type travels as a header line as well, so a line break in it could add a header
    // just as one in a value could.
    Request bad_type = Request::post(server.url("/never"), "{}", "application/json\r\nX-Injected: 1");
    const Case cases[] = {
        {"file URL", Request::get("file:///etc/passwd"), HttpError::Kind::UnsupportedScheme},
        {"ftp URL", Request::get(fmt::format("ftp://127.0.0.1:{}/", server.port())),
         HttpError::Kind::UnsupportedScheme},
        {"no scheme", Request::get("127.0.0.1/never"), HttpError::Kind::InvalidUrl},
        {"CR LF in value", with_header("X-Goog-Visitor-Id", "abc\r\nX-Injected: 1"), HttpError::Kind::InvalidHeader},
        {"LF in value", with_header("Cookie", "a\nb"), HttpError::Kind::InvalidHeader},
        {"NUL in value", with_header("Cookie", std::string("a\0b", 3)), HttpError::Kind::InvalidHeader},
        {"colon in name", with_header("X-Bad:Name", "1"), HttpError::Kind::InvalidHeader},
        {"CR LF in content type", bad_type, HttpError::Kind::InvalidHeader},
    };
    for (const auto& c : cases) {
        auto response = client.send(c.request);
        ASSERT_FALSE(response) << c.name;
        EXPECT_EQ(response.error().kind, c.kind) << c.name << ": " << response.error().text();
    }
    // Counting connections is stricter than counting requests: zero shows the refusal came before
    // the client connected.
    EXPECT_EQ(server.connections(), 0u);
    EXPECT_TRUE(server.requests().empty());

    // The user agent belongs to the client's settings, so a bad one is refused when the client is
    // built and not at the first send.
    auto bad_agent = blocking_client().user_agent("ambro\r\nX-Injected: 1").build();
    ASSERT_FALSE(bad_agent);
    EXPECT_EQ(bad_agent.error().kind, HttpError::Kind::InvalidHeader);
}

TEST_F(HttpClient, RefusesARedirectToAFileUrl)
{
    Reply to_file = Reply::text(302, "");
    // The first URL is plain http and passes the check made before sending, so the refusal has to
    // come from libcurl's own limit on redirect protocols.
    to_file.headers = {{"Location", "file:///etc/passwd"}};
    server.route("/to-file", to_file);
    auto response = client.get(server.url("/to-file"));
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().kind, HttpError::Kind::UnsupportedScheme) << response.error().text();
    EXPECT_EQ(response.error().text(), "refused URL scheme: file (redirect)");
}

TEST_F(HttpClient, StopsAfterTheHeadersWhenAskedTo)
{
    Reply reply = Reply::text(200, "never read");
    reply.headers = {{"Set-Cookie", "__Secure-YEC=visitor; Path=/"}};
    // The server holds the body back for 10 seconds while the client below gives up after 3, so a
    // client that waited for the body would fail with a timeout.
    reply.fault = loopback::StallAfterHeaders{10s};
    server.route("/", reply);

    Request request = Request::get(server.url("/"));
    request.stop_after_headers = true;
    auto response = built(blocking_client().timeout(3s)).send(request);
    ASSERT_TRUE(response) << response.error().text();
    EXPECT_EQ(response->header("set-cookie"), "__Secure-YEC=visitor; Path=/");
    EXPECT_TRUE(response->body.empty());
}

TEST_F(HttpClient, KeepsTheConnectionAlive)
{
    server.route("/a", Reply::text(200, "1"));
    ASSERT_TRUE(client.get(server.url("/a")));
    // A copy shares the client's state, idle connections included, so two requests through two
    // objects should need one connection.
    Client copy = client;
    ASSERT_TRUE(copy.get(server.url("/a")));
    EXPECT_EQ(server.count("/a"), 2u);
    EXPECT_EQ(server.connections(), 1u);
}

// The community services each ask on a thread of their own through one client: every thread gets
// its own answers, while connections that close and connections kept alive come and go under them.
TEST_F(HttpClient, OneClientServesSeveralThreadsAtOnce)
{
    constexpr int threads = 8;
    constexpr int requests = 40;
    for (int t = 0; t < threads; ++t) {
        Reply reply = Reply::text(200, fmt::format("thread {}", t));
        // Four of the eight routes close their connection after each reply, so the threads keep
        // dropping connections while others stay open for reuse.
        if (t % 2 == 1) reply.headers.push_back({"Connection", "close"});
        server.route(fmt::format("/t{}", t), reply);
    }
    std::vector<std::thread> running;
    std::atomic<int> good = 0;
    for (int t = 0; t < threads; ++t) {
        // `t` is captured by value because the loop goes on changing it; `copy` gives the thread a
        // Client object of its own.
        running.emplace_back([&, t, copy = client] {
            for (int i = 0; i < requests; ++i) {
                // Switches between the thread's copy and the object shared by the threads, so both
                // ways of sharing a client are exercised.
                const Client& used = i % 2 ? copy : client;
                auto response = used.get(server.url(fmt::format("/t{}", t)));
                // Counts a reply only if it names this thread's route, so an answer that went to
                // the wrong thread shows up as a missing one.
                if (response && response->text() == fmt::format("thread {}", t)) ++good;
            }
        });
    }
    // Joined before the checks, so the counts are final: 8 threads with 40 requests each make 320.
    for (auto& thread : running) thread.join();
    EXPECT_EQ(good, threads * requests);
    // Exactly 40 on each route, so no request was lost or sent twice.
    for (int t = 0; t < threads; ++t) EXPECT_EQ(server.count(fmt::format("/t{}", t)), std::size_t(requests));
    // Kept-alive connections are still reused across the threads' transfers.
    EXPECT_LT(server.connections(), std::size_t(threads * requests));
}

} // namespace
} // namespace kesto_net::http
