/*
 * Finds the developer mode the arguments ask for, runs it and turns its result into an exit
 * status. The one-argument overload supplies the environment's settings and the standard streams,
 * then hands over to the other, which takes both from its caller. What a mode prints goes through
 * the escaping wrappers on its way to the given streams.
 */
#include "probes/probes.hpp"

#include "probes/avatars_probe.hpp"
#include "probes/developer_flags.hpp"
#include "probes/engine_probe.hpp"
#include "probes/live_probe.hpp"
#include "probes/live_shots.hpp"
#include "probes/scroll_bench.hpp"
#include "probes/trending_probe.hpp"
#include "probes/ytdlp_probe.hpp"

#include "probes/terminal_streams.hpp"

#include <base/overload.hpp>

#include <iostream>

namespace ambro::probes {

std::optional<int> run(std::span<const std::string> args)
{
    return run(args, probe_settings_from_env(), std::cout, std::cerr);
}

std::optional<int> run(std::span<const std::string> args, const ProbeSettings& settings, std::ostream& out,
                       std::ostream& err)
{
    auto selected = select_mode(args);
    // No wrapper exists yet, so the streams are untouched when the caller goes on to open the
    // window.
    if (!selected) return std::nullopt;
    // Has to outlive `io`, which refers to the streams inside it; its destructor flushes both
    // targets.
    TerminalStreams terminal(out, err);
    Streams io = terminal.streams();
    // Every mode has its runner here: a mode without one does not compile.
    ProbeResult result =
        std::visit(base::Overload{
                       [&](const mode::ProbeTrending&) { return trending_probe(settings, io); },
                       [&](const mode::ProbeEngine& m) { return engine_probe(m.video_id, settings, io); },
                       [&](const mode::ProbeYtdlp& m) { return ytdlp_probe(m.query, settings, io); },
                       [&](const mode::ProbeAvatars& m) { return avatars_probe(m.query, settings, io); },
                       [&](const mode::ProbeLive& m) { return live_probe(m.query, settings, io); },
                       [&](const mode::LiveShots& m) { return live_shots(m, settings, io); },
                       [&](const mode::BenchScroll& m) { return scroll_bench(m, io); },
                   },
                   *selected);
    return exit_status(result, io);
}

} // namespace ambro::probes
