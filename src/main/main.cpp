// The program's entry: developer modes first, otherwise the window.
#include "app/launch_spec.hpp"
#include "app/run_window.hpp"
#include "probes/probes.hpp"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv, argv + argc);

    // Developer modes (probes, still images, scroll benchmark) run here, before any window:
    // each answers the exit status when its flag was present.
    if (auto status = ambro::probes::run(args)) return *status;

    auto spec = ambro::app::launch_spec();
    spec.args = args;
    return ambro::app::run_window(spec);
}
