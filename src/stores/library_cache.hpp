#pragma once

// What was fetched about the items the user holds (queued and watched videos, subscribed channels
// and their latest uploads), kept in the cache folder so the pages can show them right after a
// start, offline too. A cache: a missing, damaged or foreign file is ignored and written anew.

#include "library/model.hpp"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace ambro {

inline constexpr std::size_t library_cache_file_limit = std::size_t{8} << 20;
inline constexpr std::size_t library_cache_max_videos = 3000;
inline constexpr std::size_t library_cache_max_channels = 5000;
// Uploads kept per subscribed channel: enough for the Subs feed offline, few enough that
// thousands of channels stay within the caps.
inline constexpr std::size_t library_cache_uploads_per_channel = 6;

// Only what cards and rows show: counts, dates and descriptions go stale and are left out.
struct LibraryCache {
    std::vector<Video> videos;
    std::vector<Channel> channels;
    // When the service last answered about each cached video (ms since the Unix epoch), by id;
    // a video without one was never timed.
    std::map<std::string, std::uint64_t, std::less<>> fetched_ms;
    friend bool operator==(const LibraryCache&, const LibraryCache&) = default;
};

// "{cache folder}/kesto/ambro/library-cache.json".
std::filesystem::path library_cache_path_in(const std::filesystem::path& cache_dir);
// In the user's cache folder; none when there is none.
std::optional<std::filesystem::path> library_cache_path();

// What the file holds, within the caps, and whether a file was there that could not be used: it
// is then written anew.
struct LibraryCacheRead {
    LibraryCache cache;
    bool unusable = false;
};

// Missing, unreadable, too large, damaged or not the owner's: an empty cache (and a log line),
// never a failure.
LibraryCacheRead read_library_cache(const std::filesystem::path& path);
LibraryCache load_library_cache(const std::filesystem::path& path);
// The file's text: the records from the front of each list that fit the file's limit (the queue and
// the newest history first), the rest left out.
std::string library_cache_text(const LibraryCache& cache);
// Atomic, private (0600), the parent folders created 0700.
std::expected<void, std::string> save_library_cache(const std::filesystem::path& path, const LibraryCache& cache);

// Saves on a thread of its own, so the window never waits for the disk: only the newest cache
// handed over is written, and at most one write per `spacing` (a refresh of thousands of channels
// changes it with every answer). A write that fails is tried again, after a pause that doubles with
// each failure up to `longest_retry_pause`, until it is written or a newer cache replaces it. What was
// handed over last is written before the writer goes.
class LibraryCacheWriter {
public:
    // A disk that stays full or read-only is not asked again every few seconds.
    static constexpr std::chrono::minutes longest_retry_pause{5};

    explicit LibraryCacheWriter(std::filesystem::path path,
                                std::chrono::milliseconds spacing = std::chrono::seconds(5));
    ~LibraryCacheWriter();
    LibraryCacheWriter(const LibraryCacheWriter&) = delete;
    LibraryCacheWriter& operator=(const LibraryCacheWriter&) = delete;

    void save(LibraryCache cache);
    // Waits until everything handed over is on disk; whether the last write succeeded.
    bool flush();

private:
    void run();

    std::filesystem::path path_;
    std::chrono::milliseconds spacing_;
    // Until the next write: the spacing, longer after failures.
    std::chrono::milliseconds pause_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<LibraryCache> next_;
    // The last one handed over, whose write failed.
    std::optional<LibraryCache> retry_;
    bool writing_ = false;
    bool stopping_ = false;
    bool flushing_ = false;
    bool last_saved_ = true;
    std::thread thread_;
};

// What the model knows of the held items, within the caps: the queue's videos, then the
// history's, then the subscribed channels' uploads; the subscribed channels.
LibraryCache library_cache_of(const AmbroModel& model);
// The cached records not known yet; what is known is newer.
void merge_library_cache(FetchedData& fetched, LibraryCache cache);

} // namespace ambro
