// How long a pull holds the sync worker after the phone's last payload, against the phone-like
// peer that pings and keeps its session open, with the real time-outs: with history (the pull
// ends when it arrives) and without (the pull ends once the phone has been quiet for a moment).
// The iteration time is that span alone; connecting and pairing are not counted.
//
// Beside it, the peak memory of a pull whose history is as large as a phone's gets: 10,000 entries
// of the phone's own size (about 7.6 MB inflated, taken) and 20,000 (about 15 MB, past the payload
// bound: counted and left out, the subscriptions kept). The counter is the process's peak resident
// size during the pull, in MiB, with the peak reset before it.

#include "grayjay_peer/python_peer.hpp"
#include "grayjay_transport.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace ambro::sync;

double wall_seconds()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A phone-like peer that pings every 0.5 s, paired with a desktop transport of the real time-outs.
struct PairedPeer {
    std::unique_ptr<grayjay_peer::PythonPeer> peer;
    std::unique_ptr<GrayjaySyncTransport> transport;
    std::string id;
};

// Starts the peer for a pairing and one pull, with `args` added, and pairs with it; none, with the
// reason given to the state, when either fails.
std::optional<PairedPeer> start_and_pair(benchmark::State& state, std::vector<std::string> args)
{
    std::vector<std::string> all{"--steps", "pair,pull", "--ping-interval", "0.5"};
    all.insert(all.end(), args.begin(), args.end());
    PairedPeer paired{std::make_unique<grayjay_peer::PythonPeer>(all),
                      std::make_unique<GrayjaySyncTransport>(noise::generate_keypair(), "Kesto Ambro"),
                      {}};
    if (!paired.peer->ready()) {
        state.SkipWithError("the peer did not start");
        return std::nullopt;
    }
    auto id = paired.transport->pair_with_invite(paired.peer->invite());
    if (!id) {
        state.SkipWithError(id.error().text().c_str());
        return std::nullopt;
    }
    paired.id = *id;
    return paired;
}

void pull_end_after_last_payload(benchmark::State& state, int history)
{
    if (std::string missing = grayjay_peer::python_peer_missing(); !missing.empty()) {
        state.SkipWithError(missing.c_str());
        return;
    }
    double longest = 0;
    for (auto _ : state) {
        auto paired = start_and_pair(state, {"--history", std::to_string(history)});
        if (!paired) return;
        grayjay_peer::PythonPeer& peer = *paired->peer;
        auto pulled = paired->transport->sync_with_peer(paired->id);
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

// The resident peak so far, in KiB, from the kernel's own count.
long peak_resident_kib()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
    return -1;
}

// Makes the resident peak start again from what the process holds now.
void reset_peak_resident()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

void pull_peak_memory(benchmark::State& state, int history)
{
    if (std::string missing = grayjay_peer::python_peer_missing(); !missing.empty()) {
        state.SkipWithError(missing.c_str());
        return;
    }
    long peak = 0;
    bool history_taken = false;
    for (auto _ : state) {
        auto paired = start_and_pair(state, {"--history", std::to_string(history), "--history-item-bytes", "740"});
        if (!paired) return;
        reset_peak_resident();
        long before = peak_resident_kib();
        auto pulled = paired->transport->sync_with_peer(paired->id);
        if (!pulled) {
            state.SkipWithError(pulled.error().text().c_str());
            return;
        }
        history_taken = !pulled->history_too_large;
        peak = std::max(peak, peak_resident_kib());
        state.counters["above_start_mib"] = static_cast<double>(peak - before) / 1024.0;
    }
    state.counters["peak_mib"] = static_cast<double>(peak) / 1024.0;
    state.counters["history_taken"] = history_taken ? 1 : 0;
}

BENCHMARK_CAPTURE(pull_peak_memory, history_10000, 10000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(pull_peak_memory, history_20000, 20000)->Iterations(1)->Unit(benchmark::kMillisecond);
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
