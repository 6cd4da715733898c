#pragma once

// The bare simdjson DOM parse of a body: the floor that the document decoders are measured against.

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>

namespace skelda_bench {

inline void parse_only(benchmark::State& state, const std::string& body)
{
    simdjson::padded_string padded(body);
    simdjson::dom::parser parser;
    for (auto _ : state) {
        auto document = parser.parse(padded);
        if (document.error()) {
            state.SkipWithError(simdjson::error_message(document.error()));
            return;
        }
        benchmark::DoNotOptimize(document.value_unsafe());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}

// The thread's CPU time: on a shared machine the time other work takes the core away is not
// counted against either side of the comparison.
struct ThreadCpuClock {
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<ThreadCpuClock>;
    static time_point now()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return time_point(duration(std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec));
    }
};

// Runs `decode` (which answers whether the body decoded) as the benchmark's loop, then as many
// bare parses of the same bytes, and reports `vs_parse`: the parse's CPU time over the decode's,
// so 1 would be a decode that costs no more than reading the text.
template <class Decode>
void decode_against_parse(benchmark::State& state, const std::string& body, Decode decode)
{
    using Clock = ThreadCpuClock;
    Clock::duration decoding{};
    for (auto _ : state) {
        auto start = Clock::now();
        if (!decode()) {
            state.SkipWithError("the generated reply did not decode");
            return;
        }
        decoding += Clock::now() - start;
    }
    simdjson::padded_string padded(body);
    simdjson::dom::parser parser;
    Clock::duration parsing{};
    for (benchmark::IterationCount i = 0; i < state.iterations(); ++i) {
        auto start = Clock::now();
        auto document = parser.parse(padded);
        benchmark::DoNotOptimize(document.value_unsafe());
        parsing += Clock::now() - start;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
    state.counters["MB"] = static_cast<double>(body.size()) / 1e6;
    state.counters["vs_parse"] =
        std::chrono::duration<double>(parsing).count() / std::chrono::duration<double>(decoding).count();
}

} // namespace skelda_bench
