// The desktop's search finds the library of the running program: the shell's calls on a session bus
// of the test's own, answered by the program under Xvfb, and a hit the shell opens shows its page.
#include "e2e_support.hpp"

#include "library/app_id.hpp"

#include "../scripted_ytdlp.hpp"

#include <shell_search_client.hpp>
#include <test_support/private_bus.hpp>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

using namespace ambro::app::e2e;
using namespace std::chrono_literals;
using ambro::app::testing::scripted_first_id;

constexpr const char* marker = "AMBRO_SHELL_SEARCH_SESSION";

// The window and its fakes start only in the run on the private bus, which the program is given:
// the fakes turn the session bus off for every other window test.
class ShellSearch : public WindowTest {
protected:
    void SetUp() override
    {
        if (!std::getenv(marker)) return;
        const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        ASSERT_NE(bus, nullptr) << "the private bus has no address";
        std::string address = bus;
        WindowTest::SetUp();
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    }
};

TEST_F(ShellSearch, AnAccentedQueryFindsALibraryVideoAndOpeningItShowsItsWatchPage)
{
    if (!std::getenv(marker)) return test_support::run_on_private_bus(marker);
    std::string first(scripted_first_id);
    Session session(report);
    ASSERT_TRUE(session.started());
    // The home feed puts the scripted videos in the library.
    ASSERT_TRUE(wait_for(report, [&](const Report& r) { return r.widgets.contains("video_card_" + first); }))
        << last_report();

    shell_search_client::ShellSearchClient shell{std::string(ambro::app_id), std::string(ambro::search_provider_path)};
    ASSERT_TRUE(shell.wait_for_owner(30s)) << "the program never served the desktop's search";
    // The titles are "Video {id}": the accent is folded away on the program's side.
    auto ids = shell.initial({"Vidéo", first});
    ASSERT_TRUE(ids) << ids.error();
    ASSERT_FALSE(ids->empty()) << "the search found nothing";
    auto metas = shell.metas(*ids);
    ASSERT_TRUE(metas) << metas.error();
    auto named =
        std::find_if(metas->begin(), metas->end(), [&](auto& meta) { return meta["name"] == "Video " + first; });
    ASSERT_NE(named, metas->end()) << "no hit is named after the video";
    EXPECT_EQ((*named)["description"], "E2E Channel");

    EXPECT_FALSE(shell.activate("open/ambro.video:forged", {"Vidéo"})) << "an id never given was taken";
    auto opened = shell.activate((*named)["id"], {"Vidéo", first});
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_TRUE(wait_for(report, [&](const Report& r) { return r.line("route") == "Watch " + first; }))
        << "the watch page did not open; last report:\n"
        << last_report();
    EXPECT_EQ(session.quit(), 0);
}

} // namespace
