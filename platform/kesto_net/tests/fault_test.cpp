/*
 * Runs a blocking client against a loopback server that misbehaves on chosen routes, and checks
 * which error each fault becomes and how soon the client gives up. Where a test has to prove an
 * early stop, the server's delay or body lies far beyond what the client would wait for or accept,
 * so a client that merely sat it out would fail. The limits come from three places: the client's
 * settings, fields of a single request, and a token that another thread cancels.
 */
#include "kesto_net/http/client.hpp"

#include "built_client.hpp"

#include <kesto_tasks/runtime.hpp>
#include <loopback/server.hpp>

#include <gtest/gtest.h>

#include <future>
#include <set>
#include <thread>

namespace kesto_net::http {
namespace {

using namespace std::chrono_literals;
using loopback::Reply;

// The default body gives a fault that strikes in the middle of the body something to cut.
Reply faulty(loopback::Fault fault, std::string body = std::string(4096, 'b'))
{
    Reply reply = Reply::text(200, std::move(body));
    reply.fault = fault;
    return reply;
}

TEST(HttpFaults, EachFaultHasItsOwnError)
{
    loopback::Server server;
    ASSERT_TRUE(server.ok()) << server.error();
    std::string closed_port_url;
    {
        // This server is destroyed at the end of the block, which leaves a URL whose port nobody
        // listens on. The main server is already bound, so it cannot take the freed port.
        loopback::Server gone;
        closed_port_url = gone.url("/");
    }
    // Both 3 s waits outlast the client's 400 ms time-out; the difference is whether the headers
    // have arrived by then, and the error text must say so.
    server.route("/delay", faulty(loopback::Delay{3s}));
    server.route("/stall", faulty(loopback::StallAfterHeaders{3s}));
    server.route("/close-before", faulty(loopback::CloseBeforeReply{}));
    server.route("/close-mid", faulty(loopback::CloseMidBody{}));

    struct Case {
        std::string url;
        HttpError::Kind kind;
        std::string text;
    };
    // An empty text leaves the exact wording unchecked; the set of texts below still requires it
    // to differ from the others.
    const Case cases[] = {
        {closed_port_url, HttpError::Kind::Connect, ""},
        {server.url("/delay"), HttpError::Kind::Timeout, "timed out before the reply"},
        {server.url("/stall"), HttpError::Kind::Timeout, "timed out while reading the body"},
        {server.url("/close-before"), HttpError::Kind::ClosedBeforeReply, "connection closed before the reply"},
        {server.url("/close-mid"), HttpError::Kind::ClosedMidBody, "connection closed in the middle of the body"},
    };
    Client client = built(blocking_client().timeout(400ms));
    std::set<std::string> texts;
    for (const auto& c : cases) {
        auto response = client.get(c.url);
        ASSERT_FALSE(response) << c.url;
        EXPECT_EQ(response.error().kind, c.kind) << c.url << ": " << response.error().text();
        if (!c.text.empty()) {
            EXPECT_EQ(response.error().text(), c.text);
        }
        texts.insert(response.error().text());
    }
    // Two faults that shared a message would collapse into one entry and make the set smaller than
    // the table.
    EXPECT_EQ(texts.size(), std::size(cases));
}

TEST(HttpFaults, TheBodyCapAndTheShortReadStopInTime)
{
    loopback::Server server;
    ASSERT_TRUE(server.ok()) << server.error();
    // Far more than the client's time-out lets through: only stopping early can succeed.
    constexpr std::size_t endless = std::size_t{64} << 30;
    server.route("/stream", faulty(loopback::StreamIgnoringRange{endless}));
    server.route("/small", Reply::text(200, std::string(4097, 's')));
    Client client = built(blocking_client().timeout(5s).max_body_bytes(4096));

    // The server ignores the range and answers 200 with the endless body, so only read_at_most
    // ends the read. Reaching that limit is a success with exactly 2048 bytes, whereas passing the
    // body cap is an error.
    Request probe = Request::get(server.url("/stream"));
    probe.headers = {{"Range", "bytes=0-2047"}};
    probe.read_at_most = 2048;
    auto head = client.send(probe);
    ASSERT_TRUE(head) << head.error().text();
    EXPECT_EQ(head->status, 200);
    EXPECT_EQ(head->body.size(), 2048u);

    // One body never ends within the time-out, the other has 4097 bytes, a single byte over the
    // cap; both must give the same error.
    for (const char* path : {"/stream", "/small"}) {
        auto capped = client.get(server.url(path));
        ASSERT_FALSE(capped) << path;
        EXPECT_EQ(capped.error().kind, HttpError::Kind::BodyTooLarge) << capped.error().text();
        EXPECT_EQ(capped.error().text(), "body larger than the cap of 4096 bytes");
    }

    // A request's own cap applies in place of the client's: 4097 bytes are refused at 100, and the
    // message names 100 rather than 4096.
    Request lowered = Request::get(server.url("/small"));
    lowered.max_body_bytes = 100;
    auto low = client.send(lowered);
    ASSERT_FALSE(low);
    EXPECT_EQ(low.error().text(), "body larger than the cap of 100 bytes");

    // The preset's cap lies above the services' largest replies (under 6 MB), far below what a
    // hostile origin may send.
    server.route("/nine-mib", Reply::text(200, std::string(std::size_t{9} << 20, 'n')));
    // No max_body_bytes is set here, so the refusal comes from the cap that blocking_client()
    // brings along, which must lie below 9 MiB.
    auto preset = built(blocking_client().timeout(5s)).get(server.url("/nine-mib"));
    ASSERT_FALSE(preset);
    EXPECT_EQ(preset.error().kind, HttpError::Kind::BodyTooLarge) << preset.error().text();

    // A body that is exactly the cap is fine; so is a chunk that ends right at the N-byte limit.
    server.route("/exact", Reply::text(200, std::string(4096, 'e')));
    auto exact = client.get(server.url("/exact"));
    ASSERT_TRUE(exact) << exact.error().text();
    EXPECT_EQ(exact->body.size(), 4096u);
}

// A page that sends what the caller looks for and then stalls or never ends: the caller stops
// the read once it has it, long before the time-out, and what was read is the answer.
TEST(HttpFaults, TheCallerStopsTheReadOnceItHasWhatItNeeds)
{
    loopback::Server server;
    ASSERT_TRUE(server.ok()) << server.error();
    // The mark sits in the first 17 bytes, with 1 MiB of padding behind it. The 60 s stall
    // outlasts the 5 s time-out, so waiting for the full body would end in an error.
    server.route("/stall", faulty(loopback::StallMidBody{60s}, "<head>MARK</head>" + std::string(1 << 20, 'p')));
    server.route("/short", Reply::text(200, "no mark here"));
    Client client = built(blocking_client().timeout(5s));

    std::size_t asked = 0;
    Request request = Request::get(server.url("/stall"));
    // The predicate looks at everything read so far, not just the newest chunk, so a mark split
    // between two chunks is still found.
    request.stop_when = [&](const Response& so_far) {
        ++asked;
        return so_far.text().find("MARK") != std::string::npos;
    };
    auto stopped = client.send(request);
    ASSERT_TRUE(stopped) << stopped.error().text();
    EXPECT_EQ(stopped->status, 200);
    EXPECT_TRUE(stopped->text().starts_with("<head>MARK"));
    // The full body is 1 MiB plus 17 bytes; anything below 1 MiB shows that the read was cut
    // short.
    EXPECT_LT(stopped->body.size(), std::size_t{1} << 20);
    EXPECT_GE(asked, 1u);

    // Never satisfied: the whole body is the answer, as without the question.
    request.url = server.url("/short");
    request.stop_when = [](const Response&) { return false; };
    auto whole = client.send(request);
    ASSERT_TRUE(whole) << whole.error().text();
    EXPECT_EQ(whole->text(), "no mark here");
}

TEST(HttpFaults, CancellationEndsATransferLongBeforeItsTimeOut)
{
    loopback::Server server;
    ASSERT_TRUE(server.ok()) << server.error();
    server.route("/slow", faulty(loopback::Delay{20s}));

    CancelToken token;
    Client client = built(blocking_client().timeout(30s).cancel_with(token));
    // The call blocks, so it runs on a second thread while this one cancels it.
    auto pending = std::async(std::launch::async, [&] { return client.get(server.url("/slow")); });
    // Once the server has seen the request, the cancel is sure to hit a transfer in flight and not
    // one that has yet to start.
    ASSERT_TRUE(server.wait_for_requests(1, 10s));
    auto cancelled_at = std::chrono::steady_clock::now();
    token.cancel();
    ASSERT_EQ(pending.wait_for(10s), std::future_status::ready);
    auto response = pending.get();
    // A transfer that ignored the token would run into the 20 s delay or the 30 s time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled_at, 5s);
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().kind, HttpError::Kind::Cancelled);

