// The cache of what was fetched about the user's held items: what it keeps, its bounds, and that a
// file it cannot use is passed over.
#include "stores/library_cache.hpp"

#include "library/remote_text_bounds.hpp"

#include "test_support/files.hpp"
#include "test_support/temp_dir.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <type_traits>

namespace ambro {
namespace {

using ::testing::ElementsAre;

// Texts are derived from the ids, so a check can tell which record a value came from. The views,
// date text and description are filled in so that their absence after a reload means they were
// dropped.
Video video(std::string id, std::string channel_id)
{
    Video v;
    v.id = std::move(id);
    v.title = "Title " + v.id;
    v.channel_id = std::move(channel_id);
    v.channel_name = "Name " + v.channel_id;
    v.channel_avatar_url = "https://img.example/" + v.channel_id + ".jpg";
    v.duration = 321;
    v.thumbnail_url = "https://img.example/" + v.id + ".jpg";
    v.views = 99;
    v.published = "3 days ago";
    v.description = "long text";
    return v;
}

Channel channel(std::string id, std::string handle)
{
    Channel c;
    c.id = std::move(id);
    c.name = "Name " + c.id;
    c.handle = std::move(handle);
    c.avatar_url = "https://img.example/" + c.id + ".jpg";
    // Not zero, so that the zero expected after a reload shows the count was not kept.
    c.subscribers = 1500;
    c.verified = true;
    return c;
}

std::vector<std::string> ids(const auto& records)
{
    std::vector<std::string> out;
    for (const auto& record : records) {
        // Some callers pass lists of records and others lists of pointers. The choice must be made
        // at compile time, because only one of the two member accesses compiles for a given type.
        if constexpr (std::is_pointer_v<std::decay_t<decltype(record)>>)
            out.push_back(record->id);
        else
            out.push_back(record.id);
    }
    return out;
}

// The user holds a queued and a watched video and three channels, named by id, handle and link.
AmbroModel held_model()
{
    AmbroModel model = empty_model();
    model.fetched.channels = {channel("UCone", "@one"), channel("UCtwo", "@two"), channel("UCthree", "@three"),
                              channel("UCother", "@other")};
    model.fetched.videos = {video("seen", "UCother"), video("queued", "UCother"), video("upload1", "UCone"),
                            video("upload2", "UCtwo"), video("stranger", "UCother")};
    // The queue also names a video that was not fetched, and the subscriptions name a handle that
    // fits no channel; neither can give a cache record. The fetched video "stranger" is the
    // opposite case, known but held by nothing.
    model.library.queue = {"queued", "unknown"};
    model.history.video_ids = {"seen"};
    model.library.subscriptions = {"UCone", "@two", model.library.channel_link_prefix + "channel/UCthree", "@ghost"};
    return model;
}

TEST(LibraryCache, KeepsWhatThePagesShowOfTheHeldItemsAcrossARestart)
{
    test_support::TempDir dir;
    const auto path = library_cache_path_in(dir.path());
    AmbroModel before = held_model();
    LibraryCache cache = library_cache_of(before);
    // The order is queue, then history, then uploads of subscribed channels, and it matters
    // because the bounds cut from the end. UCother is missing from the channels, as it is not
    // subscribed to.
    EXPECT_THAT(ids(cache.videos), ElementsAre("queued", "seen", "upload1", "upload2"));
    EXPECT_THAT(ids(cache.channels), ElementsAre("UCone", "UCtwo", "UCthree"));
    // When the service last answered about a video travels with it; one never timed stays so.
    cache.fetched_ms = {{"queued", 1'700'000'000'000}, {"not-cached", 5}};
    ASSERT_TRUE(save_library_cache(path, cache));
    // The time for "not-cached" is gone, since no cached video has that id.
    EXPECT_EQ(load_library_cache(path).fetched_ms,
              (std::map<std::string, std::uint64_t, std::less<>>{{"queued", 1'700'000'000'000}}));
    EXPECT_EQ(test_support::mode_of(path) & 0777, 0600);
    EXPECT_EQ(test_support::mode_of(path.parent_path()) & 0777, 0700);

    // Plays the restart: the held ids are copied over as if restored from elsewhere, and
    // everything fetched has to come from the cache file.
    AmbroModel after = empty_model();
    after.library.queue = before.library.queue;
    after.history.video_ids = before.history.video_ids;
    after.library.subscriptions = before.library.subscriptions;
    merge_library_cache(after.fetched, load_library_cache(path));
    const Video* queued = after.fetched.video_by_id("queued");
    ASSERT_TRUE(queued);
    EXPECT_EQ(queued->title, "Title queued");
    EXPECT_EQ(queued->channel_name, "Name UCother");
    EXPECT_EQ(queued->duration, 321u);
    EXPECT_EQ(queued->thumbnail_url, "https://img.example/queued.jpg");
    EXPECT_EQ(queued->seed, "queued");
    // Counts and dates go stale: they are not kept to be shown as if current.
    EXPECT_EQ(queued->views, 0u);
    EXPECT_EQ(queued->published, "");
    EXPECT_EQ(queued->description, "");
    EXPECT_THAT(ids(history_videos(after.history, after.fetched)), ElementsAre("seen"));
    EXPECT_THAT(ids(subscription_videos(after.library, after.fetched)), ElementsAre("upload1", "upload2"));
    const Channel* two = after.fetched.channel_by_id("UCtwo");
    ASSERT_TRUE(two);
    EXPECT_EQ(two->name, "Name UCtwo");
    EXPECT_EQ(two->handle, "@two");
    EXPECT_EQ(two->avatar_url, "https://img.example/UCtwo.jpg");
    EXPECT_EQ(two->subscribers, 0u);
    // The cached videos' channel is known with its avatar, as a fetched video leaves it.
    ASSERT_TRUE(after.fetched.channel_by_id("UCother"));
    EXPECT_EQ(after.fetched.channel_by_id("UCother")->avatar_url, "https://img.example/UCother.jpg");
    // What the model already knows is newer than the cache.
    AmbroModel fresher = empty_model();
    fresher.fetched.videos = {video("queued", "UCother")};
    fresher.fetched.videos[0].title = "Renamed";
    merge_library_cache(fresher.fetched, load_library_cache(path));
    EXPECT_EQ(fresher.fetched.video_by_id("queued")->title, "Renamed");
    // The model's own "queued" plus seen, upload1 and upload2 make four; the cached "queued" was
    // not added a second time.
    EXPECT_EQ(fresher.fetched.videos.size(), 4u);
}

TEST(LibraryCache, StaysWithinItsBounds)
{
    AmbroModel model = empty_model();
    model.fetched.channels = {channel("UCbusy", "@busy")};
    model.library.subscriptions = {"UCbusy"};
    for (int i = 0; i < 40; ++i) model.fetched.videos.push_back(video("up" + std::to_string(i), "UCbusy"));
    // Ten more queued videos than the cache may hold. Their channel UCq is not subscribed to, so
    // they count only through the queue.
    for (std::size_t i = 0; i < library_cache_max_videos + 10; ++i) {
        model.fetched.videos.push_back(video("q" + std::to_string(i), "UCq"));
        model.library.queue.push_back(model.fetched.videos.back().id);
    }
    LibraryCache cache = library_cache_of(model);
    EXPECT_EQ(cache.videos.size(), library_cache_max_videos) << "the queue alone fills the cache";
    // With the queue cut to 10, the other q videos are no longer held. That leaves room for the 40
    // uploads of UCbusy, of which only the allowed number may enter.
    model.library.queue.resize(10);
    cache = library_cache_of(model);
    EXPECT_EQ(cache.videos.size(), 10 + library_cache_uploads_per_channel) << "a channel's uploads are capped";
}

TEST(LibraryCache, WhatFitsTheFileIsSavedFromTheFrontWhenLongTextsPassItsLimit)
{
    test_support::TempDir dir;
    const auto path = library_cache_path_in(dir.path());
    // As many videos as the cache keeps, each with a title as long as one is kept, in four-byte
    // characters: 13 MB.
    std::string long_title;
    // One code point of four bytes. The title limit counts code points but the file limit counts
    // bytes, so titles within their own bound can still overfill the file.
    for (std::size_t i = 0; i < max_line_code_points; ++i) long_title += "\xF0\x9F\x8E\xB5";
    LibraryCache cache;
    cache.channels = {channel("UCq", "@q")};
    for (std::size_t i = 0; i < library_cache_max_videos; ++i) {
        cache.videos.push_back(video("q" + std::to_string(i), "UCq"));
        cache.videos.back().title = long_title;
    }
    // Leaving out what does not fit still counts as a successful save.
    ASSERT_TRUE(save_library_cache(path, cache));
    EXPECT_LE(std::filesystem::file_size(path), library_cache_file_limit);
    LibraryCacheRead read = read_library_cache(path);
    EXPECT_FALSE(read.unusable);
    // The upper check proves that something was cut, and the lower one that the cut did not throw
    // away nearly everything.
    ASSERT_GT(read.cache.videos.size(), 1000u);
    ASSERT_LT(read.cache.videos.size(), library_cache_max_videos);
    for (std::size_t i = 0; i < read.cache.videos.size(); ++i)
        ASSERT_EQ(read.cache.videos[i].id, "q" + std::to_string(i)) << "not the front of the list";
    EXPECT_THAT(ids(read.cache.channels), ElementsAre("UCq"));
}

TEST(LibraryCache, AFileItCannotUseIsPassedOver)
{
    test_support::TempDir dir;
    const auto path = library_cache_path_in(dir.path());
    const std::string good_video = R"({"id":"good","title":"Good one","duration":5})";
    // The last case is well-formed JSON, since spaces are allowed inside an array, so only its
    // size can make it unusable. The nesting case must end in a plain refusal however deep the
    // brackets go.
    const std::pair<std::string, std::string> cases[] = {
        {"garbage", "\x01\x02not json at all"},
        {"cut short", R"({"version":1,"videos":[{"id":"a","title":)"},
        {"unknown version", R"({"version":2,"videos":[],"channels":[]})"},
        {"wrong shape", R"({"version":1,"videos":{},"channels":[]})"},
        {"deep nesting", std::string(5000, '[')},
        {"bad UTF-8", "{\"version\":1,\"videos\":[{\"id\":\"a\",\"title\":\"\xff\"}],\"channels\":[]}"},
        {"too large", R"({"version":1,"videos":[)" + std::string(library_cache_file_limit, ' ') + "]}"},
    };
    for (const auto& [name, text] : cases) {
        std::filesystem::remove(path);
        test_support::write_file(path, text);
        ::chmod(path.c_str(), 0600);
        LibraryCacheRead read = read_library_cache(path);
        // An unusable file gives a completely empty cache, with no records from the part before
        // the damage; the flag is what tells it from a missing file.
        EXPECT_EQ(read.cache, LibraryCache{}) << name;
        EXPECT_TRUE(read.unusable) << name;
    }
    // One bad record costs only itself.
    std::filesystem::remove(path);
    // Of the four videos, one has a number as its id, one an empty id, and two share "good". Only
    // the first "good" is kept, with its title, and the channel without an id is dropped.
    test_support::write_file(path, R"({"version":1,"videos":[{"id":7,"title":"x"},{"id":"","title":"empty id"},)" +
                                       good_video +
                                       R"(,{"id":"good","title":"again"}],"channels":[{"name":"no id"}]})");
    ::chmod(path.c_str(), 0600);
    LibraryCache partial = load_library_cache(path);
    ASSERT_THAT(ids(partial.videos), ElementsAre("good"));
    EXPECT_EQ(partial.videos[0].title, "Good one");
    EXPECT_TRUE(partial.channels.empty());
    // A link in its place is not followed, a missing file is an empty cache.
    std::filesystem::remove(path);
    // The link's target is a valid cache, so an empty result can only come from refusing the link.
    test_support::write_file(dir / "elsewhere.json", R"({"version":1,"videos":[)" + good_video + R"(],"channels":[]})");
    std::filesystem::create_symlink(dir / "elsewhere.json", path);
    EXPECT_EQ(load_library_cache(path), LibraryCache{});
    std::filesystem::remove(path);
    EXPECT_EQ(load_library_cache(path), LibraryCache{});
    EXPECT_FALSE(read_library_cache(path).unusable) << "a missing file is no damage";
    // A cache that cannot be saved says so.
    test_support::write_file(dir / "blocked", "a file where the folder should be");
    // The parent "blocked" is a regular file, so the cache folder cannot be made under it.
    EXPECT_FALSE(save_library_cache(library_cache_path_in(dir / "blocked"), LibraryCache{}));
}

TEST(LibraryCache, TheWriterSavesTheNewestAndAllOfItBeforeItGoes)
{
    test_support::TempDir dir;
    const auto path = library_cache_path_in(dir.path());
    auto titled = [](std::string title) {
        LibraryCache cache;
        cache.videos.push_back(video("v", "UC"));
        cache.videos.back().title = std::move(title);
        return cache;
    };
    // Using at makes an empty cache throw and fail the test instead of reading past the end.
    auto saved_title = [&] { return load_library_cache(path).videos.at(0).title; };
    {
        // Spaced an hour apart: neither a flush nor the end waits for the spacing.
        LibraryCacheWriter writer(path, std::chrono::hours(1));
        writer.save(titled("first"));
        ASSERT_TRUE(writer.flush());
        EXPECT_EQ(saved_title(), "first");
        // Two saves before one flush: the newer has to be the one found in the file afterwards.
        writer.save(titled("second"));
        writer.save(titled("third"));
        ASSERT_TRUE(writer.flush());
        EXPECT_EQ(saved_title(), "third");
        // Not flushed on purpose. The writer's destructor at the end of this scope has to write
        // it, and the check after the scope reads it back.
        writer.save(titled("last"));
    }
    EXPECT_EQ(saved_title(), "last");

    // A write that failed is tried again, also when nothing newer comes.
    test_support::write_file(dir / "blocked", "a file where the folder should be");
    const auto blocked_path = library_cache_path_in(dir / "blocked");
    LibraryCacheWriter blocked(blocked_path, std::chrono::hours(1));
    blocked.save(titled("kept"));
    // The failed flush must keep the cache pending: once the blocking file is removed, the second
    // flush writes "kept" without another save call.
    EXPECT_FALSE(blocked.flush());
    std::filesystem::remove(dir / "blocked");
    ASSERT_TRUE(blocked.flush());
    EXPECT_EQ(load_library_cache(blocked_path).videos.at(0).title, "kept");
}

} // namespace
} // namespace ambro
