#pragma once

// The bare simdjson DOM parse of a body: the floor that the document decoders are measured against.

#include "json/document_text.hpp"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>

namespace skelda_bench {

// The reply as the client hands it to the decoder (`Response::text(json::document_padding)`):
// its buffer has room for the reader past the end, no more.
inline std::string as_received(const std::string& body)
{
    std::string received;
    received.reserve(body.size() + json::document_padding);
    received.assign(body);
    return received;
}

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

// Runs `decode` (which answers whether the body decoded) as the benchmark's loop and, after each
// decode with the timing paused, one bare parse of the same bytes; reports `vs_parse`: the
// parses' CPU time over the decodes', so 1 would be a decode that costs no more than reading the
// text. Taking the two in turns lets both see the same load on a shared machine.
template <class Decode>
void decode_against_parse(benchmark::State& state, const std::string& body, Decode decode)
{
    using Clock = ThreadCpuClock;
    simdjson::padded_string padded(body);
    simdjson::dom::parser parser;
    // The parser's buffers are grown before the clock runs, as the decoder's are by then.
    if (auto warm = parser.parse(padded); warm.error()) {
        state.SkipWithError(simdjson::error_message(warm.error()));
        return;
    }
    Clock::duration decoding{};
    Clock::duration parsing{};
    for (auto _ : state) {
        auto start = Clock::now();
        if (!decode()) {
            state.SkipWithError("the generated reply did not decode");
            return;
        }
        auto decoded = Clock::now();
        decoding += decoded - start;
        state.PauseTiming();
        auto parse_start = Clock::now();
        auto document = parser.parse(padded);
        benchmark::DoNotOptimize(document.value_unsafe());
        parsing += Clock::now() - parse_start;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
    state.counters["MB"] = static_cast<double>(body.size()) / 1e6;
    double decode_ms = std::chrono::duration<double, std::milli>(decoding).count();
    double parse_ms = std::chrono::duration<double, std::milli>(parsing).count();
    state.counters["vs_parse"] = parse_ms / decode_ms;
    // CPU milliseconds a megabyte of text costs each side: flat across sizes for a decode that
    // grows with the reply.
    double megabytes = static_cast<double>(state.iterations()) * static_cast<double>(body.size()) / 1e6;
    state.counters["decode_ms/MB"] = decode_ms / megabytes;
    state.counters["parse_ms/MB"] = parse_ms / megabytes;
}

} // namespace skelda_bench
