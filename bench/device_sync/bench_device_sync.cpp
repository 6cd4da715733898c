// How long a pull holds the sync worker after the phone's last payload, against the phone-like
// peer that pings and keeps its session open, with the real time-outs: with history (the pull
// ends when it arrives) and without (the pull ends once the phone has been quiet for a moment).
// The iteration time is that span alone; connecting and pairing are not counted.

#include "grayjay_peer/python_peer.hpp"
#include "grayjay_transport.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

namespace {

using namespace ambro::sync;

double wall_seconds()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void pull_end_after_last_payload(benchmark::State& state, int history)
{
    if (std::string missing = grayjay_peer::python_peer_missing(); !missing.empty()) {
        state.SkipWithError(missing.c_str());
        return;
    }
    double longest = 0;
    for (auto _ : state) {
        grayjay_peer::PythonPeer peer(
            {"--steps", "pair,pull", "--ping-interval", "0.5", "--history", std::to_string(history)});
        if (!peer.ready()) {
            state.SkipWithError("the peer did not start");
            return;
        }
        GrayjaySyncTransport transport(noise::generate_keypair(), "Kesto Ambro");
        auto paired = transport.pair_with_invite(peer.invite());
        if (!paired) {
            state.SkipWithError(paired.error().text().c_str());
            return;
        }
        auto pulled = transport.sync_with_peer(*paired);
        double ended = wall_seconds();
        if (!pulled) {
            state.SkipWithError(pulled.error().text().c_str());
            return;
        }
        auto reports = peer.reports();
        const json::Tree* sent = grayjay_peer::find_event(reports, "pull_sent");
        const json::Tree* at = sent ? grayjay_peer::member(*sent, "at") : nullptr;
        const double* last_payload = at ? std::get_if<double>(&at->value) : nullptr;
        if (!last_payload) {
            state.SkipWithError("the peer did not say when it sent its last payload");
            return;
        }
        double span = ended - *last_payload;
        state.SetIterationTime(span);
        longest = std::max(longest, span);
    }
    state.counters["longest_s"] = longest;
}

BENCHMARK_CAPTURE(pull_end_after_last_payload, with_history, 3000)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pull_end_after_last_payload, without_history, 0)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
