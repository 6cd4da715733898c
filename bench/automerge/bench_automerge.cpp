// Build, save, load and incremental change of documents shaped like the history store, next to the
// reference library's times for the same bytes, measured in the same run (see report_reference).
#include "automerge/document.hpp"
#include "automerge/transaction.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using automerge::Document;
using automerge::ObjId;

// Times building, saving, loading and incrementally changing five sample documents, then runs the
// same bytes through a Node script for comparison. The build step turns a sample into a document,
// and a lazy cache keeps its saved bytes, so the benchmarks that start from bytes and the final
// comparison share one encoding. The incremental case also needs a chain of 200 encoded changes,
// which must be applied in order on top of the sample they were written against. The comparison
// runs last, after the benchmark library has shut down, and fills any cache entry that a filtered
// run left empty.
std::string entry_value(int k)
{
    // Doubled braces come out as single ones: k = 5 gives
    // {"present":true,"watched_at_ms":1700000000005,"mutation_id":"m-5"}. A negative k is valid
    // too and yields an earlier time.
    return fmt::format(R"({{"present":true,"watched_at_ms":{},"mutation_id":"m-{}"}})", 1700000000000 + k, k);
}

// When `changes` is not zero, `keys` must be a multiple of it, because build() writes whole
// batches and does not clamp the last one.
struct Sample {
    const char* name;
    int keys = 0;
    int changes = 0; // 0: one key overwritten `keys` times, 100 writes per change
};

