// The program as a user starts it, with one addition for end-to-end runs: after every layout it
// writes what the window shows (route, status, library facts, the notices above every page, what a watch
// page lists as related, the comments each video holds, the window's size, the palette, every
// widget with an id and its place, the focused widget) to descriptor 3, a pipe whose reader keeps
// the latest report in a file. Through a pipe the report still arrives while the program's own
// files cannot be written (a full disk is played by a file size limit).
#include "app/app.hpp"
#include "app/launch_spec.hpp"
#include "app/run_window.hpp"

#include <kesto_ui/window/launch.hpp>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using ambro::app::AmbroApp;

void list_widgets(const kesto_ui::widget::Widget& widget, std::string& out, std::string& focused)
{
    if (auto id = widget.id()) {
        auto box = widget.bounds();
        out += fmt::format("widget {} {:.0f} {:.0f} {:.0f} {:.0f}\n", *id, box.x0, box.y0, box.x1, box.y1);
        if (widget.has_focus()) focused = *id;
    } else if (widget.has_focus()) {
        focused = fmt::format("({})", widget.name());
    }
    for (const auto& child : widget.children()) list_widgets(*child, out, focused);
}

std::string joined(const std::vector<std::string>& ids) { return fmt::format("{}", fmt::join(ids, " ")); }

constexpr int report_fd = 3;

void report(const AmbroApp& app)
{
    const auto& model = app.model();
    std::string out;
    out += fmt::format("route {} {}\n", ambro::name_of(model.screen.route),
                       ambro::route_text(model.screen.route).value_or(""));
    out += fmt::format("status {}\n", model.fetch_status.status.text);
    out += fmt::format("lasting {}\n", fmt::join(model.screen.lasting_notices, " | "));
    out += fmt::format("liked {}\n", joined(model.library.likes));
    out += fmt::format("queue {}\n", joined(model.library.queue));
    out += fmt::format("history {}\n", joined(model.history.video_ids));
    out += fmt::format("results {}\n", joined(model.fetched.result_video_ids));
    std::vector<std::string> notices(model.screen.lasting_notices);
    if (model.history.unsaved) notices.insert(notices.begin(), *model.history.unsaved);
    if (model.screen.save_problem) notices.insert(notices.begin(), *model.screen.save_problem);
    out += fmt::format("notices {}\n", fmt::join(notices, " | "));
    if (const auto* watch = std::get_if<ambro::route::Watch>(&model.screen.route)) {
        std::vector<std::string> related;
        for (const auto* video : model.fetched.related_videos(watch->video_id)) related.push_back(video->id);
        out += fmt::format("related {}\n", joined(related));
    }
    out += fmt::format("player {} {} {}\n", app.playback().player_video().value_or("-"),
                       app.playback().player()->is_playing() ? 1 : 0, app.playback().player()->position_ms());
    // The length of each DeArrow title the window holds, not the title: it may be huge.
    for (const auto& video : model.fetched.videos) {
        if (video.dearrow_title) out += fmt::format("dearrow_{} {}\n", video.id, video.dearrow_title->size());
        if (!video.comments.empty()) out += fmt::format("comments_{} {}\n", video.id, video.comments.size());
    }
    auto window = app.bounds();
    out += fmt::format("window {:.0f} {:.0f}\n", window.width(), window.height());
    out += fmt::format("palette {}\n", model.screen.palette_open ? 1 : 0);
    out += fmt::format("nav {}\n", app.navigation().visible() ? 1 : 0);
    std::string focused = "-";
    list_widgets(app, out, focused);
    out += fmt::format("focus {}\n", focused);
    out += "end\n";
    // A length line, then the report.
    std::string framed = fmt::format("{}\n{}", out.size(), out);
    for (std::size_t written = 0; written < framed.size();) {
        ssize_t done = ::write(report_fd, framed.data() + written, framed.size() - written);
        if (done <= 0) return;
        written += static_cast<std::size_t>(done);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (::fcntl(report_fd, F_SETFD, FD_CLOEXEC) != 0) {
        fmt::print(stderr, "Error: descriptor 3 takes no report\n");
        return 1;
    }
    std::signal(SIGXFSZ, SIG_IGN);
    auto spec = ambro::app::launch_spec();
    spec.args = std::vector<std::string>(argv, argv + argc);
    auto reporting_setup = [] {
        auto setup = ambro::app::default_setup();
        setup.after_layout = [](const AmbroApp& app) { report(app); };
        return setup;
    };
    spec.make_app = [reporting_setup] {
        return std::make_unique<AmbroApp>(
            ambro::app::with_live_services(ambro::app::build_app_state(reporting_setup())));
    };
    spec.make_app_from_args = [reporting_setup](const kesto_ui::launch::LaunchArgs& args)
        -> std::expected<kesto_ui::widget::WidgetBox, kesto_ui::launch::LaunchError> {
        return std::make_unique<AmbroApp>(ambro::app::app_from_args(args, reporting_setup()));
    };
    return ambro::app::run_window(spec);
}
