// The shell's search provider on a session bus of the test's own: what the shell sends, what it is
// answered, and what comes back to the program's thread when it opens a hit.
#include "kesto_shell_search/shell_search.hpp"

#include "shell_search_client.hpp"

#include <test_support/private_bus.hpp>

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

namespace kesto_shell_search {
namespace {

using kesto_actions::search::ActionAddress;
using kesto_actions::search::SearchCatalog;
using kesto_actions::search::SearchResult;
using shell_search_client::ShellSearchClient;

constexpr const char* marker = "KESTO_SHELL_SEARCH_TEST_SESSION";
constexpr const char* bus_name = "io.kst.searchtest";
constexpr const char* object_path = "/io/kst/searchtest/SearchProvider";

// The application's side: a catalogue behind the platform's provider interface.
class CatalogProvider final : public kesto_actions::search::SearchProvider {
public:
    explicit CatalogProvider(SearchCatalog catalog) : catalog_(std::move(catalog)) {}
    std::string_view name() const override { return catalog_.name(); }
    std::optional<std::size_t> stats() const override { return catalog_.stats().entries; }
    bool cursor_is_current(const kesto_actions::search::SearchCursor& cursor) const override
    {
        return catalog_.cursor_is_current(cursor);
    }
    std::vector<SearchResult> search(std::string_view query) const override { return search_limited(query, 256); }
    std::vector<SearchResult> search_limited(std::string_view query, std::size_t limit) const override
    {
        return query_page(query, std::nullopt, 256, limit).results;
    }
    kesto_actions::search::SearchPage query_page(std::string_view query,
                                                 const std::optional<kesto_actions::search::SearchCursor>& cursor,
                                                 std::size_t page_size, std::size_t limit) const override
    {
        return catalog_.query_page(query, cursor, page_size, limit);
    }

private:
    SearchCatalog catalog_;
};

SearchResult hit(std::string title, std::string subtitle, std::string resource_id)
{
    SearchResult result;
    result.section = "Videos";
    result.title = std::move(title);
    result.subtitle = std::move(subtitle);
    result.action_address = ActionAddress{std::move(resource_id), "open"};
    return result;
}

ProviderHandle library()
{
    SearchCatalog catalog("Library");
    catalog.insert(hit("Café del Mar at dawn", "Chill Channel", "app.video:cafe1"), "Café del Mar at dawn");
    catalog.insert(hit("Cafeteria tour", "Food Channel", "app.video:tour2"), "Cafeteria tour");
    // A hit without an action: nothing the shell could open.
    SearchResult bare;
    bare.title = "Cafe without action";
    catalog.insert(bare, "Cafe without action");
    return std::make_shared<CatalogProvider>(std::move(catalog));
}

// What the bus's wake tells the serving thread: a call waits, or the shell is done.
struct Calls {
    std::mutex mutex;
    std::condition_variable arrived;
    bool waiting = false;
    bool shell_done = false;
};
Calls calls;

void wake_for_call()
{
    {
        std::lock_guard lock(calls.mutex);
        calls.waiting = true;
    }
    calls.arrived.notify_all();
}

// Plays the shell on a thread of its own while this thread serves the bus, as the window's loop
// does; answers what the program was asked to do.
struct Served {
    std::vector<ShellRequest> requests;
    int provider_requests = 0;
};

Served serve(ShellSearchService& service, const std::function<void(const ShellSearchClient&)>& shell)
{
    Served served;
    {
        std::lock_guard lock(calls.mutex);
        calls.waiting = calls.shell_done = false;
    }
    ProviderSource providers = [&] {
        ++served.provider_requests;
        return std::vector<ProviderHandle>{library()};
    };
    std::thread worker([&] {
        ShellSearchClient client(bus_name, object_path);
        shell(client);
        {
            std::lock_guard lock(calls.mutex);
            calls.shell_done = true;
        }
        calls.arrived.notify_all();
    });
    // Served when the bus says a call waits, as the window's loop is woken.
    for (bool finished = false; !finished;) {
        {
            std::unique_lock lock(calls.mutex);
            calls.arrived.wait(lock, [] { return calls.waiting || calls.shell_done; });
            calls.waiting = false;
            finished = calls.shell_done;
        }
        for (auto& request : service.pump(providers)) served.requests.push_back(std::move(request));
    }
    worker.join();
    for (auto& request : service.pump(providers)) served.requests.push_back(std::move(request));
    return served;
}

ShellSearchService start_service()
{
    auto service = ShellSearchService::start({bus_name, object_path, std::nullopt, wake_for_call});
    EXPECT_TRUE(service) << service.error();
    if (!service) std::abort();
    return std::move(*service);
}

TEST(ShellSearch, AnAccentedQueryFindsTheHitItsMetaNamesItAndOpeningItComesBack)
{
    if (!std::getenv(marker)) return test_support::run_on_private_bus(marker);
    auto service = start_service();
    std::vector<std::string> accented, plain, narrowed;
    std::vector<shell_search_client::Meta> metas;
    auto served = serve(service, [&](const ShellSearchClient& shell) {
        accented = shell.initial({"Café"}).value_or(std::vector<std::string>{"failed"});
        plain = shell.initial({"cafe"}).value_or(std::vector<std::string>{"failed"});
        narrowed = shell.subsearch(plain, {"cafe", "MAR"}).value_or(std::vector<std::string>{"failed"});
        metas = shell.metas(narrowed).value_or(std::vector<shell_search_client::Meta>{});
        auto opened = shell.activate(narrowed.front(), {"cafe", "mar"});
        EXPECT_TRUE(opened) << opened.error();
        EXPECT_TRUE(shell.launch({"cafe"}));
    });

    // Accents are folded on both sides; the hit without an action is not offered.
    ASSERT_EQ(accented.size(), 2u);
    EXPECT_EQ(plain, accented);
    ASSERT_EQ(narrowed.size(), 1u);
    ASSERT_EQ(metas.size(), 1u);
    EXPECT_EQ(metas[0]["id"], narrowed[0]);
    EXPECT_EQ(metas[0]["name"], "Café del Mar at dawn");
    EXPECT_EQ(metas[0]["description"], "Chill Channel");
    ASSERT_EQ(served.requests.size(), 2u);
    EXPECT_EQ(served.requests[0], ShellRequest(OpenResult{ActionAddress{"app.video:cafe1", "open"}}));
    EXPECT_EQ(served.requests[1], ShellRequest(ShowProgram{{"cafe"}}));
}

TEST(ShellSearch, IdsTheShellWasNotGivenAreRefused)
{
    if (!std::getenv(marker)) return test_support::run_on_private_bus(marker);
    auto service = start_service();
    std::vector<shell_search_client::Meta> metas;
    std::expected<void, std::string> forged, stale, before_any;
    std::vector<std::string> within_forged;
    auto served = serve(service, [&](const ShellSearchClient& shell) {
        before_any = shell.activate("open/app.video:cafe1", {});
        auto ids = shell.initial({"tour"}).value_or(std::vector<std::string>{});
        EXPECT_EQ(ids.size(), 1u);
        // A made-up id, and an id from an earlier search that the newer one no longer answers.
        metas = shell.metas({"open/app.video:nothing", ids.empty() ? "" : ids[0], "x"})
                    .value_or(std::vector<shell_search_client::Meta>{});
        forged = shell.activate("open/app.video:nothing", {});
        (void)shell.initial({"dawn"});
        stale = shell.activate(ids.empty() ? "" : ids[0], {});
        // Narrowing keeps only hits that the shell held and the search finds.
        within_forged = shell.subsearch({"open/app.video:nothing"}, {"cafe"}).value_or(std::vector<std::string>{"x"});
    });

    ASSERT_EQ(metas.size(), 1u);
    EXPECT_EQ(metas[0]["name"], "Cafeteria tour");
    EXPECT_FALSE(before_any);
    EXPECT_FALSE(forged);
    EXPECT_FALSE(stale);
    EXPECT_TRUE(within_forged.empty());
    EXPECT_TRUE(served.requests.empty());
}

TEST(ShellSearch, TheProvidersAreAskedOnlyWhenASearchComes)
{
    if (!std::getenv(marker)) return test_support::run_on_private_bus(marker);
    auto service = start_service();
    // A call that is no search (metas of nothing) is served without asking the providers.
    auto idle = serve(service, [](const ShellSearchClient& shell) { EXPECT_TRUE(shell.metas({})); });
    EXPECT_EQ(idle.provider_requests, 0);
    auto searched = serve(service, [](const ShellSearchClient& shell) { EXPECT_TRUE(shell.initial({"tour"})); });
    EXPECT_EQ(searched.provider_requests, 1);
}

TEST(ShellSearch, ATakenNameOrABadPathIsSaid)
{
    if (!std::getenv(marker)) return test_support::run_on_private_bus(marker);
    auto first = start_service();
    auto second = ShellSearchService::start({bus_name, object_path, std::nullopt, nullptr});
    ASSERT_FALSE(second);
    EXPECT_NE(second.error().find("is taken"), std::string::npos) << second.error();
    auto bad = ShellSearchService::start({"io.kst.other", "not/a/path", std::nullopt, nullptr});
    ASSERT_FALSE(bad);
    EXPECT_NE(bad.error().find("not an object path"), std::string::npos) << bad.error();
}

} // namespace
} // namespace kesto_shell_search
