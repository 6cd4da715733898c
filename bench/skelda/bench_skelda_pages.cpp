// Decoding generated comments, channel and playlist replies into their records, each against a
// bare simdjson parse of the same bytes (`vs_parse`).

#include "skelda/response/channel.hpp"
#include "skelda/response/playlist.hpp"
#include "skelda/response/video_comments.hpp"

#include "browse_replies.hpp"
#include "comments_reply.hpp"
#include "simdjson_baseline.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

const std::string& comments_reply(int threads)
{
    static const std::string small = skelda_bench::as_received(skelda_bench::generated_comments(20));
    static const std::string large = skelda_bench::as_received(skelda_bench::generated_comments(2000));
    return threads == 20 ? small : large;
}

const std::string& channel_reply(int uploads)
{
    static const std::string small = skelda_bench::as_received(skelda_bench::generated_channel(30));
    static const std::string large = skelda_bench::as_received(skelda_bench::generated_channel(3000));
    return uploads == 30 ? small : large;
}

const std::string& playlist_reply(int videos)
{
    static const std::string small = skelda_bench::as_received(skelda_bench::generated_playlist(100));
    static const std::string large = skelda_bench::as_received(skelda_bench::generated_playlist(3000));
    return videos == 100 ? small : large;
}

void BM_DecodeComments(benchmark::State& state)
{
    const std::string& body = comments_reply(static_cast<int>(state.range(0)));
    skelda_bench::decode_against_parse(state, body, [&] {
        auto page = skelda::response::video_details::decode_video_comments(body);
        benchmark::DoNotOptimize(page);
        return page.has_value() && page->framework_updates.has_value();
    });
}
BENCHMARK(BM_DecodeComments)->Arg(20)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_DecodeChannel(benchmark::State& state)
{
    const std::string& body = channel_reply(static_cast<int>(state.range(0)));
    skelda_bench::decode_against_parse(state, body, [&] {
        auto page = skelda::response::channel::decode_channel(body);
        benchmark::DoNotOptimize(page);
        return page.has_value();
    });
}
BENCHMARK(BM_DecodeChannel)->Arg(30)->Arg(3000)->Unit(benchmark::kMillisecond);

void BM_DecodePlaylist(benchmark::State& state)
{
    const std::string& body = playlist_reply(static_cast<int>(state.range(0)));
    skelda_bench::decode_against_parse(state, body, [&] {
        auto page = skelda::response::playlist::decode_playlist(body);
        benchmark::DoNotOptimize(page);
        return page.has_value();
    });
}
BENCHMARK(BM_DecodePlaylist)->Arg(100)->Arg(3000)->Unit(benchmark::kMillisecond);

// The bare parses alone, for the same ratio timed in separate loops.
void BM_SimdjsonParseOnlyComments(benchmark::State& state) { skelda_bench::parse_only(state, comments_reply(2000)); }
BENCHMARK(BM_SimdjsonParseOnlyComments)->Unit(benchmark::kMillisecond);

void BM_SimdjsonParseOnlyChannel(benchmark::State& state) { skelda_bench::parse_only(state, channel_reply(3000)); }
BENCHMARK(BM_SimdjsonParseOnlyChannel)->Unit(benchmark::kMillisecond);

void BM_SimdjsonParseOnlyPlaylist(benchmark::State& state) { skelda_bench::parse_only(state, playlist_reply(3000)); }
BENCHMARK(BM_SimdjsonParseOnlyPlaylist)->Unit(benchmark::kMillisecond);

} // namespace

