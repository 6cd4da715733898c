#pragma once

// The bare simdjson DOM parse of a body: the floor that the document decoders are measured against.

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <cstdint>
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

} // namespace skelda_bench
