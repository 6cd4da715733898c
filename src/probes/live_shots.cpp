/*
 * Renders PNG stills of the watch, search, home and playlist pages from live data. For each page
 * it gathers metadata into an AmbroModel, loads pictures into an image store, builds an offline
 * application around both, and lays out, draws and writes one frame. The watch still comes first
 * and needs no search; the other three depend on the search results, so a failed or empty search
 * ends the run early but with status 0. A failed layout or file write ends the whole run with an
 * error.
 */
#include "probes/live_shots.hpp"

#include "probes/offline_app.hpp"
#include "probes/probe_backends.hpp"
#include "probes/short_url.hpp"

#include <base/quote.hpp>
#include <kesto_ui/window/shot_frame.hpp>

#include <fmt/format.h>
#include <fmt/ostream.h>

#include <algorithm>
#include <filesystem>
#include <map>

namespace ambro::probes {
namespace {

namespace engine = kesto_player::engine;
using Store = kesto_ui::image_store::ImageStore;

// These three describe the default video when its own metadata cannot be fetched, so the watch
// still keeps a title and a channel.
constexpr std::string_view fallback_title = "Big Buck Bunny 60fps 4K - Official Blender Foundation Short Film";
constexpr std::string_view fallback_channel_id = "UCSMOQeBJ2RAnuFungnQOxLg";
constexpr std::string_view fallback_channel_name = "Blender";
// An avatar costs a channel page request through yt-dlp, so this limits how many a search still
// may trigger.
constexpr std::size_t fetched_avatars = 5;
// The three waits are upper limits for loading pictures; when one runs out, the still is drawn
// with what has arrived.
constexpr auto watch_image_wait = std::chrono::seconds(20);
constexpr auto search_image_wait = std::chrono::seconds(45);
constexpr auto playlist_image_wait = std::chrono::seconds(30);

// A layout error or a still that cannot be written ends the mode; everything else a still needs
// is reported and skipped.
using ShotResult = std::expected<void, std::string>;

// The channel page's avatar, or nothing.
std::string channel_avatar(backend::ytdlp::YtDlpBackend& ytdlp, std::string_view channel_id)
{
    // An empty id, a failed request and a reply of another kind all give an empty string, which
    // callers take as "no avatar".
    if (channel_id.empty()) return {};
    auto page = ytdlp.channel(channel_id);
    if (!page) return {};
    const auto* channel = std::get_if<api::feed::Channel>(&*page);
    return channel ? channel->channel.avatar_url : std::string();
}

void add_video(AmbroModel& model, Video video)
{
    // The stub goes in first so that the video's channel has a record, which avatar updates can
    // then fill. It also has to read the ids before the next line moves the video away.
    model.fetched.ensure_channel_stub(video.channel_id, video.channel_name);
    model.fetched.upsert_video(std::move(video));
}

// Draws one frame of the application and saves it as a PNG. Layout must succeed before anything is
// drawn, and the frame is synced with the application both before and after it. Both errors come
// back as text and end the run; the line on io.out appears once the file is written.
ShotResult write_shot(app::AmbroApp& application, const std::string& path, Streams io)
{
    kesto_ui::launch::ShotFrame frame(shot_width, shot_height, shots_theme(std::getenv("KESTO_SHOTS_THEME")));
    frame.sync(application);
    if (auto laid = frame.layout(application); !laid) return std::unexpected(laid.error().message);
    frame.sync(application);
    frame.draw(application);
    if (auto written = frame.write_png(path); !written)
        return std::unexpected(fmt::format("could not write {}: {}", path, written.error()));
    fmt::print(io.out, "ambro: wrote shot to {}\n", path);
    return {};
}

app::AmbroApp shot_app(AmbroModel model, Store store, const ProbeSettings& settings)
{
    // The engine settings are copied into the lambda, so the factory holds no reference to the
    // settings object and may be called after this function has returned.
    return offline_app([engine_settings = settings.engine] { return engine::MediaEngine::create(engine_settings); })
        .with_viewport_size(shot_width, shot_height)
        .with_model(std::move(model))
        .with_image_store(std::move(store));
}

// Makes the watch page still for the default video. Missing metadata is replaced by the fallback
// values, but without a stream there is no frame to show, so the still is skipped and success
// returned. That lets live_shots go on to the search stills.
ShotResult watch_still(backend::ytdlp::YtDlpBackend& ytdlp, const std::filesystem::path& folder,
                       const ProbeSettings& settings, Streams io)
{
    const std::string video_id(default_video_id);
    fmt::print(io.out, "live-shots[watch]: metadata + rangeable stream for [{}]…\n", video_id);
    Video video;
    // The pointer below points into details, so details has to stay alive until the video is
    // copied out.
    auto details = ytdlp.video(video_id);
    const auto* found = details ? std::get_if<api::feed::Video>(&*details) : nullptr;
    // A reply about some other video, or none named, would leave the watch page without its video.
    if (found && found->video.id == video_id) {
        video = found->video;
    } else {
        video.id = video_id;
        video.title = fallback_title;
        video.channel_id = fallback_channel_id;
        video.channel_name = fallback_channel_name;
        video.thumbnail_url = default_thumbnail_url(video_id, settings.endpoints);
        video.category = "Video";
    }
    // Resolved before the model, avatar and store are prepared, so a video without a stream costs
    // none of that work.
    auto stream = resolve_playable_stream(ytdlp, video_id, settings);
    if (!stream) {
        fmt::print(io.err, "live-shots[watch]: no Invidious proxy served bytes and no direct URL resolved — skipped "
                           "the watch still (reported honestly, not faked).\n");
        return {};
    }
    fmt::print(io.out, "  resolved {} stream; decoding a real frame via the media engine…\n", stream->quality);

    AmbroModel model = live_still_model();
    // The channel page is requested just when the metadata brought no avatar, as is the case with
    // the fallback video.
    if (video.channel_avatar_url.empty()) video.channel_avatar_url = channel_avatar(ytdlp, video.channel_id);
    std::string avatar = video.channel_avatar_url;
    add_video(model, video);
    // Must follow add_video, which creates the channel record that receives the avatar.
    if (!avatar.empty()) model.fetched.set_channel_avatar_if_missing(video.channel_id, avatar);
    // The avatar is loaded ahead of the shot because write_shot draws a single frame and does not
    // wait for pictures.
    Store store = networked_image_store(settings);
    if (!avatar.empty()) {
        fmt::print(io.out, "  creator avatar: {}\n", short_url(avatar));
        (void)store.get(avatar);
        (void)store.wait_idle(watch_image_wait);
    }
    // The media source is the resolved URL, so the engine opens the same stream whose quality was
    // printed above.
    app::AmbroApp application =
        shot_app(std::move(model), store, settings).with_playing_video(video_id, engine::MediaSource::url(stream->url));
    std::string path = (folder / "watch.png").string();
    auto shot = write_shot(application, path, io);
    if (!shot) return shot;
    fmt::print(io.out, "  wrote {}\n", path);
    return {};
}

// The search results as a model, with the avatars of the channels most of its videos name.
AmbroModel search_model(const backend::live::SearchItems& items, std::string_view query,
                        backend::ytdlp::YtDlpBackend& ytdlp, Streams io)
{
    // Items go in first, then missing avatars are looked up for the busiest channels, and last
    // come the result lists and the route. The avatar step reads the channel records that the
    // first step made.
    AmbroModel model = live_still_model();
    for (const Video& video : items.videos) add_video(model, video);
    for (const Playlist& playlist : items.playlists) {
        model.fetched.ensure_channel_stub(playlist.channel_id, playlist.channel_name);
        model.fetched.upsert_playlist(playlist);
    }
    for (const Channel& channel : items.channels) model.fetched.upsert_channel(channel);
    // Done before counting, so that a channel whose avatar is already known by now does not use up
    // one of the few page requests.
    model.fetched.fill_missing_avatars();

    std::map<std::string, std::size_t> counts;
    for (const Video& video : items.videos) {
        const Channel* channel = model.fetched.channel_by_id(video.channel_id);
        // Counts videos per channel that still lacks an avatar. Videos without a channel id are
        // left out, since no page could be requested for them.
        if (!video.channel_id.empty() && channel && channel->avatar_url.empty()) ++counts[video.channel_id];
    }
    std::vector<std::pair<std::string, std::size_t>> ranked(counts.begin(), counts.end());
    // The map yields channels in id order and the stable sort keeps that order for ties: A with 1,
    // B with 3 and C with 1 become B, A, C.
    std::ranges::stable_sort(ranked, [](const auto& a, const auto& b) { return a.second > b.second; });
    // With eight channels ranked, the three last are dropped and keep their empty avatar.
    if (ranked.size() > fetched_avatars) ranked.resize(fetched_avatars);
    for (const auto& [channel_id, count] : ranked) {
        std::string avatar = channel_avatar(ytdlp, channel_id);
        // A channel page without an avatar is passed over; its place is not given to the next
        // channel in the ranking.
        if (avatar.empty()) continue;
        model.fetched.set_channel_avatar_if_missing(channel_id, avatar);
        fmt::print(io.out, "  fetched avatar for {}: {}\n", channel_id, short_url(avatar));
    }
    // Run again because the loop above may have added avatars that the first call could not use.
    model.fetched.fill_missing_avatars();

    model.fetched.results_query = std::string(query);
    // The result lists hold ids in the order the search gave them, while the records themselves
    // were stored above; an id listed here therefore has its record.
    for (const Video& video : items.videos) model.fetched.result_video_ids.push_back(video.id);
    for (const Playlist& playlist : items.playlists) model.fetched.result_playlist_ids.push_back(playlist.id);
    for (const Channel& channel : items.channels) model.fetched.result_channel_ids.push_back(channel.id);
    // Sets the search page as the starting route; live_shots puts its own route on a copy of the
    // model for each still.
    model.screen.route = route::Search{std::string(query)};
    return model;
}

// Collects picture addresses of videos, channels and playlists as they stand, empty and repeated
// ones included. prewarm_images skips the empty ones, and the printed count leaves them out too.
std::vector<std::string> image_urls(const AmbroModel& model)
{
    std::vector<std::string> urls;
    for (const Video& video : model.fetched.videos) {
        urls.push_back(video.thumbnail_url);
        urls.push_back(video.channel_avatar_url);
    }
    for (const Channel& channel : model.fetched.channels) urls.push_back(channel.avatar_url);
    for (const Playlist& playlist : model.fetched.playlists) urls.push_back(playlist.thumbnail_url);
    return urls;
}

// Makes the playlist still from the first listed playlist that yt-dlp can fetch. With no
// playlists, or none that resolves, it reports this and returns success, as the still is optional.
// The page gets a model and a store of its own, apart from those of the search stills.
ShotResult playlist_still(const std::vector<Playlist>& listed, backend::ytdlp::YtDlpBackend& ytdlp,
                          const std::filesystem::path& folder, const ProbeSettings& settings, Streams io)
{
    std::optional<api::PlaylistPage> page;
    for (const Playlist& playlist : listed) {
        fmt::print(io.out, "live-shots[playlist]: fetching {} via yt-dlp…\n", playlist.id);
        if (auto found = ytdlp.playlist(playlist.id)) {
            // The first success ends the loop, so if the first of three playlists fails and the
            // second resolves, the third is not requested.
            page = std::move(*found);
            break;
        }
    }
    if (!page) {
        fmt::print(io.err, "live-shots[playlist]: no listed playlist resolved — skipping playlist still.\n");
        return {};
    }
    AmbroModel model = live_still_model();
    for (const Video& video : page->videos) {
        add_video(model, video);
        // Channel avatars come from the videos themselves here; unlike the search still, no
        // channel pages are requested.
        if (!video.channel_avatar_url.empty())
            model.fetched.set_channel_avatar_if_missing(video.channel_id, video.channel_avatar_url);
    }
    // The playlist's owner may have no video on the page, so its channel gets a record separately.
    model.fetched.ensure_channel_stub(page->playlist.channel_id, page->playlist.channel_name);
    model.fetched.upsert_playlist(page->playlist);
    model.screen.route = route::Playlist{page->playlist.id};
    Store store = networked_image_store(settings);
    // Thumbnails alone are loaded ahead; avatar addresses are not in this list.
    std::vector<std::string> urls{page->playlist.thumbnail_url};
    for (const Video& video : page->videos) urls.push_back(video.thumbnail_url);
    prewarm_images(store, urls);
    (void)store.wait_idle(playlist_image_wait);

    // The model and the store are not needed again here, so both are moved in; page stays intact
    // for the count printed below.
    app::AmbroApp application = shot_app(std::move(model), std::move(store), settings);
    std::string path = (folder / "playlist.png").string();
    auto shot = write_shot(application, path, io);
    if (!shot) return shot;
    fmt::print(io.out, "  wrote {} ({} videos)\n", path, page->videos.size());
    return {};
}

} // namespace

AmbroModel live_still_model()
{
    AmbroModel model = empty_model();
    model.fetch_status.status = {"live", true};
    return model;
}

kesto_ui::Theme shots_theme(const char* value)
{
    // getenv returns null for an unset variable, and a string_view must not be built from null.
    // The empty name matches neither test and ends up as dark.
    std::string_view name = value ? value : "";
    if (name == "light") return kesto_ui::Theme::light();
    if (name == "high-contrast") return kesto_ui::Theme::high_contrast();
    return kesto_ui::Theme::dark();
}

void prewarm_images(Store& store, std::span<const std::string> urls)
{
    for (const std::string& url : urls) {
        // The returned picture is ignored, since the call is made to start the load; callers use
        // wait_idle afterwards to let the loads finish.
        if (!url.empty()) (void)store.get(url);
    }
}

ProbeResult live_shots(const mode::LiveShots& shots, const ProbeSettings& settings, Streams io)
{
    const std::filesystem::path folder(shots.folder);
    std::error_code ignored;
    // The error code overload does not throw, and its result is dropped: a folder that could not
    // be made shows up when the first PNG fails to be written.
    std::filesystem::create_directories(folder, ignored);
    // Shared by the early exits and the normal end, so a run with skipped stills also closes with
    // this line and status 0.
    auto done = [&]() -> ProbeResult {
        fmt::print(io.out, "live-shots: done ({})\n", shots.folder);
        return 0;
    };

    auto ytdlp = build_ytdlp(settings);
    // Checked first because the watch still, the avatar lookup and the playlist still all use this
    // backend.
    if (!ytdlp) return std::unexpected(std::move(ytdlp.error()));
    // Runs before the search backend is built, so the watch still is already on disk if anything
    // in the search part fails.
    if (auto watch = watch_still(*ytdlp, folder, settings, io); !watch) return std::unexpected(watch.error());

    auto live = build_live(settings);
    if (!live) return std::unexpected(fmt::format("skelda backend: {}", live.error().text()));
    fmt::print(io.out, "live-shots[search]: skelda search for {}…\n", base::quoted(shots.query));
    auto items = (*live)->search_items(shots.query);
    if (!items) {
        fmt::print(io.err, "live-shots[search]: skelda search failed: {}\n", items.error().text());
        return done();
    }
    // A search that found just playlists or just creators still goes on; all three lists must be
    // empty to stop here.
    if (items->videos.empty() && items->playlists.empty() && items->channels.empty()) {
        fmt::print(io.err, "live-shots[search]: empty result set — skipping search/home/playlist stills.\n");
        return done();
    }
    fmt::print(io.out, "  {} videos, {} playlists, {} creators\n", items->videos.size(), items->playlists.size(),
               items->channels.size());
    AmbroModel model = search_model(*items, shots.query, *ytdlp, io);

    Store store = networked_image_store(settings);
    auto urls = image_urls(model);
    // One store serves both the search and the home still, so their pictures are requested and
    // waited for once.
    prewarm_images(store, urls);
    fmt::print(io.out, "  prewarming {} thumbnails + avatars…\n",
               std::ranges::count_if(urls, [](const auto& u) { return !u.empty(); }));
    (void)store.wait_idle(search_image_wait);
    // A count above zero means that the wait ran out before all pictures had arrived.
    fmt::print(io.out, "  images settled: {} still pending\n", store.pending());
    fmt::print(io.out, "  -- render-time channel-record state --\n");
    for (const Channel& channel : model.fetched.channels) {
        // Tells a channel that has no avatar address, shown as <EMPTY>, from one whose picture is
        // not in the store, shown as set with a miss.
        bool decoded = !channel.avatar_url.empty() && store.get(channel.avatar_url);
        fmt::print(io.out, "     id={} name={} avatar={} store={}\n", channel.id, channel.name,
                   channel.avatar_url.empty() ? "<EMPTY>" : "set", decoded ? "DECODED" : "miss");
    }

    for (auto [name, route] : {std::pair<std::string_view, ViewRoute>{"search.png", route::Search{shots.query}},
                               std::pair<std::string_view, ViewRoute>{"home.png", route::Home{}}}) {
        // shot_app takes the model over, so each still works on a copy and the route set for one
        // does not reach the other.
        AmbroModel copy = model;
        copy.screen.route = route;
        app::AmbroApp application = shot_app(std::move(copy), store, settings);
        std::string path = (folder / name).string();
        auto shot = write_shot(application, path, io);
        if (!shot) return std::unexpected(shot.error());
        fmt::print(io.out, "  wrote {}\n", path);
    }
    // Comes last and takes the playlists from the search; a skipped playlist still counts as
    // success, while a layout or write error ends the run.
    if (auto playlist = playlist_still(items->playlists, *ytdlp, folder, settings, io); !playlist)
        return std::unexpected(playlist.error());
    return done();
}

} // namespace ambro::probes
