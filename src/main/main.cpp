// The program's entry: developer modes first, otherwise the window.
#include "app/launch.hpp"
#include "probes/developer_modes.hpp"
#include "probes/probes.hpp"

#include <kesto_spawn/run.hpp>
#include <kesto_ui/launch.hpp>

#include <fmt/format.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv, argv + argc);

    // Developer modes (probes, still images, scroll benchmark) run here, before any window:
    // each answers the exit status when its flag was present.
    if (auto status = ambro::probes::run(args)) return *status;
    if (auto status = ambro::probes::run_developer_mode(args)) return *status;

    auto spec = ambro::app::launch_spec();
    spec.args = args;
    auto ran = kesto_ui::launch::run(spec);
    // A yt-dlp still resolving would outlive the window.
    kesto_spawn::stop_all_runs();
    if (!ran) {
        fmt::print(stderr, "Error: {}\n", ran.error().debug());
        return 1;
    }
    return 0;
}
