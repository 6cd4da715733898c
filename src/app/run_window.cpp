#include "app/run_window.hpp"

#include "app/display_check.hpp"

#include <kesto_runtime/workers.hpp>
#include <kesto_spawn/run.hpp>

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace ambro::app {
namespace {
constexpr std::chrono::milliseconds worker_grace{2000};
}

int run_window(const kesto_ui::launch::LaunchSpec& spec)
{
    if (auto missing = missing_display()) {
        fmt::print(stderr, "Error: {}\n", *missing);
        return 1;
    }
    auto ran = kesto_ui::launch::run(spec);
    // A yt-dlp still resolving would outlive the window.
    kesto_spawn::stop_all_runs();
    int status = 0;
    if (!ran) {
        fmt::print(stderr, "Error: {}\n", ran.error().debug());
        status = 1;
    }
    if (!kesto_runtime::workers::stop_all(worker_grace)) {
        fmt::print(stderr, "Warning: a worker was still busy at exit; ending without waiting for it\n");
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}

} // namespace ambro::app
