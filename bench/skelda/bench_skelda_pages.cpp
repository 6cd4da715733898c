// Decoding generated comments, channel and playlist replies into their records, each against a
// bare simdjson parse of the same bytes (`vs_parse`): the dense stress replies, and the same kinds
// as the service sends them.

#include "skelda/response/channel.hpp"
#include "skelda/response/playlist.hpp"
#include "skelda/response/video_comments.hpp"

#include "browse_replies.hpp"
#include "comments_reply.hpp"
#include "simdjson_baseline.hpp"

#include "served_replies/browse.hpp"
#include "served_replies/comments.hpp"

#include <benchmark/benchmark.h>

#include <map>
#include <string>

namespace {

// The reply `Build` gives for `count` items, built once and handed over as the client does.
template <std::string (*Build)(int)>
const std::string& reply_of(int count)
{
    static std::map<int, std::string> built;
    auto found = built.find(count);
    if (found == built.end()) found = built.emplace(count, skelda_bench::as_received(Build(count))).first;
    return found->second;
}

// Decodes `body` against the bare parse; `complete` says whether the record holds what it must.
template <class Decode, class Complete>
void decode_page(benchmark::State& state, const std::string& body, Decode decode, Complete complete)
{
    skelda_bench::decode_against_parse(state, body, [&] {
        auto page = decode(body);
        benchmark::DoNotOptimize(page);
        return page.has_value() && complete(*page);
    });
}

auto decode_comments(const std::string& body) { return skelda::response::video_details::decode_video_comments(body); }
auto decode_channel(const std::string& body) { return skelda::response::channel::decode_channel(body); }
auto decode_playlist(const std::string& body) { return skelda::response::playlist::decode_playlist(body); }

bool has_entities(const skelda::response::video_details::VideoComments& page)
{
    return page.framework_updates.has_value();
}
constexpr auto any_page = [](const auto&) { return true; };

int count_of(const benchmark::State& state) { return static_cast<int>(state.range(0)); }

void BM_DecodeComments(benchmark::State& state)
{
    decode_page(state, reply_of<skelda_bench::generated_comments>(count_of(state)), decode_comments, has_entities);
}
BENCHMARK(BM_DecodeComments)->Arg(20)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_DecodeChannel(benchmark::State& state)
{
    decode_page(state, reply_of<skelda_bench::generated_channel>(count_of(state)), decode_channel, any_page);
}
BENCHMARK(BM_DecodeChannel)->Arg(30)->Arg(3000)->Unit(benchmark::kMillisecond);

void BM_DecodePlaylist(benchmark::State& state)
{
    decode_page(state, reply_of<skelda_bench::generated_playlist>(count_of(state)), decode_playlist, any_page);
}
BENCHMARK(BM_DecodePlaylist)->Arg(100)->Arg(3000)->Unit(benchmark::kMillisecond);

// As the service sends them: one page each (20 threads, 30 uploads, 100 playlist videos) with
// every block around the read fields, and a reply of 20 pages' worth.
void BM_DecodeCommentsAsServed(benchmark::State& state)
{
    decode_page(state, reply_of<served_replies::served_comments>(count_of(state)), decode_comments, has_entities);
}
BENCHMARK(BM_DecodeCommentsAsServed)->Arg(20)->Arg(400)->Unit(benchmark::kMillisecond);

void BM_DecodeChannelAsServed(benchmark::State& state)
{
    decode_page(state, reply_of<served_replies::served_channel>(count_of(state)), decode_channel, any_page);
}
BENCHMARK(BM_DecodeChannelAsServed)->Arg(30)->Arg(600)->Unit(benchmark::kMillisecond);

void BM_DecodePlaylistAsServed(benchmark::State& state)
{
    decode_page(state, reply_of<served_replies::served_playlist>(count_of(state)), decode_playlist, any_page);
}
BENCHMARK(BM_DecodePlaylistAsServed)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond);

// The pages after the first, as the continuation token brings them: no header, tabs or top bar around
// the items, so the items' own cost shows.
void BM_DecodeCommentsContinuationAsServed(benchmark::State& state)
{
    decode_page(state, reply_of<served_replies::served_comments_continuation>(count_of(state)), decode_comments,
                has_entities);
}
BENCHMARK(BM_DecodeCommentsContinuationAsServed)->Arg(20)->Unit(benchmark::kMillisecond);

void BM_DecodePlaylistContinuationAsServed(benchmark::State& state)
{
    auto appended = [&](const skelda::response::playlist::Playlist& page) {
        return !page.on_response_received_actions.items.empty() &&
               page.on_response_received_actions.items.front()
                       .append_continuation_items_action.continuation_items.items.size() >=
                   std::size_t(count_of(state));
    };
    decode_page(state, reply_of<served_replies::served_playlist_continuation>(count_of(state)), decode_playlist,
                appended);
}
BENCHMARK(BM_DecodePlaylistContinuationAsServed)->Arg(100)->Unit(benchmark::kMillisecond);

// The bare parses alone, for the same ratio timed in separate loops.
void BM_SimdjsonParseOnlyComments(benchmark::State& state)
{
    skelda_bench::parse_only(state, reply_of<skelda_bench::generated_comments>(2000));
}
BENCHMARK(BM_SimdjsonParseOnlyComments)->Unit(benchmark::kMillisecond);

void BM_SimdjsonParseOnlyChannel(benchmark::State& state)
{
    skelda_bench::parse_only(state, reply_of<skelda_bench::generated_channel>(3000));
}
BENCHMARK(BM_SimdjsonParseOnlyChannel)->Unit(benchmark::kMillisecond);

void BM_SimdjsonParseOnlyPlaylist(benchmark::State& state)
{
    skelda_bench::parse_only(state, reply_of<skelda_bench::generated_playlist>(3000));
}
BENCHMARK(BM_SimdjsonParseOnlyPlaylist)->Unit(benchmark::kMillisecond);

} // namespace
