/*
 * Keeps a bounded JSON copy of the videos and channels the library pages need, so that they can be
 * filled before anything is fetched. `library_cache_of` picks the records from the model,
 * `LibraryCacheWriter` saves them on its own thread, and a later read is merged into the fetched
 * data by `merge_library_cache`. Reading distrusts the file: it checks the file itself, then the
 * version, then each record. The writer's threads share one mutex and one condition variable,
 * which guard the waiting cache, the retry and the state flags.
 */
#include "stores/library_cache.hpp"

#include "library/remote_text_bounds.hpp"
#include "library/subscription_entries.hpp"

#include "base/bytes.hpp"
#include "kesto_locations/locations.hpp"
#include "kesto_runtime/log.hpp"
#include "kesto_runtime/thread.hpp"
#include "kesto_safewrite/owned_file.hpp"
#include "kesto_safewrite/safewrite.hpp"
#include "kesto_safewrite/stale_temporaries.hpp"
#include "json/json.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace ambro {
namespace {

namespace log = kesto_runtime::log;

// Written into each file and compared for equality on reading, so a file with another version is
// ignored whole.
constexpr std::uint32_t cache_version = 1;
// Ids and picture addresses longer than these come from no service: such a record is dropped.
constexpr std::size_t max_id_bytes = 256;
constexpr std::size_t max_url_bytes = 4096;

const log::Logger& cache_logger()
{
    static const log::Logger instance("ambro::stores");
    return instance;
}

// Only id and title are required: a record lacking the others still decodes with their defaults. A
// `fetched_ms` of 0 means the time is not known.
struct CachedVideo {
    std::string id;
    std::string title;
    std::string channel_id;
    std::string channel_name;
    std::string channel_avatar_url;
    std::uint32_t duration = 0;
    std::string thumbnail_url;
    bool live = false;
    std::uint64_t fetched_ms = 0;

    static constexpr auto json_schema()
    {
        return json::record<CachedVideo>(
            "CachedVideo", json::required<&CachedVideo::id>("id"), json::required<&CachedVideo::title>("title"),
            json::defaulted<&CachedVideo::channel_id>("channel_id"),
            json::defaulted<&CachedVideo::channel_name>("channel_name"),
            json::defaulted<&CachedVideo::channel_avatar_url>("channel_avatar_url"),
            json::defaulted<&CachedVideo::duration>("duration"),
            json::defaulted<&CachedVideo::thumbnail_url>("thumbnail_url"), json::defaulted<&CachedVideo::live>("live"),
            json::defaulted<&CachedVideo::fetched_ms>("fetched_ms"));
    }
};

struct CachedChannel {
    std::string id;
    std::string name;
    std::string handle;
    std::string avatar_url;
    bool verified = false;

    static constexpr auto json_schema()
    {
        return json::record<CachedChannel>("CachedChannel", json::required<&CachedChannel::id>("id"),
                                           json::required<&CachedChannel::name>("name"),
                                           json::defaulted<&CachedChannel::handle>("handle"),
                                           json::defaulted<&CachedChannel::avatar_url>("avatar_url"),
                                           json::defaulted<&CachedChannel::verified>("verified"));
    }
};

// The form that is written. Its lists are plain ones, while `CacheFileRead` reads the same keys
// into lists that skip bad records, so the two schemas must keep the same names.
struct CacheFile {
    std::uint32_t version = cache_version;
    std::vector<CachedVideo> videos;
    std::vector<CachedChannel> channels;

    static constexpr auto json_schema()
    {
        return json::record<CacheFile>("LibraryCache", json::required<&CacheFile::version>("version"),
                                       json::required<&CacheFile::videos>("videos"),
                                       json::required<&CacheFile::channels>("channels"));
    }
};

// As read: a record that does not decode is dropped alone.
struct CacheFileRead {
    std::uint32_t version = 0;
    json::SilentSkippingList<CachedVideo> videos;
    json::SilentSkippingList<CachedChannel> channels;