    // The token stays cancelled: later requests of this client end at once.
    auto later = client.get(server.url("/slow"));
    ASSERT_FALSE(later);
    EXPECT_EQ(later.error().kind, HttpError::Kind::Cancelled);
}

TEST(HttpFaults, RuntimeShutdownAbortsItsTransfers)
{
    loopback::Server server;
    ASSERT_TRUE(server.ok()) << server.error();
    server.route("/slow", faulty(loopback::Delay{20s}));

    kesto_tasks::Runtime runtime;
    // The token wraps the runtime's stop token, so shutdown() alone cancels the transfer and
    // nobody calls cancel().
    Client client = built(blocking_client().timeout(30s).cancel_with(CancelToken(runtime.stop_token())));
    // The promise carries the response out of the spawned task, which captures it and the client
    // by reference; both must outlive that task.
    std::promise<std::expected<Response, HttpError>> result;
    ASSERT_TRUE(runtime.spawn([&] { result.set_value(client.get(server.url("/slow"))); }));
    // As with a plain cancel, shutdown has to wait for the request to arrive, or the task might
    // not have begun its transfer.
    ASSERT_TRUE(server.wait_for_requests(1, 10s));
    runtime.shutdown();

    auto response = result.get_future().get();
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().kind, HttpError::Kind::Cancelled);
}

} // namespace
} // namespace kesto_net::http