// Positions matter: the benchmarks' range argument, the cache in saved() and `incremental_base`
// all index this list. A new entry also needs the DenseRange bounds below extended.
const std::vector<Sample> samples{{"10k keys, 1 change", 10'000, 1},
                                  {"10k keys, 100 changes", 10'000, 100},
                                  {"100k keys, 1 change", 100'000, 1},
                                  {"100k keys, 100 changes", 100'000, 100},
                                  {"1 key overwritten 100k times", 100'000, 0}};

// A map of entries whose values are JSON texts, as the history store writes them.
Document build(const Sample& sample)
{
    // A fixed actor and the fixed commit time below keep the inputs of the document the same from
    // run to run.
    Document doc(*automerge::ActorId::from_hex("0123456789abcdef0123456789abcdef"));
    ObjId entries;
    // Writes per transaction: 100,000 keys in 100 changes give 1,000, while the overwrite sample
    // takes 100 and so makes 1,000 transactions.
    const int per_change = sample.changes == 0 ? 100 : sample.keys / sample.changes;
    for (int i = 0; i < sample.keys; i += per_change) {
        auto tx = doc.transaction();
        // The maps are created once, in the first transaction, and `entries` outlives it so that
        // later transactions write into the same map. The overwrite sample skips this and writes
        // to the root.
        if (sample.changes != 0 && i == 0) {
            auto history = *tx.put_object(ObjId::root(), "owner_history", automerge::ObjType::Map);
            entries = *tx.put_object(history, "entries", automerge::ObjType::Map);
        }
        for (int k = i; k < i + per_change; ++k) {
            if (sample.changes == 0) {
                (void)tx.put(ObjId::root(), "k", std::int64_t{k});
            } else {
                (void)tx.put(entries, fmt::format("video-{:06}", k), entry_value(k));
            }
        }
        (void)tx.commit({std::nullopt, 1700000000});
    }
    return doc;
}

// Returns a reference into a cache that lives until exit. The first call for an index pays for a
// build and a save, so the benchmarks call it outside their timed spans.
const base::Bytes& saved(std::size_t index)
{
    // Sized once and not grown afterwards, so references handed out earlier stay valid while other
    // entries are filled.
    static std::vector<base::Bytes> cache(samples.size());
    if (cache[index].empty()) {
        cache[index] = build(samples[index]).save();
    }
    return cache[index];
}

// The base of the incremental benchmark and single-key changes of another actor, each on the last.
constexpr std::size_t incremental_base = 3;
// Keys are spaced by 7, so the last one is 199 × 7 = 1393, well inside the 100,000 keys of the
// base: each change overwrites an existing entry.
constexpr int incremental_changes = 200;

// Each chunk holds one commit made on top of the one before, so a reader has to start from the
// base sample and take them in order.
const std::vector<base::Bytes>& incremental_chunks()
{
    static const std::vector<base::Bytes> chunks = [] {
        Document writer = Document::load(saved(incremental_base)).value();
        writer.set_actor(*automerge::ActorId::from_hex("fedcba9876543210fedcba9876543210"));
        // Object ids are looked up by name from the root, since build() does not hand out the ones
        // it used.
        auto history = std::get<automerge::ObjectRef>(**writer.get(ObjId::root(), "owner_history")).id;
        auto entries = std::get<automerge::ObjectRef>(**writer.get(history, "entries")).id;
        std::vector<base::Bytes> out;
        for (int i = 0; i < incremental_changes; ++i) {
            auto tx = writer.transaction();
            (void)tx.put(entries, fmt::format("video-{:06}", i * 7), entry_value(-i));
            auto hash = tx.commit({std::nullopt, 1700000001}).value();
            // The chunk is fetched by the hash the commit returned, so it carries that single
            // change and not the whole document.
            out.push_back(*writer.change_chunk(*hash));
        }
        return out;
    }();
    return chunks;
}

void BM_Build(benchmark::State& state)
{
    const Sample& sample = samples[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(sample.name);
    for (auto _ : state) {
        auto doc = build(sample);
        // The document is destroyed at the end of the iteration, so its teardown is part of the
        // measured time.
        benchmark::DoNotOptimize(doc.heads());
    }
}

void BM_Save(benchmark::State& state)
{
    auto index = static_cast<std::size_t>(state.range(0));
    state.SetLabel(samples[index].name);
    // Loaded once before the loop, so the timed part is save() alone, repeated on a document that
    // does not change.
    auto document = Document::load(saved(index)).value();
    std::size_t size = 0;
    for (auto _ : state) {
        auto bytes = document.save();
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = static_cast<double>(size);
}

void BM_Load(benchmark::State& state)
{
    auto index = static_cast<std::size_t>(state.range(0));
    state.SetLabel(samples[index].name);
    // Taken before the loop to keep a first-time build out of the load times.
    const auto& bytes = saved(index);
    for (auto _ : state) {
        auto loaded = Document::load(bytes);
        if (!loaded) {
            state.SkipWithError(loaded.error().message.c_str());
            break;
        }
        benchmark::DoNotOptimize(loaded->heads());
    }
}

// One single-key change applied to the 100k-key document; only the apply is timed.
void BM_IncrementalChange(benchmark::State& state)
{
    state.SetLabel(samples[incremental_base].name);
    const auto& chunks = incremental_chunks();
    auto document = Document::load(saved(incremental_base)).value();
    std::size_t next = 0;
    for (auto _ : state) {
        // Once the 200 chunks are used up, the next iteration restarts from a fresh base.
        // Otherwise chunk 0 would reach a document that already has it, and a repeat would be
        // timed instead of a new change.
        if (next == chunks.size()) {
            document = Document::load(saved(incremental_base)).value();
            next = 0;
        }
        auto start = std::chrono::steady_clock::now();
        auto applied = document.load_incremental(chunks[next++]);
        auto elapsed = std::chrono::steady_clock::now() - start;
        if (!applied) {
            state.SkipWithError(applied.error().message.c_str());
            break;
        }
        // Seconds, as manual timing expects. It takes effect through UseManualTime() in the
        // registration, which keeps the reloads above out of the result.
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
    }
}

// DenseRange includes both ends, so 0 to 4 covers the five samples.
BENCHMARK(BM_Build)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IncrementalChange)->UseManualTime()->Unit(benchmark::kMicrosecond);

void write_file(const std::filesystem::path& path, const base::Bytes& bytes)
{
    // The stream is a temporary, closed at the end of this statement, so the bytes have left its
    // buffer before the script opens the file.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Collects the command's standard output only. If the pipe cannot be opened the result is an empty
// string, and the exit status is not passed on.
std::string run(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            output.append(buffer, n);
        }
        pclose(pipe);
    }
    return output;
}

// The same documents through the reference library, right after ours on the same machine.
void report_reference()
{
    std::string node = AMBRO_NODE;
    std::filesystem::path oracle = std::filesystem::path(AMBRO_SOURCE_DIR) / "tools/oracles/automerge";
    // CMake stores a name ending in NOTFOUND when it cannot find a program, so that counts as no
    // Node, just like an empty path.
    if (node.empty() || node.ends_with("NOTFOUND") || !std::filesystem::exists(oracle / "node_modules")) {
        fmt::print("reference library: not installed, no comparison\n");
        return;
    }
    // The process id keeps runs going on at the same time out of each other's files.
    auto dir = std::filesystem::temp_directory_path() / fmt::format("bench-automerge-{}", getpid());
    std::filesystem::create_directories(dir);
    fmt::print("\nreference library, same documents (saved by us), mean of the runs:\n");
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const Sample& sample = samples[i];
        auto file = dir / fmt::format("sample-{}.bin", i);
        write_file(file, saved(i));
        // The larger samples get 3 runs and the 10,000-key ones 10, which keeps the comparison
        // short.
        int runs = sample.keys > 10'000 ? 3 : 10;
        auto output = run(fmt::format("cd '{}' && '{}' bench.mjs document '{}' {} {} {}", oracle.string(), node,
                                      file.string(), runs, sample.keys, sample.changes));
        fmt::print("[{}] {} bytes\n{}", sample.name, saved(i).size(), output);
    }
    base::Bytes framed;
    for (const auto& chunk : incremental_chunks()) {
        // Each chunk is preceded by its length in four bytes, lowest first, so the reader can
        // split the file again: 300 bytes gives 2C 01 00 00.
        for (int shift = 0; shift < 32; shift += 8) {
            framed.push_back(static_cast<std::uint8_t>(chunk.size() >> shift));
        }
        framed.insert(framed.end(), chunk.begin(), chunk.end());
    }
    write_file(dir / "changes.bin", framed);
    // Reads the base sample file written in the loop above, so the directory may be removed only
    // after this command returns.
    auto output = run(fmt::format("cd '{}' && '{}' bench.mjs incremental '{}' '{}'", oracle.string(), node,
                                  (dir / fmt::format("sample-{}.bin", incremental_base)).string(),
                                  (dir / "changes.bin").string()));
    fmt::print("[one single-key change on {}]\n{}", samples[incremental_base].name, output);
    std::filesystem::remove_all(dir);
}

} // namespace

// Written out instead of using BENCHMARK_MAIN so that the comparison can follow the benchmarks. An
// unknown argument ends the program before anything is measured.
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