    static constexpr auto json_schema()
    {
        return json::record<CacheFileRead>("LibraryCache", json::required<&CacheFileRead::version>("version"),
                                           json::required<&CacheFileRead::videos>("videos"),
                                           json::required<&CacheFileRead::channels>("channels"));
    }
};

bool plausible_cache_id(std::string_view id) { return !id.empty() && id.size() <= max_id_bytes; }

// The seeds are not stored in the file but derived again from the ids. Each is read from `video`
// after the move, since `cached` no longer holds the id by then.
Video video_from(CachedVideo cached)
{
    Video video;
    video.id = std::move(cached.id);
    video.title = std::move(cached.title);
    video.channel_id = std::move(cached.channel_id);
    video.channel_name = std::move(cached.channel_name);
    // A video without a channel id uses its own id as the channel seed.
    video.channel_seed = video.channel_id.empty() ? video.id : video.channel_id;
    video.channel_avatar_url = std::move(cached.channel_avatar_url);
    video.duration = cached.duration;
    video.seed = video.id;
    video.thumbnail_url = std::move(cached.thumbnail_url);
    video.live = cached.live;
    // Runs last, once the texts are in place, since a file's titles and names can be of any
    // length.
    bound_texts(video);
    return video;
}

Channel channel_from(CachedChannel cached)
{
    Channel channel;
    channel.id = std::move(cached.id);
    channel.name = std::move(cached.name);
    // A channel stored without a handle shows its id instead, the same fallback the stubs in
    // `merge_library_cache` use.
    channel.handle = cached.handle.empty() ? channel.id : std::move(cached.handle);
    channel.seed = channel.id;
    channel.avatar_url = std::move(cached.avatar_url);
    channel.verified = cached.verified;
    bound_texts(channel);
    return channel;
}

// Limits are in bytes, not characters. Only the video's own id has to be non-empty; a missing
// channel or picture is accepted.
bool cache_record_fits(const CachedVideo& video)
{
    return plausible_cache_id(video.id) && video.channel_id.size() <= max_id_bytes &&
           video.thumbnail_url.size() <= max_url_bytes && video.channel_avatar_url.size() <= max_url_bytes;
}

bool cache_record_fits(const CachedChannel& channel)
{
    return plausible_cache_id(channel.id) && channel.avatar_url.size() <= max_url_bytes;
}

// Every reason to refuse the file ends here: a warning, an empty cache and the result's flag set
// to true, so that a bad cache costs a fetch and not the start.
LibraryCacheRead ignored_cache(const std::filesystem::path& path, std::string_view why)
{
    cache_logger().warn("library cache ignored", {log::field("path", path.string()), log::field("reason", why)});
    return {{}, true};
}

std::size_t compact_size(const auto& record) { return json::write_compact(json::encode(record)).size(); }

// How many records from the front fit in `room` bytes, each after a comma but the first.
template <class Record>
std::size_t fitting_prefix(const std::vector<Record>& records, std::size_t& room)
{
    // `room` is passed by reference and comes back reduced, so a second list can use what the
    // first left. With 25 bytes of room and records of 10 bytes each, the first takes 10, the
    // second 11 with its comma, and the third no longer fits: 2 are kept and 4 bytes remain.
    // Counting stops at the first record that does not fit, even if a later one would, because the
    // callers cut their lists by this count.
    std::size_t count = 0;
    for (const Record& record : records) {
        std::size_t size = compact_size(record) + (count == 0 ? 0 : 1);
        if (size > room) break;
        room -= size;
        ++count;
    }
    return count;
}

} // namespace

std::filesystem::path library_cache_path_in(const std::filesystem::path& cache_dir)
{
    return cache_dir / "kesto" / "ambro" / "library-cache.json";
}

std::optional<std::filesystem::path> library_cache_path()
{
    auto folder = kesto_locations::cache_dir();
    if (!folder) return std::nullopt;
    return library_cache_path_in(*folder);
}

