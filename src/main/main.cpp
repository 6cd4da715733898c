// The program's entry: developer modes first, otherwise the window.
#include "app/launch.hpp"
#include "probes/developer_modes.hpp"
#include "probes/probes.hpp"

#include <kesto_runtime/workers.hpp>
#include <kesto_spawn/run.hpp>
#include <kesto_ui/launch.hpp>

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
constexpr std::chrono::milliseconds worker_grace{2000};
}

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
    int status = 0;
    if (!ran) {
        fmt::print(stderr, "Error: {}\n", ran.error().debug());
        status = 1;
    }
    // Workers stop their transfers and return; one that does not within the grace is still inside
    // a library, and ending without the finalizers is safer than freeing that library under it.
    // Everything the user owns was saved when the window closed.
    if (!kesto_runtime::workers::stop_all(worker_grace)) {
        fmt::print(stderr, "Warning: a worker was still busy at exit; ending without waiting for it\n");
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
