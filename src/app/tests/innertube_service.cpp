/*
 * Answers the application's service calls with recorded replies on a loopback server, and builds
 * the live application that talks to it. The constructor routes each path to its reply, and
 * calls() reads back what was asked. A test builds the application with its origins at that
 * server, searches or navigates, applies worker events through settle, then lays the window out
 * and looks at its texts or cards. The application is given only the server's origin, so the
 * service object must stay alive while the application uses it.
 */
#include "innertube_service.hpp"

#include "screens/tests/screen_frame.hpp"

#include <kesto_ui/paint/theme.hpp>
#include <kesto_ui/window/shot_frame.hpp>
#include <test_support/files.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace ambro::app::testing {
namespace {

using loopback::RecordedRequest;
using loopback::Reply;

// The watch page and its comment pages share one path, so only this field in the body tells them
// apart.
bool asks_continuation(const RecordedRequest& r) { return r.body.find("\"continuation\":") != std::string::npos; }

} // namespace

std::string recorded_reply(std::string_view name)
{
    return test_support::read_file(std::filesystem::path(AMBRO_SOURCE_DIR) / "skelda/tests/fixtures" / name);
}

InnertubeService::InnertubeService()
{
    server.route("/sw.js", Reply::text(200, R"(var x={"INNERTUBE_CONTEXT_CLIENT_VERSION":"2.20250101.01.00"};)"));
    server.route("/youtubei/v1/search", Reply::text(200, recorded_reply("search_reply.json")));
    server.route("/youtubei/v1/next", [](const RecordedRequest& r) {
        return Reply::text(200, recorded_reply(asks_continuation(r) ? "comments_page.json" : "watch_page.json"));
    });
    // The kind of page is read from the browseId in the body. The playlist pattern is an open
    // prefix, so "VLabc" matches it, while the trending pattern includes the closing quote and
    // needs the whole id. Any other body gets the channel page.
    server.route("/youtubei/v1/browse", [](const RecordedRequest& r) {
        if (r.body.find("\"browseId\":\"VL") != std::string::npos)
            return Reply::text(200, recorded_reply("playlist_page.json"));
        if (r.body.find("\"browseId\":\"FEtrending\"") != std::string::npos)
            return Reply::text(200, recorded_reply("trending_reply.json"));
        return Reply::text(200, recorded_reply("channel_page.json"));
    });
}

std::vector<RecordedRequest> InnertubeService::calls(std::string_view endpoint, std::string_view naming) const
{
    std::vector<RecordedRequest> found;
    const std::string path = "/youtubei/v1/" + std::string(endpoint);
    for (auto& request : server.requests()) {
        // An empty `naming` is found in every body, so calls("search") returns each search
        // request.
        if (request.path != path || (endpoint == "next" && asks_continuation(request))) continue;
        if (request.body.find(naming) != std::string::npos) found.push_back(request);
    }
    return found;
}

AmbroApp app_over_service(Harness& harness, const InnertubeService& service, std::string ytdlp,
                          const std::function<void(ServiceEndpoints&)>& adjust)
{
    AppSetup setup = harness.setup();
    point_services_at(setup.endpoints, service.server.origin());
    // Runs after the default origins are set, so what it changes wins.
    if (adjust) adjust(setup.endpoints);
    // A path with no program behind it keeps an installed yt-dlp from being run.
    setup.ytdlp_program = ytdlp.empty() ? (harness.dir / "no-such-yt-dlp").string() : std::move(ytdlp);
    // Reads the setup it is handed, since the local one is moved away below.
    setup.spawn_fetch = [](const AppSetup& own) {
        return spawn_woken_fetch_worker(api::default_fetch_services(own.endpoints, own.ytdlp_program));
    };
    AmbroApp app = with_live_services(build_app_state(std::move(setup)));
    app.start_services();
    return app;
}

void search_for(Harness& harness, AmbroApp& app, const std::string& query)
{
    harness.carry_out(app, intent::Navigate{route::Search{query}});
    harness.carry_out(app, intent::SubmitSearch{});
}

bool settle(AmbroApp& app, const std::function<bool()>& done, std::chrono::seconds bound)
{
    // Checked first, so a condition that already holds applies no events.
    return done() || run_until([&] { return app.apply_worker_results(); }, done, bound);
}

std::vector<std::string> window_texts(Harness& harness, AmbroApp& app, const std::string& picture)
{
    kesto_ui::launch::ShotFrame frame(1280, 800, kesto_ui::Theme::dark());
    harness.sync(app);
    (void)app.take_structure_dirty();
    EXPECT_TRUE(frame.layout(app).has_value());
    harness.sync(app);
    EXPECT_TRUE(frame.layout(app).has_value());
    if (std::string folder = screens::testing::shots_folder(); !folder.empty() && !picture.empty()) {
        std::filesystem::create_directories(folder);
        frame.draw(app);
        auto written = frame.write_png(folder + "/" + picture + ".png");
        // error() may be read only when the write failed.
        EXPECT_TRUE(written.has_value()) << (written ? std::string() : written.error());
    }
    return screens::testing::texts_of(app);
}

bool shows(const std::vector<std::string>& texts, std::string_view text)
{
    return std::ranges::find(texts, text) != texts.end();
}

bool shows_part(const std::vector<std::string>& texts, std::string_view part)
{
    return std::ranges::any_of(texts, [&](const std::string& text) { return text.find(part) != std::string::npos; });
}

bool has_cards(const AmbroApp& app)
{
    return !screens::testing::find_all(app, [](const kesto_ui::widget::Widget& w) {
                return w.id() && w.id()->starts_with("video_card_");
            }).empty();
}

} // namespace ambro::app::testing