LibraryCacheRead read_library_cache(const std::filesystem::path& path)
{
    kesto_safewrite::remove_stale_temporaries(path);
    struct ::stat info {};
    // `lstat` looks at a link itself and not at its target, so the check below judges what really
    // lies at the path.
    if (::lstat(path.c_str(), &info) != 0) {
        // No file yet is the normal first start and is not logged.
        if (errno == ENOENT) return {};
        return ignored_cache(path, std::strerror(errno));
    }
    if (auto checked = kesto_safewrite::check_owned_regular(info, library_cache_file_limit); !checked)
        return ignored_cache(path, checked.error());
    auto bytes = kesto_safewrite::read_owned_file(
        path, kesto_safewrite::OwnedFileRead{.max_bytes = library_cache_file_limit,
                                             .expected = kesto_safewrite::FileIdentity{info.st_dev, info.st_ino},
                                             .enforce_private_mode = true});
    if (!bytes) return ignored_cache(path, bytes.error());
    // Malformed text fails the whole document here, whereas a single record that does not match
    // its schema is skipped.
    auto read = json::decode_document<CacheFileRead>(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), json::Utf8::strict);
    if (!read) return ignored_cache(path, read.error().text());
    if (read->version != cache_version) return ignored_cache(path, "unknown version");

    LibraryCacheRead loaded;
    LibraryCache& cache = loaded.cache;
    std::unordered_set<std::string> seen;
    for (CachedVideo& video : read->videos.items) {
        // Counts accepted records, so dropped ones do not use up places.
        if (cache.videos.size() == library_cache_max_videos) break;
        // The first record with an id wins. Size is tested before the id is noted, so an oversized
        // record does not block a good one with the same id further on.
        if (!cache_record_fits(video) || !seen.insert(video.id).second) continue;
        // Must come before the next line, which moves the id out of `video`. Zero is left out,
        // matching the writer, which stores 0 for a video without an entry.
        if (video.fetched_ms != 0) cache.fetched_ms.emplace(video.id, video.fetched_ms);
        cache.videos.push_back(video_from(std::move(video)));
    }
    // Videos and channels are separate sets of ids: a channel must not be dropped because a video
    // shares its id.
    seen.clear();
    for (CachedChannel& channel : read->channels.items) {
        if (cache.channels.size() == library_cache_max_channels) break;
        if (cache_record_fits(channel) && seen.insert(channel.id).second)
            cache.channels.push_back(channel_from(std::move(channel)));
    }
    return loaded;
}

LibraryCache load_library_cache(const std::filesystem::path& path) { return read_library_cache(path).cache; }

// Gives the JSON text for a cache, cut down when it would be too large. The usual case encodes
// once; sizes are measured record by record only when the full text passes the limit.
std::string library_cache_text(const LibraryCache& cache)
{
    CacheFile file;
    file.videos.reserve(cache.videos.size());
    for (const Video& video : cache.videos) {
        auto fetched = cache.fetched_ms.find(video.id);
        file.videos.push_back({video.id, video.title, video.channel_id, video.channel_name, video.channel_avatar_url,
                               video.duration, video.thumbnail_url, video.live,
                               fetched == cache.fetched_ms.end() ? 0 : fetched->second});
    }
    file.channels.reserve(cache.channels.size());
    for (const Channel& channel : cache.channels)
        file.channels.push_back({channel.id, channel.name, channel.handle, channel.avatar_url, channel.verified});
    std::string text = json::write_compact(json::encode(file));
    if (text.size() <= library_cache_file_limit) return text;
    // Long titles and addresses can take the capped counts past the file's limit, which the next start
    // would refuse whole: what fits is kept, the channels first (few bytes each, and the pages need
    // them for every video), then the videos from the front.
    std::size_t room = library_cache_file_limit - json::write_compact(json::encode(CacheFile{})).size();
    // The room already excludes the empty file's frame, so only records and their commas are
    // counted. This call must come before the one for videos, which gets just the bytes that are
    // left.
    file.channels.resize(fitting_prefix(file.channels, room));
    file.videos.resize(fitting_prefix(file.videos, room));
    return json::write_compact(json::encode(file));
}

std::expected<void, std::string> save_library_cache(const std::filesystem::path& path, const LibraryCache& cache)
{
    std::string text = library_cache_text(cache);
    // A file the next start would refuse is not written.
    if (text.size() > library_cache_file_limit)
        return std::unexpected(std::string("library cache exceeds its size limit"));
    if (auto written = kesto_safewrite::write_private(path, base::as_bytes(text)); !written)
        return std::unexpected(written.error().message());
    return {};
}

