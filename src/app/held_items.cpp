// The items the user holds (queued and watched videos, subscribed channels): the cache that shows
// them right after a start, the refresh that asks the service about them, the cache saved again.
#include "app/fetch_results.hpp"

#include "app/app_logger.hpp"

#include "library/subscription_entries.hpp"

#include <map>
#include <system_error>
#include <unordered_set>
#include <utility>

namespace ambro::app {
namespace {

struct Held {
    std::vector<HeldItem> unknown;
    std::vector<HeldItem> known;
};

using Asked = std::set<std::string, std::less<>>;
using FetchTimes = std::map<std::string, std::uint64_t, std::less<>>;

// A video record younger than this is not asked about again: titles and pictures seldom change,
// and every ask tells the service what the user holds.
constexpr std::uint64_t video_record_fresh_ms = std::uint64_t{7} * 24 * 60 * 60 * 1000;

Held held_items(const AmbroModel& model, const Asked& videos_asked, const Asked& channels_asked,
                const FetchTimes& fetched, std::uint64_t now)
{
    Held held;
    std::unordered_set<std::string_view> videos;
    for (const Video& video : model.fetched.videos) videos.insert(video.id);
    auto add_video = [&](const std::string& id) {
        // Its watch page was asked for: the same answer comes, or came.
        if (videos_asked.contains(id)) return;
        if (!videos.contains(id)) {
            held.unknown.push_back({HeldItem::Kind::Video, id});
            return;
        }
        auto at = fetched.find(id);
        if (at != fetched.end() && now >= at->second && now - at->second < video_record_fresh_ms) return;
        held.known.push_back({HeldItem::Kind::Video, id});
    };
    for (const std::string& id : model.library.queue) add_video(id);
    for (const std::string& id : model.history.video_ids) add_video(id);

    std::unordered_set<std::string_view> channels;
    for (const Channel& channel : model.fetched.channels) channels.insert(channel.id);
    SubscriptionIndex index(model.library, model.fetched);
    for (const std::string& entry : model.library.subscriptions) {
        // A handle of a channel not known yet is asked for as it stands.
        std::string id = index.channel_of(entry).value_or(entry);
        // Already asked for its details: the same answer comes.
        if (channels_asked.contains(id)) continue;
        bool known = channels.contains(id);
        (known ? held.known : held.unknown).push_back({HeldItem::Kind::Channel, std::move(id)});
    }
    return held;
}

} // namespace

void FetchResults::load_library_cache()
{
    library_cache_path_ = setup_.library_cache_path ? setup_.library_cache_path() : std::nullopt;
    if (!library_cache_path_) return;
    LibraryCacheRead read = read_library_cache(*library_cache_path_);
    video_fetched_ms_ = read.cache.fetched_ms;
    // A damaged cache is written anew once the held items are known, even when they are none.
    if (read.unusable) {
        library_changed_ = true;
        library_cache_saved_.reset();
    } else {
        library_cache_saved_ = read.cache;
    }
    merge_library_cache(fetched_, std::move(read.cache));
}

void FetchResults::library_answer(const HeldItem& item, const std::string* failure)
{
    library_refresh_.answered(item, failure == nullptr);
    if (failure) refresh_failure_ = *failure;
    library_changed_ = true;
}

void FetchResults::tend_library()
{
    if (!live_) return;
    if (model_.library.queue != refresh_queue_ || model_.history.video_ids != refresh_history_ ||
        model_.library.subscriptions != refresh_subscriptions_) {
        refresh_queue_ = model_.library.queue;
        refresh_history_ = model_.history.video_ids;
        refresh_subscriptions_ = model_.library.subscriptions;
        Held held =
            held_items(model_, video_details_requested_, channel_details_requested_, video_fetched_ms_, setup_.clock());
        library_refresh_.offer(held.unknown, held.known);
        library_changed_ = true;
    }
    if (started_) {
        for (HeldItem& item : library_refresh_.next()) {
            api::FetchRequest request = api::fetch_request::VideoInfo{item.id};
            if (item.kind == HeldItem::Kind::Channel) {
                channel_details_requested_.insert(item.id);
                request = api::fetch_request::Channel{item.id};
            }
            if (auto refused = try_send(std::move(request))) {
                const std::string text(api::refused_text(refused->reason));
                library_answer(item, &text);
            }
        }
        // Left unasked once the service seemed out of reach: they say why instead of loading.
        for (const HeldItem& item : library_refresh_.take_abandoned()) {
            auto& errors = item.kind == HeldItem::Kind::Video ? status_.video_errors : status_.channel_errors;
            errors.emplace(item.id, refresh_failure_);
            changed_ = true;
        }
    }
    bool loading = library_refresh_.pending(HeldItem::Kind::Channel);
    if (loading != status_.subscriptions_loading) {
        status_.subscriptions_loading = loading;
        changed_ = true;
    }
    // Before the shared document is read the held lists are empty: saving then would drop them all.
    if (!std::exchange(library_changed_, false) || !library_cache_path_ || !library_document_read_) return;
    LibraryCache cache = library_cache_of(model_);
    for (const Video& video : cache.videos)
        if (auto at = video_fetched_ms_.find(video.id); at != video_fetched_ms_.end())
            cache.fetched_ms.emplace(at->first, at->second);
    if (cache == library_cache_saved_) return;
    library_cache_saved_ = cache;
    if (!library_cache_writer_) {
        try {
            library_cache_writer_ = std::make_unique<LibraryCacheWriter>(*library_cache_path_);
        } catch (const std::system_error& error) {
            logger().warn("library cache writer not started", {kesto_runtime::log::field("error", error.what())});
            library_cache_path_.reset();
            return;
        }
    }
    library_cache_writer_->save(std::move(cache));
}

bool FetchResults::flush_library_cache() { return !library_cache_writer_ || library_cache_writer_->flush(); }

} // namespace ambro::app
