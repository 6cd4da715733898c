/*
 * Carries out the still images and the scroll benchmark, and turns their result into an exit
 * status. The short overload supplies the environment's settings and the standard streams; the
 * other takes them from its caller. Nothing is returned both when no flag was given and when the
 * selected mode is another one.
 */
#include "probes/developer_modes.hpp"

#include "probes/developer_flags.hpp"
#include "probes/live_shots.hpp"
#include "probes/scroll_bench.hpp"

#include "probes/terminal_streams.hpp"

#include <base/overload.hpp>

#include <iostream>

namespace ambro::probes {

std::optional<int> run_developer_mode(std::span<const std::string> args)
{
    return run_developer_mode(args, probe_settings_from_env(), std::cout, std::cerr);
}

std::optional<int> run_developer_mode(std::span<const std::string> args, const ProbeSettings& settings,
                                      std::ostream& out, std::ostream& err)
{
    auto selected = select_mode(args);
    if (!selected) return std::nullopt;
    TerminalStreams terminal(out, err);
    Streams io = terminal.streams();
    auto result = std::visit(
        base::Overload{
            [&](const mode::LiveShots& m) -> std::optional<ProbeResult> { return live_shots(m, settings, io); },
            [&](const mode::BenchScroll& m) -> std::optional<ProbeResult> { return scroll_bench(m, io); },
            [](const auto&) -> std::optional<ProbeResult> { return std::nullopt; },
        },
        *selected);
    if (!result) return std::nullopt;
    return exit_status(*result, io);
}

} // namespace ambro::probes
