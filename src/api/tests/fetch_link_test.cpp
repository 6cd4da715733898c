#include "api/fetch_worker.hpp"

#include "fake_catalogue.hpp"

#include <kesto_runtime/log.hpp>

#include <gtest/gtest.h>

#include <pthread.h>

#include <future>
#include <system_error>

namespace ambro::api {
namespace {

using fakes::FakeWorld;

// The HTTP library initialises itself on the first client built. Done here on the test's own
// thread, its per-thread state does not live on a detached worker that may outlast the test.
class FetchLinkTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(kesto_net::http::blocking_client().build()); }
};

TEST_F(FetchLinkTest, WorkerRunsOnTheNamedThread)
{
    std::promise<std::string> name;
    FetchServices services = FakeWorld{}.services();
    services.probe_ytdlp = [&]() -> std::expected<std::unique_ptr<Backend>, BackendError> {
        char buffer[16] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        name.set_value(buffer);
        return std::unexpected(BackendError{"no"});
    };
    FetchLink link = spawn_fetch_worker(std::move(services));
    auto future = name.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(future.get(), "ambro-fetch");
    // The start-up status arrives; the worker ends once the link is dropped.
    std::optional<FetchEvent> status;
    while (auto event = link.events.recv()) {
        if (std::holds_alternative<fetch_event::Status>(*event)) {
            status = std::move(event);
            break;
        }
    }
    ASSERT_TRUE(status);
    EXPECT_EQ(std::get<fetch_event::Status>(*status).text, "offline");
    // Dropping the request end ends the worker, which closes the event end.
    {
        auto done = std::move(link.requests);
    }
    while (link.events.recv()) {
    }
}

TEST_F(FetchLinkTest, FullRequestChannelHandsTheRequestBack)
{
    // The first search blocks the worker until released, so queued requests pile up behind it.
    std::promise<void> entered;
    std::promise<void> release;
    auto released = release.get_future().share();
    bool first = true;
    FakeWorld world;
    world.ytdlp = fakes::named("yt-dlp 1");
    world.ytdlp->on_call = [&, released](const std::string& call) {
        if (call != "search" || !first) return;
        first = false;
        entered.set_value();
        released.wait();
    };
    FetchLink link = spawn_fetch_worker(world.services());
    ASSERT_FALSE(send_without_waiting(link, fetch_request::Search{"blocker"}));
    auto started = entered.get_future();
    ASSERT_EQ(started.wait_for(std::chrono::seconds(30)), std::future_status::ready);

    for (std::size_t i = 0; i < fetch_request_capacity; ++i)
        ASSERT_FALSE(send_without_waiting(link, fetch_request::Channel{"UC" + std::to_string(i)})) << i;
    auto refused = send_without_waiting(link, fetch_request::Search{"one too many"});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->reason, kesto_runtime::SendError::Full);
    EXPECT_EQ(refused->value, FetchRequest{fetch_request::Search{"one too many"}});
    EXPECT_EQ(too_many_pending_text, "Too many requests are pending. Please try again.");
    release.set_value();
    {
        auto done = std::move(link.requests);
    }
    std::size_t notes = 0;
    while (auto event = link.events.recv()) notes += std::holds_alternative<fetch_event::Note>(*event) ? 1 : 0;
    // The start-up note, the blocker's two (its feed, the enrichment build), one per queued channel.
    EXPECT_EQ(notes, 3 + fetch_request_capacity);
}

TEST_F(FetchLinkTest, ThreadThatCannotStartLeavesAClosedLink)
{
    kesto_runtime::log::Capture capture;
    auto cannot_start = [](std::string, std::function<void()>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    FetchLink link = spawn_fetch_worker(FakeWorld{}.services(), cannot_start);
    auto refused = send_without_waiting(link, fetch_request::Trending{});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->reason, kesto_runtime::SendError::Closed);
    EXPECT_TRUE(std::holds_alternative<fetch_request::Trending>(refused->value));
    bool logged = false;
    for (const auto& record : capture.records()) {
        logged |= record.target == "ambro::api" && record.level == kesto_runtime::log::Level::Error &&
                  record.message == "failed to spawn the ambro-fetch worker thread" && record.fields.size() == 1 &&
                  record.fields[0].key == "error";
    }
    EXPECT_TRUE(logged);
    EXPECT_FALSE(link.events.recv());
}

} // namespace
} // namespace ambro::api
