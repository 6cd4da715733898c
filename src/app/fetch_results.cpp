/*
 * Carries requests to the fetch worker and folds its answers into the model's fetched data and
 * status. The ask_for_ methods and open_video_details mark a load as started and pass it to send,
 * which starts the worker on first use and turns a refusal into an error where the page shows it.
 * apply_results drains the worker's events in batches through apply_event and then asks for
 * channel details the answers lacked. asked_route_, channels_asked_ and the load states keep one
 * page from being asked for twice. While live_ is false nothing is sent.
 */
#include "app/fetch_results.hpp"

#include "app/app_logger.hpp"

#include <kesto_net/http/client.hpp>
#include <kesto_runtime/log.hpp>
#include <kesto_ui/video/video_player.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <map>

namespace ambro::app {
namespace {

namespace event = api::fetch_event;

// The most events one apply_results call takes. With 40 queued, 32 are applied, backlog_ is set
// and 8 wait for the next call.
constexpr std::size_t events_per_call = 32;

// A video and its channel: the channel exists afterwards and namesakes share its avatar.
void add_video(FetchedData& fetched, Video video)
{
    // The stub has to exist before the avatar is applied, and the video is moved away last because
    // the lines before read its fields. An empty avatar address is skipped so that it cannot
    // replace a known one.
    fetched.ensure_channel_stub(video.channel_id, video.channel_name);
    if (!video.channel_avatar_url.empty())
        fetched.apply_channel_avatar(video.channel_id, lowercase_trimmed(video.channel_name), video.channel_avatar_url);
    fetched.upsert_video(std::move(video));
}

// Fills gaps in a channel already held and leaves its other values alone, so a short record from a
// search does not overwrite what a channel page brought. A channel not yet held is added whole.
void merge_channel(FetchedData& fetched, Channel channel)
{
    auto known = std::ranges::find(fetched.channels, channel.id, &Channel::id);
    if (known == fetched.channels.end()) {
        fetched.channels.push_back(std::move(channel));
        return;
    }
    if (known->avatar_url.empty()) known->avatar_url = channel.avatar_url;
    if (known->subscribers == 0) known->subscribers = channel.subscribers;
    // A handle equal to the id is a placeholder and gives way to a real one.
    if (known->handle == known->id && !channel.handle.empty()) known->handle = channel.handle;
    // The mark can be gained here but not lost: a record without it does not clear it.
    known->verified = known->verified || channel.verified;
}

// Zero subscribers means the count is not known. A channel with an avatar and a count of 0 needs
// details only when the caller wants the count.
bool needs_details(const FetchedData& fetched, const std::string& channel_id, bool want_subscribers)
{
    const Channel* channel = fetched.channel_by_id(channel_id);
    return !channel || channel->avatar_url.empty() || (want_subscribers && channel->subscribers == 0);
}

// Copies the ids in the order of the records. Callers use it before they move those records into
// fetched_.
std::vector<std::string> ids_of(const auto& records)
{
    std::vector<std::string> ids;
    for (const auto& record : records) ids.push_back(record.id);
    return ids;
}

// What the window says when libcurl cannot be used; `detail` names the library and why.
std::string network_library_text(std::string_view detail)
{
    // The oldest libcurl with every entry point the HTTP client binds.
    return fmt::format("The network library cannot be used: {}. Install libcurl 7.80 or newer.", detail);
}

} // namespace

// fetched_ and status_ refer to parts of the same model that model_ reads, so what is written
// through them shows there at once. These are references, so the objects passed in must outlive
// this one.
FetchResults::FetchResults(FetchedData& fetched, FetchStatus& status, const AmbroModel& model, const AppSetup& setup,
                           Navigation& navigation)
    : fetched_(fetched), status_(status), model_(model), setup_(setup), navigation_(navigation)
{
}

// Trending is sent directly, not through ask_for_trending: with_live_services has already set
// trending_loading, and that method would take it for a request under way and return.
void FetchResults::start()
{
    started_ = true;
    (void)send(api::fetch_request::Trending{});
}

// The caller stores the query on the screen first, since the answer is matched against it. An
// empty query shows the search page and asks for nothing.
void FetchResults::ask_for_search(const std::string& query)
{
    status_.search_error.reset();
    navigation_.push_route(route::Search{query});
    if (query.empty()) return;
    // The flag goes up before the request is sent, so that a refusal inside send can take it down
    // again.
    if (live_) status_.search_loading = true;
    (void)send(api::fetch_request::Search{query});
}

// Gives back the request with a reason when it was not taken, and nothing when it was. The first
// live call starts the worker, so no separate start is needed before sending.
std::optional<kesto_runtime::Rejected<api::FetchRequest>> FetchResults::try_send(api::FetchRequest request)
{
    // Previews show sample data: they start no worker and reach no service.
    if (!live_) return kesto_runtime::Rejected<api::FetchRequest>{kesto_runtime::SendError::Closed, std::move(request)};
    if (!link_) {
        // libcurl's global start-up is not thread-safe: the first client is built here, on the UI thread.
        auto client = kesto_net::http::blocking_client().build();
        // The client is built for libcurl's start-up alone and is gone when this block ends. Only
        // an unusable library is reported here, and the page is marked changed only when the
        // notice was newly added.
        if (!client && client.error().kind == kesto_net::http::HttpError::Kind::LibraryUnavailable &&
            navigation_.add_lasting_notice(network_library_text(client.error().detail)))
            changed_ = true;
        // The worker starts even if the client could not be built.
        link_ = setup_.spawn_fetch(setup_);
    }
    return api::send_without_waiting(*link_, std::move(request));
}

// Returns the refusal's text, or nothing when the request was taken. Nothing is also the answer
// when live_ is false, so an empty result alone does not prove that a request is on its way.
std::optional<std::string> FetchResults::send(api::FetchRequest request)
{
    if (!live_) return std::nullopt;
    auto returned = try_send(std::move(request));
    if (!returned) return std::nullopt;
    std::string text(api::refused_text(returned->reason));
    std::visit(
        [&](auto& refused) {
            using T = std::decay_t<decltype(refused)>;
            if constexpr (std::is_same_v<T, api::fetch_request::Search>) {
                // A refusal of an older query leaves the state of the current one untouched.
                if (model_.screen.search_query == refused.query) {
                    status_.search_loading = false;
                    status_.search_error = text;
                }
            } else if constexpr (std::is_same_v<T, api::fetch_request::Trending>) {
                status_.trending_loading = false;
                status_.trending_error = text;
            } else if constexpr (std::is_same_v<T, api::fetch_request::Playlist>) {
                status_.playlist_loads.fail(refused.playlist_id, text);
            } else if constexpr (std::is_same_v<T, api::fetch_request::OpenVideo>) {
                status_.video_loads.fail(refused.video_id, text);
            } else if constexpr (std::is_same_v<T, api::fetch_request::ResolveStream>) {
                // The player says it where the video would be.
            } else {
                // Requests without an error place of their own, such as a channel's, are reported
                // in a passing notice.
                navigation_.push_notice(text);
            }
        },
        returned->value);
    // A refusal changes what the page shows although no event arrived, so it is noted here apart
    // from the result of apply_results.
    changed_ = true;
    return text;
}

// Asks for a channel's missing avatar or subscriber count, at most once per id by this path. The
// id is recorded before sending, so a channel whose page still lacks a count is not asked for
// again with each batch of answers.
void FetchResults::request_channel_details(const std::string& channel_id)
{
    if (channel_id.empty() || channel_details_requested_.contains(channel_id)) return;
    const Channel* channel = fetched_.channel_by_id(channel_id);
    if (channel && !channel->avatar_url.empty() && channel->subscribers != 0) return;
    channel_details_requested_.insert(channel_id);
    if (live_) (void)send(api::fetch_request::Channel{channel_id});
}

void FetchResults::open_video_details(const std::string& video_id)
{
    if (!live_) return;
    // Noting the route tells note_route that this page has been asked for. The load is marked as
    // started before sending, so a refusal inside send ends as a failure and not as a load that
    // goes on.
    asked_route_ = model_.screen.route;
    status_.video_loads.start(video_id);
    video_details_requested_.insert(video_id);
    (void)send(api::fetch_request::OpenVideo{video_id});
}

void FetchResults::ask_for_playlist(const std::string& playlist_id)
{
    // Asked already: a second press of "Try again" before the page changes waits for that answer.
    if (!live_ || status_.playlist_loads.is_loading(playlist_id)) return;
    asked_route_ = model_.screen.route;
    // Started first, sent second: a refusal then replaces the loading state with its error.
    status_.playlist_loads.start(playlist_id);
    (void)send(api::fetch_request::Playlist{playlist_id});
}

void FetchResults::ask_for_channel(const std::string& channel_id)
{
    // Asked already: a second press of "Try again", or of the channel's link, waits for that answer.
    if (!live_ || channels_asked_.contains(channel_id)) return;
    asked_route_ = model_.screen.route;
    // Only a request that was taken is recorded. The record is erased when an answer arrives, and
    // a refused request gets none, so recording it would block later tries.
    if (!send(api::fetch_request::Channel{channel_id})) channels_asked_.insert(channel_id);
}

void FetchResults::ask_for_trending()
{
    // The feed costs a browse, a search per topic and maybe a visitor page: asked once at a time.
    if (!live_ || status_.trending_loading) return;
    asked_route_ = model_.screen.route;
    // The old error goes as the new load begins, so the page does not show both.
    status_.trending_error.reset();
    status_.trending_loading = true;
    (void)send(api::fetch_request::Trending{});
}

// Calls visit once when the route has changed, unless the new page was asked for already. Example:
// open_channel pushes a channel's route and ask_for_channel notes it as asked; the next call here
// sees a new route equal to asked_route_ and skips visit. The first route seen is only remembered.
void FetchResults::note_route(const std::function<void()>& visit)
{
    if (visited_route_ == model_.screen.route) return;
    bool first = !visited_route_;
    visited_route_ = model_.screen.route;
    if (!first && asked_route_ != model_.screen.route) visit();
    // The note serves one change of route; without this, coming back to the same page later would
    // be skipped as well.
    asked_route_.reset();
}

// Records that the model has been read from the library. Once a real document was read the flag
// stays set; a call with false only clears the stale mark.
void FetchResults::library_read(bool document_read)
{
    if (document_read) library_document_read_ = true;
    library_read_stale_ = false;
}

// Takes a batch from the worker without waiting and returns whether the page has to be rebuilt.
// Before the first request there is no link, hence nothing to take.
bool FetchResults::apply_results(StreamListener& player)
{
    if (!link_) return false;
    std::vector<api::FetchEvent> events;
    while (events.size() < events_per_call) {
        auto next = link_->events.try_recv();
        if (!next) break;
        events.push_back(std::move(*next));
    }
    // The relay's wakes fold while one is queued: what is left over gets no wake of its own.
    backlog_ = events.size() == events_per_call;
    if (events.empty()) return false;
    bool changed = false;
    std::vector<std::string> collected;
    const std::size_t videos_before = fetched_.videos.size();
    // apply_event stands on the left of the || so that it runs for each event; the other way
    // round, the first change would make the rest of the batch be skipped.
    for (auto& next : events) changed = apply_event(std::move(next), collected, player) || changed;
    // Done after the whole batch, because a later event in it may have brought the details;
    // request_channel_details looks at the channel again before asking.
    for (const auto& channel_id : collected) request_channel_details(channel_id);
    // A different count means videos were added, and the library has to be read against them
    // again. Updates to videos already held leave the count as it was.
    if (fetched_.videos.size() != videos_before) library_read_stale_ = true;
    // Answers free room for the next held items; what they brought goes into the cache.
    if (changed) library_changed_ = true;
    tend_library();
    return changed;
}

// Applies one event and returns whether the page shows something new. Answers can arrive late, so
// the branches for a search or a stream first check that the screen still wants them. Ids of
// channels lacking details are put into collected for the caller to ask for.
bool FetchResults::apply_event(api::FetchEvent next, std::vector<std::string>& collected, StreamListener& player)
{
    // Empty ids and repeats are dropped, so a channel named by several videos of a batch is listed
    // once.
    auto collect = [&](const std::string& id) {
        if (!id.empty() && std::ranges::find(collected, id) == collected.end()) collected.push_back(id);
    };
    return std::visit(
        [&](auto& e) -> bool {
            using T = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<T, event::Segments>) {
                // Segments belong to a video record; with no such video held they are discarded.
                // Comments are treated the same way.
                auto video = std::ranges::find(fetched_.videos, e.video_id, &Video::id);
                if (video == fetched_.videos.end()) return false;
                video->sponsor = std::move(e.segments);
                return true;
            } else if constexpr (std::is_same_v<T, event::Branding>) {
                bool changed = false;
                auto video = std::ranges::find(fetched_.videos, e.video_id, &Video::id);
                if (video != fetched_.videos.end()) {
                    // Without a title in the answer the earlier one stays, while the thumbnail
                    // flag always follows the latest answer.
                    if (e.title) video->dearrow_title = *e.title;
                    video->dearrow_thumb = e.thumbnail_url.has_value();
                    changed = true;
                }
                if (e.thumbnail_url && !e.thumbnail_url->empty()) {
                    // Kept by video id outside the record, so the address is there even if the
                    // video itself arrives later.
                    fetched_.dearrow_thumbnails[e.video_id] = *e.thumbnail_url;
                    changed = true;
                }
                return changed;
            } else if constexpr (std::is_same_v<T, event::Dislikes>) {
                fetched_.dislikes[e.video_id] = e.dislikes;
                return true;
            } else if constexpr (std::is_same_v<T, event::SearchResults>) {
                // A slower answer to an earlier query must not replace the newer one's.
                if (e.query != model_.screen.search_query) return false;
                status_.search_loading = false;
                status_.search_error.reset();
                // The results carry their channels' avatars: no channel page is asked for them.
                fetched_.result_video_ids = ids_of(e.videos);
                fetched_.result_playlist_ids = ids_of(e.playlists);
                fetched_.result_channel_ids = ids_of(e.channels);
                // The ids were copied above because these loops move the records out. Their order
                // is the order of the results, whatever place the records take in fetched_.
                for (auto& video : e.videos) add_video(fetched_, std::move(video));
                for (auto& playlist : e.playlists) {
                    fetched_.ensure_channel_stub(playlist.channel_id, playlist.channel_name);
                    fetched_.upsert_playlist(std::move(playlist));
                }
                for (auto& channel : e.channels) merge_channel(fetched_, std::move(channel));
                fetched_.fill_missing_avatars();
                // Names the query the result ids belong to, which can differ from text typed
                // since.
                fetched_.results_query = e.query;
                // Results arriving after the user has left the search page are stored but do not
                // pull them back to it.
                if (std::holds_alternative<route::Search>(model_.screen.route))
                    navigation_.push_route(route::Search{e.query});
                return true;
            } else if constexpr (std::is_same_v<T, event::Playlist>) {
                status_.playlist_loads.succeed(e.playlist.id);
                for (auto& video : e.videos) {
                    fetched_.ensure_channel_stub(video.channel_id, video.channel_name);
                    // A playlist's videos only fill a missing avatar; one already known stays.
                    fetched_.set_channel_avatar_if_missing(video.channel_id, video.channel_avatar_url);
                    fetched_.upsert_video(std::move(video));
                }
                fetched_.ensure_channel_stub(e.playlist.channel_id, e.playlist.channel_name);
                fetched_.upsert_playlist(std::move(e.playlist));
                return true;
            } else if constexpr (std::is_same_v<T, event::Trending>) {
                // The trending videos go first in their order; the rest stay, so the video being
                // watched, the queue, history and search results keep their rows.
                std::map<std::string, std::size_t, std::less<>> rank;
                // emplace keeps the first place of a video listed twice. Example: an answer of b,
                // a gives b rank 0 and a rank 1; a held video c is not ranked and counts as 2, so
                // a, c, b becomes b, a, c.
                for (const Video& video : e.videos) rank.emplace(video.id, rank.size());
                for (auto& video : e.videos) add_video(fetched_, std::move(video));
                // The sort has to be stable: all videos outside the feed share one rank and must
                // keep their order among themselves.
                std::ranges::stable_sort(fetched_.videos, {}, [&](const Video& video) {
                    auto at = rank.find(video.id);
                    return at == rank.end() ? rank.size() : at->second;
                });
                fetched_.fill_missing_avatars();
                status_.status = {"live (skelda)", true};
                status_.trending_loading = false;
                status_.trending_error.reset();
                return true;
            } else if constexpr (std::is_same_v<T, event::VideoDetails>) {
                // The id, the channel id and the subscriber count are copied first, because the
                // video is moved into fetched_ before they are last used.
                std::string id = e.video.id;
                status_.video_errors.erase(id);
                video_fetched_ms_.insert_or_assign(id, setup_.clock());
                // A null reason reports success for the held item; the failure branches pass the
                // address of their reason instead.
                library_answer({HeldItem::Kind::Video, id}, nullptr);
                std::string channel_id = e.video.channel_id;
                std::optional<std::uint64_t> subscribers = e.video.channel_subscribers;
                add_video(fetched_, std::move(e.video));
                // The watch page counts its owner's subscribers: no channel page is needed for them.
                if (subscribers) fetched_.set_channel_subscribers(channel_id, *subscribers);
                // Tested after the count and the avatar have been stored, so a page is asked for
                // only when this answer did not bring both.
                if (needs_details(fetched_, channel_id, true)) collect(channel_id);
                std::vector<std::string> related = ids_of(e.related);
                for (auto& video : e.related) add_video(fetched_, std::move(video));
                fetched_.fill_missing_avatars();
                // An empty list does not wipe related videos known from an earlier answer.
                if (!related.empty()) fetched_.related[id] = std::move(related);
                status_.video_loads.succeed(id);
                return true;
            } else if constexpr (std::is_same_v<T, event::Comments>) {
                auto video = std::ranges::find(fetched_.videos, e.video_id, &Video::id);
                if (video == fetched_.videos.end()) return false;
                video->comments = std::move(e.comments);
                return true;
            } else if constexpr (std::is_same_v<T, event::ChannelPage>) {
                // The id asked for and the id of the channel that came back can differ. The
                // request is closed under the first, and errors are cleared under both, so that
                // neither name goes on showing a failure.
                channels_asked_.erase(e.requested_id);
                status_.channel_errors.erase(e.requested_id);
                status_.channel_errors.erase(e.channel.id);
                library_answer({HeldItem::Kind::Channel, e.requested_id}, nullptr);
                // Comes before the upsert, which moves the channel and its name away.
                fetched_.apply_channel_avatar(e.channel.id, lowercase_trimmed(e.channel.name), e.channel.avatar_url);
                fetched_.upsert_channel(std::move(e.channel));
                for (auto& video : e.uploads) add_video(fetched_, std::move(video));
                fetched_.fill_missing_avatars();
                return true;
            } else if constexpr (std::is_same_v<T, event::ChannelFailed>) {
                // Closing the request here is what lets "Try again" ask once more, as
                // ask_for_channel ignores ids still in the set.
                channels_asked_.erase(e.channel_id);
                // The reason is lent by address, so this call must come before the next line moves
                // the text away.
                library_answer({HeldItem::Kind::Channel, e.channel_id}, &e.reason);
                status_.channel_errors[e.channel_id] = std::move(e.reason);
                return true;
            } else if constexpr (std::is_same_v<T, event::VideoInfoFailed>) {
                library_answer({HeldItem::Kind::Video, e.video_id}, &e.reason);
                status_.video_errors[e.video_id] = std::move(e.reason);
                return true;
            } else if constexpr (std::is_same_v<T, event::Status>) {
                // The service answers again: the held items left unasked are asked for after all.
                if (e.live) library_refresh_.resume();
                // The text decides, in any letter case: a status that is not live and contains
                // "offline" ends the trending and search loading states. Another status that is
                // not live, such as connecting, leaves them running.
                if (!e.live && lowercase_trimmed(e.text).find("offline") != std::string::npos) {
                    status_.trending_loading = false;
                    status_.search_loading = false;
                }
                ServiceStatus status{e.text, e.live};
                // A repeated status asks for no rebuild.
                if (status == status_.status) return false;
                status_.status = std::move(status);
                return true;
            } else if constexpr (std::is_same_v<T, event::Stream>) {
                // A stream is of use only to the watch page of its own video; one for a video the
                // user has left is dropped and does not reach the player.
                const auto* watch = std::get_if<route::Watch>(&model_.screen.route);
                if (!watch || watch->video_id != e.video_id) return false;
                player.stream_arrived(e);
                return true;
            } else if constexpr (std::is_same_v<T, event::SearchFailed>) {
                if (e.query != model_.screen.search_query) return false;
                status_.search_loading = false;
                status_.search_error = std::move(e.reason);
                return true;
            } else if constexpr (std::is_same_v<T, event::TrendingFailed>) {
                status_.trending_loading = false;
                status_.trending_error = std::move(e.reason);
                return true;
            } else if constexpr (std::is_same_v<T, event::StreamFailed>) {
                // The player is told only if its video is still on screen. The branch returns
                // false either way, so this event alone asks for no rebuild.
                const auto* watch = std::get_if<route::Watch>(&model_.screen.route);
                if (watch && watch->video_id == e.video_id) player.stream_failed(e.video_id, e.unreachable);
                return false;
            } else if constexpr (std::is_same_v<T, event::VideoFailed>) {
                status_.video_loads.fail(e.video_id, std::move(e.reason));
                return true;
            } else if constexpr (std::is_same_v<T, event::PlaylistFailed>) {
                status_.playlist_loads.fail(e.playlist_id, std::move(e.reason));
                return true;
            } else {
                // Takes the event types not named above and reads their text field, so a new type
                // without one fails to compile here until it gets a branch of its own.
                logger().debug("ambro worker note", {kesto_runtime::log::field("note", e.text)});
                return false;
            }
        },
        next);
}

} // namespace ambro::app
