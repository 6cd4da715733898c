// Save and load of a document with 10,000 map entries, next to the reference library's times
// for the same saved bytes, measured in the same run.
#include "automerge/document.hpp"
#include "automerge/transaction.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

constexpr int entry_count = 10'000;
constexpr int entries_per_change = 100;

// Shaped like the history store: one map of entries whose values are JSON texts, in many changes.
const automerge::Document& sample_document()
{
    static const automerge::Document document = [] {
        automerge::Document doc(*automerge::ActorId::from_hex("0123456789abcdef0123456789abcdef"));
        automerge::ObjId entries;
        for (int i = 0; i < entry_count; i += entries_per_change) {
            auto tx = doc.transaction();
            if (i == 0) {
                auto history = *tx.put_object(automerge::ObjId::root(), "owner_history", automerge::ObjType::Map);
                entries = *tx.put_object(history, "entries", automerge::ObjType::Map);
            }
            for (int k = i; k < i + entries_per_change; ++k) {
                (void)tx.put(entries, fmt::format("video-{:06}", k),
                             fmt::format(R"({{"present":true,"watched_at_ms":{},"mutation_id":"m-{}"}})",
                                         1700000000000 + k, k));
            }
            tx.commit({std::nullopt, 1700000000});
        }
        return doc;
    }();
    return document;
}

void BM_Save(benchmark::State& state)
{
    const auto& document = sample_document();
    std::size_t size = 0;
    for (auto _ : state) {
        auto bytes = document.save();
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

void BM_Load(benchmark::State& state)
{
    const auto bytes = sample_document().save();
    for (auto _ : state) {
        auto loaded = automerge::Document::load(bytes);
        if (!loaded) {
            state.SkipWithError(loaded.error().message.c_str());
            break;
        }
        benchmark::DoNotOptimize(loaded->heads());
    }
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

void report_reference()
{
    std::string node = AMBRO_NODE;
    std::filesystem::path oracle = std::filesystem::path(AMBRO_SOURCE_DIR) / "tools/oracles/automerge";
    if (node.empty() || node.ends_with("NOTFOUND") || !std::filesystem::exists(oracle / "node_modules")) {
        fmt::print("reference library: not installed, no comparison\n");
        return;
    }
    auto file = std::filesystem::temp_directory_path() / fmt::format("bench-automerge-{}.bin", getpid());
    auto bytes = sample_document().save();
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    auto command = fmt::format("cd '{}' && '{}' bench.mjs '{}' 20", oracle.string(), node, file.string());
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            output.append(buffer, n);
        }
        pclose(pipe);
    }
    std::filesystem::remove(file);
    fmt::print("reference library, same {} entries ({} bytes saved by us), mean of 20 runs:\n{}", entry_count,
               bytes.size(), output);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    report_reference();
    return 0;
}