// The thread starts inside the initializer list and `run` uses the other members at once, so all
// of them must be initialized before `thread_`.
LibraryCacheWriter::LibraryCacheWriter(std::filesystem::path path, std::chrono::milliseconds spacing)
    : path_(std::move(path)), spacing_(spacing), pause_(spacing),
      thread_(kesto_runtime::spawn_named("ambro-cache", [this] { run(); }))
{
}

// Stops the thread without losing a waiting cache: `run` returns only when nothing is left to
// write. A write that fails after `stopping_` is set is not queued again, so the join cannot wait
// on endless retries.
LibraryCacheWriter::~LibraryCacheWriter()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

// Only hands the cache over and returns; the disk work happens on the thread. A waiting cache that
// was not yet picked up is replaced, so of three quick saves just the last may reach the file.
void LibraryCacheWriter::save(LibraryCache cache)
{
    {
        std::lock_guard lock(mutex_);
        next_ = std::move(cache);
    }
    changed_.notify_all();
}

// Blocks until no cache is waiting and no write is running, then tells whether the last write
// succeeded. With nothing to write, that is the result of an earlier one.
bool LibraryCacheWriter::flush()
{
    std::unique_lock lock(mutex_);
    // The spacing does not hold up a flush: the writer is woken for it, and a failed write is tried
    // once more at once.
    if (!next_ && retry_) next_ = std::exchange(retry_, std::nullopt);
    // Ends the pause in `run` early, which otherwise lasts its full time even with a cache
    // waiting.
    flushing_ = true;
    changed_.notify_all();
    // `writing_` is needed beside `next_`, because the thread empties `next_` before the write
    // starts. `retry_` is left out on purpose: a write that fails again must end the flush and not
    // keep it waiting.
    changed_.wait(lock, [&] { return !next_ && !writing_; });
    flushing_ = false;
    return last_saved_;
}

// One round takes a cache under the lock, writes it unlocked, records the outcome and then pauses.
// The lock is held at all other times except while waiting.
void LibraryCacheWriter::run()
{
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [&] { return next_ || retry_ || stopping_; });
        // Reached with nothing to write only when stopping, so a cache handed over just before the
        // end is still written.
        if (!next_ && !retry_) return;
        // A newer cache goes before a failed older one, which is then dropped since it is out of
        // date.
        LibraryCache cache = next_ ? std::move(*next_) : std::move(*retry_);
        next_.reset();
        retry_.reset();
        writing_ = true;
        // Released for the slow part, so `save` never waits for the disk; `writing_` tells a flush
        // that the work is still going on.
        lock.unlock();
        auto saved = save_library_cache(path_, cache);
        lock.lock();
        // A streak of failures is logged once.
        if (!saved && last_saved_)
            cache_logger().warn("library cache not saved; tried again later",
                                {log::field("path", path_.string()), log::field("error", saved.error())});
        writing_ = false;
        // Updated after the warning above, which needs the previous outcome to see whether a
        // streak has just begun.
        last_saved_ = saved.has_value();
        // The last try is the one at the end.
        if (!saved && !next_ && !stopping_) retry_ = std::move(cache);
        // Each failure doubles the pause and a success resets it: from a spacing of 100 ms the
        // pauses are 200, then 400, up to the longest retry pause, or the spacing itself if that
        // is longer.
        pause_ = saved ? spacing_
                       : std::min<std::chrono::milliseconds>(
                             pause_ * 2, std::max<std::chrono::milliseconds>(spacing_, longest_retry_pause));
        // Wakes a flush, which waits on the same condition variable for `writing_` to become
        // false.
        changed_.notify_all();
        // Later changes and tries wait their turn; a flush of a newer cache or the end do not.
        changed_.wait_for(lock, pause_, [&] { return stopping_ || (flushing_ && next_); });
    }
}

// Chooses what to keep in order of need, as the cap may cut the tail: the queue first, then the
// history, then uploads of subscribed channels. Fitting the text to its size limit also keeps
// videos from the front, so this order decides there too.
LibraryCache library_cache_of(const AmbroModel& model)
{
    LibraryCache cache;
    // Holds views into the model's strings, not into the copies, whose storage moves as the vector
    // grows.
    std::unordered_set<std::string_view> taken;
    // Takes a null pointer for an id that is queued or watched but not fetched, and ignores it, as
    // it does a video already kept.
    auto keep = [&](const Video* video) {
        if (video && cache.videos.size() < library_cache_max_videos && taken.insert(video->id).second)
            cache.videos.push_back(*video);
    };
    std::unordered_map<std::string_view, const Video*> videos;
    for (const Video& video : model.fetched.videos) videos.emplace(video.id, &video);
    auto video_of = [&](std::string_view id) {
        auto found = videos.find(id);
        return found == videos.end() ? nullptr : found->second;
    };
    for (const std::string& id : model.library.queue) keep(video_of(id));
    for (const std::string& id : model.history.video_ids) keep(video_of(id));

    SubscriptionIndex subscribed(model.library, model.fetched);
    std::unordered_map<std::string_view, std::size_t> uploads;
    for (const Video& video : model.fetched.videos) {
        if (!subscribed.is_subscribed(video.channel_id)) continue;
        // Counts each channel's videos in fetched order, also those already kept from the queue or
        // history. With a limit of 2, a channel whose first video is queued adds one more, not
        // two.
        if (uploads[video.channel_id]++ < library_cache_uploads_per_channel) keep(&video);
    }

    std::unordered_map<std::string_view, const Channel*> channels;
    for (const Channel& channel : model.fetched.channels) channels.emplace(channel.id, &channel);
    std::unordered_set<std::string> named;
    for (const std::string& entry : model.library.subscriptions) {
        if (cache.channels.size() == library_cache_max_channels) break;
        auto id = subscribed.channel_of(entry);
        // Entries that resolve to no channel are skipped, and two entries naming the same channel
        // give one record.
        if (!id || !named.insert(*id).second) continue;
        if (auto found = channels.find(*id); found != channels.end()) cache.channels.push_back(*found->second);
    }
    return cache;
}

// Fetched data wins: cached records are only added where the id is missing. The channels go in
// before the videos, so a full cached channel is found before a stub would be made for it.
void merge_library_cache(FetchedData& fetched, LibraryCache cache)
{
    // Indexed: a cache of thousands of records would otherwise scan the channels once per record.
    std::unordered_map<std::string, std::size_t> channel_at;
    for (std::size_t i = 0; i < fetched.channels.size(); ++i) channel_at.emplace(fetched.channels[i].id, i);
    // The index noted is the size before the push, which is where the channel lands. Noting it
    // without pushing would leave later lookups pointing at the wrong channel.
    for (Channel& channel : cache.channels)
        if (channel_at.emplace(channel.id, fetched.channels.size()).second)
            fetched.channels.push_back(std::move(channel));
    std::unordered_set<std::string> known;
    for (const Video& video : fetched.videos) known.insert(video.id);
    for (Video& video : cache.videos) {
        // Inserting as it checks also drops a repeat within the cache itself.
        if (!known.insert(video.id).second) continue;
        if (!video.channel_id.empty()) {
            auto [at, added] = channel_at.emplace(video.channel_id, fetched.channels.size());
            // The video names a channel nobody has a record of, so a minimal one is made from what
            // the video carries.
            if (added) {
                Channel stub;
                stub.id = video.channel_id;
                stub.name = video.channel_name;
                stub.handle = video.channel_id;
                stub.seed = video.channel_id;
                fetched.channels.push_back(std::move(stub));
            }
            // Taken only after the possible push, which may move the vector's storage and leave an
            // earlier reference dangling.
            Channel& channel = fetched.channels[at->second];
            // Fills a gap only; an address the channel already has is kept.
            if (channel.avatar_url.empty()) channel.avatar_url = video.channel_avatar_url;
        }
        fetched.videos.push_back(std::move(video));
    }
}

} // namespace ambro
