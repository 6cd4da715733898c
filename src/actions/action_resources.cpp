/*
 * Turns the model and the sync status into a tree of resources whose actions mostly hold payloads
 * encoded in advance. Like, queue, subscription and setting actions carry the wanted end state,
 * worked out from the model at build time, so a tree is only as fresh as its model.
 * collect_action_resources gives the widest result, joining build_action_tree with the device sync
 * resource. The binding functions repeat ids and action names used in the tree, so both sides have
 * to change together. The two text-input actions are encoded later, when their argument arrives.
 */
#include "actions/action_resources.hpp"

#include "actions/action_contracts.hpp"
#include "actions/device_sync.hpp"
#include "library/records.hpp"
#include "library/subscription_entries.hpp"

#include "base/fnv.hpp"
#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "kesto_actions/input_description.hpp"
#include "kesto_actions/search_catalog.hpp"

#include <fmt/format.h>

namespace ambro {
namespace {

using kesto_actions::ActionSpec;
using kesto_actions::Resource;

// One code point but three bytes in UTF-8; the limits here count code points, so it weighs one.
constexpr std::string_view ellipsis = "\u2026";
// A snippet of exactly 48 code points stays whole. One of 49 is cut to snippet_cut, 45, and ends
// up 46 long with the ellipsis.
constexpr std::size_t snippet_limit = 48;
constexpr std::size_t snippet_cut = 45;

// Cuts between code points, so a multi-byte character is not split as a byte-wise substr could do.
// The result owns its bytes and may outlive the text.
std::string first_code_points(std::string_view text, std::size_t count)
{
    return std::string(base::utf8::slice_code_points(text, 0, count));
}

// The comment text is repaired and its whitespace collapsed before it is measured, so runs of
// blanks do not use up the snippet limit. The author's name is outside that limit; only
// label_limit in sanitize_label bounds the two together.
std::string comment_label(const Comment& comment)
{
    std::string snippet = kesto_actions::search::collapse_whitespace(base::utf8::to_lossy(comment.text));
    if (base::utf8::code_point_count(snippet) > snippet_limit)
        snippet = first_code_points(snippet, snippet_cut) + std::string(ellipsis);
    // Without an author the label is the snippet alone, with no leading colon.
    if (comment.author.empty()) return sanitize_label(snippet);
    return sanitize_label(fmt::format("{}: {}", comment.author, snippet));
}

// Appends the operation's spec to the resource, or leaves the resource as it was when
// operation_spec_for gives nothing. Actions keep the order of these calls.
void add_operation(Resource& resource, std::string name, std::string label, const AmbroOperation& operation)
{
    if (auto spec = operation_spec_for(std::move(name), std::move(label), operation))
        resource.actions.push_back(std::move(*spec));
}

// Builds the child for one comment with a like and a reply action. Both use the same key, which is
// also the one looked up in comment_likes, so a like that is stored under it shows up in the next
// tree.
Resource comment_resource(const LibraryProjection& library, std::string_view video_id, const Comment& comment)
{
    std::string key = comment_resource_key(video_id, comment);
    auto like = library.comment_likes.find(key);
    // A missing entry and an entry holding false both count as not liked.
    bool liked = like != library.comment_likes.end() && like->second;
    kesto_actions::ActionParam reply_param{"value", "Reply", "", "your reply\u2026", std::nullopt};
    // The reply text is not known yet, so this spec gets an encoder in place of a payload. The
    // encoder captures the key by value because it outlives this function's locals.
    ActionSpec reply = ActionSpec::with_input(
        "reply", "Reply to comment", std::string(action_contract), {std::move(reply_param)},
        [key](const kesto_actions::ActionArgs& args) { return encode_comment_reply(key, args); });
    return Resource(fmt::format("ambro.comment:{}", key), "ambro.comment", comment_label(comment))
        .with_action(
            action_spec_for("like", liked ? "Unlike comment" : "Like comment", action::SetCommentLiked{key, !liked}))
        .with_action(std::move(reply));
}

// Adds a child per item, visiting at most resource_collection_limit items. The cap counts items
// visited, not children added: with 120 items of which the first 30 give nothing, 100 are visited
// and 70 children result. The parent keeps the order of the items.
template <class Item, class Make>
void add_capped(Resource& parent, const std::vector<Item>& items, Make make)
{
    std::size_t count = 0;
    for (const Item& item : items) {
        if (count++ == resource_collection_limit) break;
        if (auto child = make(item)) parent.children.push_back(std::move(*child));
    }
}

// Steps through the ring 1080p, 720p, 480p, auto and back to 1080p. A stored value outside the
// ring goes to 720p, so one press brings it back into the cycle.
std::string next_quality(std::string_view quality)
{
    if (quality == "1080p") return "720p";
    if (quality == "720p") return "480p";
    if (quality == "480p") return "auto";
    if (quality == "auto") return "1080p";
    return "720p";
}

// The ring is Skip, Show, Disabled and back to Skip. The return after the switch serves values
// that are none of the enumerators; leaving out a default case lets compilers warn when an
// enumerator is added.
SponsorMode next_mode(SponsorMode mode)
{
    switch (mode) {
    case SponsorMode::Skip: return SponsorMode::Show;
    case SponsorMode::Show: return SponsorMode::Disabled;
    case SponsorMode::Disabled: return SponsorMode::Skip;
    }
    return SponsorMode::Skip;
}

// The views point to string literals, so they stay valid for the whole run.
std::string_view mode_label(SponsorMode mode)
{
    switch (mode) {
    case SponsorMode::Skip: return "Auto-skip";
    case SponsorMode::Show: return "Show";
    case SponsorMode::Disabled: return "Off";
    }
    return "Off";
}

// Collects what the model knows into one resource with a fixed set of collections. An empty
// collection is still added, so its id can be found whatever the model holds; only the children
// vary.
Resource library_resource(const AmbroModel& model)
{
    // Null unless the screen shows a video. It makes video_resource add comments for the watched
    // video alone, which keeps the other entries small.
    const auto* watch = std::get_if<route::Watch>(&model.screen.route);
    Resource videos("ambro.videos", "ambro.collection", "Videos");
    add_capped(videos, model.fetched.videos, [&](const Video& video) {
        return video_resource(model.library, model.fetched, video.id, watch && watch->video_id == video.id);
    });

    Resource creators("ambro.creators", "ambro.collection", "Creators");
    add_capped(creators, model.fetched.channels, [&](const Channel& channel) -> std::optional<Resource> {
        Resource resource(fmt::format("ambro.channel:{}", channel.id), "ambro.channel", sanitize_label(channel.name));
        add_operation(resource, "open", "Open creator", operation::OpenChannel{channel.id});
        // A channel subscribed by link or handle is stored under that entry; toggling must hit it.
        std::string key(subscription_entry_for(model.library, model.fetched, channel.id).value_or(channel.id));
        // The payload states the wanted subscription, not a flip: for a subscribed channel it
        // carries false, and sending it twice asks for the same state both times.
        resource.actions.push_back(
            action_spec_for("subscribe", "Subscribe or unsubscribe",
                            action::SetSubscription{key, !is_subscribed(model.library, model.fetched, channel.id)}));
        return resource;
    });

    Resource playlists("ambro.playlists", "ambro.collection", "Playlists");
    add_capped(playlists, model.fetched.playlists, [&](const Playlist& playlist) -> std::optional<Resource> {
        Resource resource(fmt::format("ambro.playlist:{}", playlist.id), "ambro.playlist",
                          sanitize_label(playlist.title));
        add_operation(resource, "open", "Open playlist", operation::OpenPlaylist{playlist.id});
        return resource;
    });

    Resource subscriptions("ambro.subscriptions", "ambro.collection", "Subscriptions");
    // A subscription is listed even when its channel cannot be resolved, so it can still be
    // removed.
    add_capped(subscriptions, model.library.subscriptions, [&](const std::string& entry) -> std::optional<Resource> {
        // Entries pulled from other devices are links or handles: they name the channel too.
        std::optional<std::string> channel_id = subscribed_channel_id(model.library, model.fetched, entry);
        // Points into model.fetched, or is null when the entry has no known channel id or the
        // channel is not held. The label and the open action below both depend on it.
        const Channel* channel = channel_id ? model.fetched.channel_by_id(*channel_id) : nullptr;
        Resource resource(fmt::format("ambro.subscription:{}", entry), "ambro.subscription",
                          sanitize_label(channel ? channel->name : fmt::format("Subscribed creator {}", entry)));
        // Uses the stored entry, not the resolved channel id, since the entry is what the
        // subscription list holds.
        resource.actions.push_back(
            action_spec_for("unsubscribe", "Unsubscribe", action::SetSubscription{entry, false}));
        // Opening a channel the model does not hold only says it is gone: offered for known ones.
        if (channel) add_operation(resource, "open", "Open creator", operation::OpenChannel{channel->id});
        return resource;
    });

    Resource queue("ambro.queue", "ambro.collection", "Shared watch queue");
    add_capped(queue, model.library.queue, [&](const std::string& id) -> std::optional<Resource> {
        const Video* video = model.fetched.video_by_id(id);
        Resource resource(fmt::format("ambro.queue:{}", id), "ambro.queue-entry",
                          sanitize_label(video ? video->title : fmt::format("Queued video {}", id)));
        // Offered without a known video too; otherwise an id whose record is not loaded could not
        // be taken out of the queue.
        resource.actions.push_back(
            action_spec_for("remove", "Remove from queue", action::SetQueueMembership{id, false}));
        if (video) add_operation(resource, "open", "Open video", operation::OpenVideo{id});
        return resource;
    });

    Resource history("ambro.history", "ambro.collection", "Watch history");
    // The clear action belongs to the collection itself and is present even when the history has
    // no entries.
    if (auto clear = operation_spec_for("clear", "Clear watch history", operation::ClearHistory{}))
        history.actions.push_back(
            std::move(*clear).describe("Clear owner-local, device-synchronised watch history").destructive());
    add_capped(history, model.history.video_ids, [&](const std::string& id) -> std::optional<Resource> {
        const Video* video = model.fetched.video_by_id(id);
        Resource resource(fmt::format("ambro.history:{}", id), "ambro.history-entry",
                          sanitize_label(video ? video->title : fmt::format("Watched video {}", id)));
        // Unlike queue entries, history entries offer open whether or not the video's record is
        // held.
        add_operation(resource, "open", "Open video", operation::OpenVideo{id});
        add_operation(resource, "remove", "Remove from history", operation::RemoveHistory{id});
        return resource;
    });

    // Trimmed, so a query of blanks counts as no query: the collection then has its plain label
    // and no children, even if result ids from an earlier search remain in the model.
    std::string query(base::unicode::trim(model.screen.search_query));
    Resource results(
        "ambro.search-results", "ambro.collection",
        sanitize_label(query.empty() ? std::string("Search results") : fmt::format("Search results: {}", query)));
    if (!query.empty()) {
        // One "open" child per result the model can resolve; `find` gives its label and operation.
        auto add_results = [&](std::string_view kind, const std::vector<std::string>& ids, std::string_view label,
                               auto find) {
            // The cap applies to each call, and there are three calls for the same parent, so
            // results can hold up to 300 children: 100 each of videos, playlists and channels.
            add_capped(results, ids, [&](const std::string& id) -> std::optional<Resource> {
                auto found = find(id);
                // An id without a record is left out but still uses one of its kind's 100 places.
                if (!found) return std::nullopt;
                // The kind is part of the id, so a video and a playlist that share an id stay
                // apart.
                Resource resource(fmt::format("ambro.search-result:{}:{}", kind, id), "ambro.search-result",
                                  sanitize_label(found->first));
                add_operation(resource, "open", std::string(label), found->second);
                return resource;
            });
        };
        using Found = std::optional<std::pair<std::string, AmbroOperation>>;
        // The three calls fix the order of the children: videos, then playlists, then channels.
        // Each lookup returns the label together with the operation, so add_results needs no
        // knowledge of the record types.
        add_results("video", model.fetched.result_video_ids, "Open video", [&](const std::string& id) -> Found {
            const Video* video = model.fetched.video_by_id(id);
            if (!video) return std::nullopt;
            return std::pair{video->title, AmbroOperation(operation::OpenVideo{id})};
        });
        add_results("playlist", model.fetched.result_playlist_ids, "Open playlist",
                    [&](const std::string& id) -> Found {
                        const Playlist* playlist = model.fetched.playlist_by_id(id);
                        if (!playlist) return std::nullopt;
                        return std::pair{playlist->title, AmbroOperation(operation::OpenPlaylist{id})};
                    });
        add_results("channel", model.fetched.result_channel_ids, "Open creator", [&](const std::string& id) -> Found {
            const Channel* channel = model.fetched.channel_by_id(id);
            if (!channel) return std::nullopt;
            return std::pair{channel->name, AmbroOperation(operation::OpenChannel{id})};
        });
    }

    return Resource("ambro.library", "ambro.library", "Known library")
        .with_child(std::move(videos))
        .with_child(std::move(creators))
        .with_child(std::move(playlists))
        .with_child(std::move(subscriptions))
        .with_child(std::move(queue))
        .with_child(std::move(history))
        .with_child(std::move(results))
        .with_child(Resource("ambro.downloads", "ambro.collection", "Downloads (none available)"));
}

// Flags become actions on the resource itself, while quality and sponsor categories become
// children of it, because their labels show the current value and their action moves to the next
// one.
Resource settings_resource(const LibrarySettings& settings)
{
    Resource resource("ambro.settings", "ambro.settings", "Playback settings");
    const std::pair<const char*, std::pair<const char*, SettingFlag>> toggles[] = {
        {"autoplay", {"Toggle autoplay", SettingFlag::Autoplay}},
        {"comments", {"Toggle comments", SettingFlag::ShowComments}},
        {"sponsorblock", {"Toggle SponsorBlock", SettingFlag::SponsorBlock}},
        {"dearrow", {"Toggle DeArrow", SettingFlag::DeArrow}},
        {"dislikes", {"Toggle dislike counts", SettingFlag::ReturnDislike}},
    };
    // Each payload holds the negated current flag: with autoplay on, "autoplay" carries enabled as
    // false. The label is the same in both states.
    for (const auto& [name, toggle] : toggles)
        resource.actions.push_back(action_spec_for(
            name, toggle.first, action::SetSetting{toggle.second, !flag_value(settings, toggle.second)}));

    // The label shows the stored quality and the payload its successor: at 720p the action sets
    // 480p.
    resource.children.push_back(
        Resource("ambro.setting:preferred-quality", "ambro.setting",
                 fmt::format("Preferred quality: {}", settings.preferred_quality))
            .with_action(action_spec_for("cycle", "Cycle preferred quality",
                                         action::SetPreferredQuality{next_quality(settings.preferred_quality)})));
    // One child per category. A category in mode Skip reads "Auto-skip", and its cycle action sets
    // Show.
    for (SponsorCategory category : all_sponsor_categories) {
        SponsorMode mode = stored_sponsor_mode(settings, category);
        // api_key gives the stable part of the id, display_label the words for the reader. The id
        // does not depend on the mode, so it survives a cycle.
        resource.children.push_back(
            Resource(fmt::format("ambro.setting:sponsor-category:{}", api_key(category)), "ambro.setting",
                     fmt::format("SponsorBlock {}: {}", display_label(category), mode_label(mode)))
                .with_action(action_spec_for("cycle", fmt::format("Cycle {} handling", display_label(category)),
                                             action::SetSponsorCategory{category, next_mode(mode)})));
    }
    return resource;
}

// A missing argument becomes an empty string, so callers cannot tell it from one that was given
// empty.
std::string text_argument(const kesto_actions::ActionArgs& args, std::string_view name)
{
    return std::string(args.text(name).value_or(""));
}

} // namespace

// Invalid bytes are replaced first, so the loop walks well-formed UTF-8. It counts input code
// points, and a control character counts like any other even though it comes out as a space.
std::string sanitize_label(std::string_view text)
{
    const std::string valid = base::utf8::to_lossy(text);
    std::string out;
    std::size_t pos = 0;
    std::size_t count = 0;
    while (pos < valid.size()) {
        // Tested only while input remains, so 160 code points pass unchanged. With 161, the first
        // 160 are kept and the ellipsis follows them.
        if (count == label_limit) {
            out += ellipsis;
            break;
        }
        // decode_at moves pos past the code point; start keeps where it began, so its bytes can be
        // copied as they are.
        std::size_t start = pos;
        char32_t code_point = base::utf8::decode_at(valid, pos);
        ++count;
        // Covers the controls below 0x20, DEL at 0x7F and the range 0x80 to 0x9F. Each becomes one
        // space, so a line break cannot split a label; neighbouring spaces are not merged.
        if (code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F)) {
            out.push_back(' ');
        } else {
            out.append(valid, start, pos - start);
        }
    }
    return out;
}

// Hashes the video id with the comment's author, initials, text and time, so two comments equal in
// all of them share a key. Stored likes are looked up by this key: changing the fields, their
// order, the separator or the hash makes existing entries unreachable.
std::string comment_resource_key(std::string_view video_id, const Comment& comment)
{
    std::string bytes;
    for (std::string_view part : {video_id, std::string_view(comment.author), std::string_view(comment.initials),
                                  std::string_view(comment.text), std::string_view(comment.time_ago)}) {
        bytes.append(part);
        // 0xFF does not occur in valid UTF-8, so it marks where a part ends. Without it, author
        // "ab" with initials "c" would hash like author "a" with initials "bc".
        bytes.push_back('\xFF');
    }
    // Padded with zeros to 16 digits, so a small hash gives a key of the same form.
    return fmt::format("{}#{:016x}", video_id, base::fnv1a_64(bytes));
}

// Encodes the action at once; later changes to the model do not reach the payload. The
// collaborative flag is taken from the action itself, so call sites cannot set it differently for
// the same action.
ActionSpec action_spec_for(std::string name, std::string label, const AmbroAction& action)
{
    ActionSpec spec = ActionSpec::with_payload(std::move(name), std::move(label), encode_action(action));
    spec.collaborative = is_collaborative(action);
    return spec;
}

// The counterpart of action_spec_for for operations; it sets an operation class in place of the
// collaborative flag. The body returns a spec in every case, but callers test the optional before
// use.
std::optional<ActionSpec> operation_spec_for(std::string name, std::string label, const AmbroOperation& operation)
{
    ActionSpec spec = ActionSpec::with_payload(std::move(name), std::move(label), encode_operation(operation));
    // Each bit stands for an alternative's position in AmbroOperation. For index 4 the shift
    // leaves 0b111, whose low bit is 1, giving class 2; for index 2 it leaves 0b11110, whose low
    // bit is 0, giving class 1. Indexes from 7 up give class 1. Reordering the variant or
    // inserting an alternative means adapting this mask.
    constexpr std::uint32_t navigation_like = 0b111'1011; // indexes 0, 1, 3, 4, 5, 6
    spec.operation_class = ((navigation_like >> operation.index()) & 1u) != 0 ? 2 : 1;
    return spec;
}

// Differs from the other operations in that the invite comes as input, so encode_pair_operation
// builds the payload when the action is invoked. device_sync_resources uses the same spec whether
// or not sync is available.
ActionSpec pair_action_spec()
{
    // The schema describes a string of 1 to 16384 characters; the lower bound matters because
    // text_argument turns a missing invite into an empty string.
    kesto_actions::ActionParam invite =
        kesto_actions::ActionParam{"invite", "Invite", "Grayjay pairing invite; redacted from logs and history",
                                   "Paste a Grayjay pairing invite", std::nullopt}
            .with_schema(R"({"type":"string","minLength":1,"maxLength":16384})");
    ActionSpec spec = ActionSpec::with_input("pair", "Pair using invite", std::string(operation_contract),
                                             {std::move(invite)}, encode_pair_operation);
    return std::move(spec).privileged();
}

// Gives nothing when the video's record is not held. The result serves the library's list, the
// current video and queue_binding, which finds its action by the name "queue"; renaming that
// action leaves queue_binding without a result.
std::optional<Resource> video_resource(const LibraryProjection& library, const FetchedData& fetched,
                                       std::string_view video_id, bool with_comments)
{
    const Video* video = fetched.video_by_id(video_id);
    if (!video) return std::nullopt;
    const bool liked = library.is_liked(video->id);
    const bool queued = library.is_queued(video->id);
    Resource resource(fmt::format("ambro.video:{}", video->id), "ambro.video", sanitize_label(video->title));
    add_operation(resource, "open", "Open video", operation::OpenVideo{video->id});
    resource.actions.push_back(action_spec_for("like", "Like video", action::SetVideoLiked{video->id, !liked})
                                   .describe("Set the like state for this video"));
    // Label and payload come from the same flag, so they agree: a queued video reads "Remove from
    // queue" and carries queued as false.
    resource.actions.push_back(action_spec_for("queue", queued ? "Remove from queue" : "Add to queue",
                                               action::SetQueueMembership{video->id, !queued})
                                   .describe("Set membership in the shared watch queue")
                                   .with_contract(kesto_actions::PayloadContract{}));
    if (auto spec = operation_spec_for("mark-watched", "Mark watched", operation::RecordHistory{video->id}))
        resource.actions.push_back(
            std::move(*spec).describe("Add this video to owner-local, device-synchronised watch history"));
    // Kept in the list but marked unavailable with a code and a reason, so a reader learns why it
    // cannot run.
    if (auto spec = operation_spec_for("download", "Download video", operation::Download{video->id}))
        resource.actions.push_back(std::move(*spec).unavailable_because(
            "download_storage_unavailable", "Ambro has no host-granted download storage capability"));
    if (auto spec = operation_spec_for("share", "Copy share link", operation::Share{video->id}))
        resource.actions.push_back(
            std::move(*spec).with_contract(kesto_actions::PayloadContract{{"clipboard", "sharing"}}));
    // The early return leaves the actions complete; only the comment children are missing.
    if (!with_comments) return resource;
    std::size_t count = 0;
    for (const Comment& comment : video->comments) {
        // The service's notes are no one's comments: nothing to like or answer.
        if (comment.note) continue;
        // Notes are skipped before this count, so they use no place: 3 notes followed by 50
        // comments still give 50 children.
        if (count++ == resource_comment_limit) break;
        resource.children.push_back(comment_resource(library, video->id, comment));
    }
    return resource;
}

// Holds the fixed destinations and does not depend on the model. navigation_binding and
// toggle_sidebar_binding name this id and these actions without looking at the resource, so a
// rename here has to be made there too.
Resource navigation_resource()
{
    Resource resource("ambro.navigation", "ambro.navigation", "Navigate");
    add_operation(resource, "home", "Open Home", operation::Navigate{route::Home{}});
    add_operation(resource, "trending", "Open Trending", operation::Navigate{route::Trending{}});
    add_operation(resource, "subscriptions", "Open subscriptions", operation::Navigate{route::Subscriptions{}});
    add_operation(resource, "queue", "Open shared watch queue", operation::Navigate{route::Queue{}});
    add_operation(resource, "history", "Open watch history", operation::Navigate{route::History{}});
    add_operation(resource, "settings", "Open settings", operation::Navigate{route::Settings{}});
    add_operation(resource, "toggle-sidebar", "Show or hide navigation", operation::ToggleSidebar{});
    return resource;
}

// Has two forms under the same id. When sync is unavailable, pairing and syncing are listed with
// the reason and no devices appear; otherwise the actions are usable and each peer not revoked
// becomes a child.
Resource device_sync_resources(const SyncStatus& status)
{
    // Text made only of blanks counts as empty and is replaced by the general message. The result
    // is used only in the unavailable form.
    std::string message =
        base::unicode::trim(status.text).empty()
            ? std::string("Encrypted Grayjay sync is available when the desktop secret broker is unlocked.")
            : status.text;
    if (!status.available()) {
        Resource resource("ambro.device-sync", "ambro.device-sync", "Grayjay device sync (unavailable)");
        resource.actions.push_back(pair_action_spec().unavailable_because("grayjay_sync_unavailable", message));
        if (auto sync = operation_spec_for("sync", "Sync approved devices now", operation::SyncDevices{}))
            resource.actions.push_back(std::move(*sync).unavailable_because("grayjay_sync_unavailable", message));
        return resource;
    }
    Resource resource("ambro.device-sync", "ambro.device-sync", "Grayjay device sync");
    resource.actions.push_back(pair_action_spec());
    // With no approved peer there is nothing to sync with, so the action is left out and not shown
    // as unavailable.
    if (has_approved_peer(status.devices))
        add_operation(resource, "sync", "Sync approved devices now", operation::SyncDevices{});
    for (const PeerRecord& peer : status.devices) {
        // A revoked peer stays in the status but gets no child, so it can be neither approved nor
        // revoked again from here.
        if (peer.revoked_at) continue;
        // Peer names come from other devices.
        Resource device(fmt::format("ambro.device:{}", peer.id), "ambro.device", sanitize_label(peer.name));
        // A pending peer gets both approve and revoke, so it can be turned down without being
        // approved first; an approved peer gets revoke alone.
        if (peer.pending_approval) {
            if (auto approve = operation_spec_for("approve", "Approve device", operation::ApproveDevice{peer.id}))
                device.actions.push_back(std::move(*approve).privileged());
        }
        if (auto revoke = operation_spec_for("revoke", "Revoke device access", operation::RevokeDevice{peer.id}))
            device.actions.push_back(std::move(*revoke).destructive());
        resource.children.push_back(std::move(device));
    }
    return resource;
}

// Returns one root. Its children are the current video, if there is one, then navigation, library
// and settings.
std::vector<Resource> build_action_tree(const AmbroModel& model)
{
    Resource root("ambro.app", "ambro.application", "Ambro");
    if (const auto* watch = std::get_if<route::Watch>(&model.screen.route)) {
        // The watched video's record may not be held; then the tree has no current child and the
        // rest is built as usual.
        if (auto current = video_resource(model.library, model.fetched, watch->video_id, true)) {
            // The same video can also appear in the library as "ambro.video:{id}". The new id
            // keeps the two nodes apart, and play-pause is added only to this one.
            current->id = fmt::format("ambro.current:{}", watch->video_id);
            add_operation(*current, "play-pause", "Play or pause", operation::TogglePlayback{});
            root.children.push_back(std::move(*current));
        }
    }
    root.children.push_back(navigation_resource());
    root.children.push_back(library_resource(model));
    root.children.push_back(settings_resource(model.library.settings));
    std::vector<Resource> tree;
    // Moved in with push_back, because a braced initializer list would copy the whole tree.
    tree.push_back(std::move(root));
    return tree;
}

// Device sync stands beside the application root as a second top-level resource, not below it.
std::vector<Resource> collect_action_resources(const AmbroModel& model, const SyncStatus& status)
{
    std::vector<Resource> resources = build_action_tree(model);
    resources.push_back(device_sync_resources(status));
    return resources;
}

// Ties a queue control to whichever action can change the video's membership: the video's own
// "queue" action, or the queue entry's "remove" when the record is not held. With neither a record
// nor a place in the queue there is nothing to bind.
std::optional<kesto_actions::ActionBinding> queue_binding(const LibraryProjection& library, const FetchedData& fetched,
                                                          std::string_view video_id)
{
    auto resource = video_resource(library, fetched, video_id, false);
    if (!resource && library.is_queued(video_id)) {
        // A queued id without a record leaves the queue through its queue entry.
        ActionSpec remove =
            action_spec_for("remove", "Remove from queue", action::SetQueueMembership{std::string(video_id), false});
        if (!remove.payload) return std::nullopt;
        return kesto_actions::ActionBinding::unit_for(fmt::format("ambro.queue:{}", video_id), "remove",
                                                      *remove.payload);
    }
    // Points into the local resource, so it is valid only until this function returns. A missing
    // resource leads to the same empty result as a missing action.
    const ActionSpec* queue = resource ? resource->action("queue") : nullptr;
    if (!queue || !queue->payload) return std::nullopt;
    return kesto_actions::ActionBinding::unit_for(resource->id, "queue", *queue->payload);
}

// Encodes the same operation that navigation_resource puts behind "toggle-sidebar", so control and
// tree carry the same request.
std::optional<kesto_actions::ActionBinding> toggle_sidebar_binding()
{
    return kesto_actions::ActionBinding::unit_for("ambro.navigation", "toggle-sidebar",
                                                  encode_operation(operation::ToggleSidebar{}).json);
}

// Maps a route to the action name used in navigation_resource. Routes outside these six, such as
// Watch, have no action there and give nothing.
std::optional<kesto_actions::ActionBinding> navigation_binding(const ViewRoute& route)
{
    std::string_view name;
    if (std::holds_alternative<route::Home>(route))
        name = "home";
    else if (std::holds_alternative<route::Trending>(route))
        name = "trending";
    else if (std::holds_alternative<route::Subscriptions>(route))
        name = "subscriptions";
    else if (std::holds_alternative<route::Queue>(route))
        name = "queue";
    else if (std::holds_alternative<route::History>(route))
        name = "history";
    else if (std::holds_alternative<route::Settings>(route))
        name = "settings";
    else
        return std::nullopt;
    // The payload is encoded from the route passed in, which holds the alternative that chose the
    // name, so the two cannot disagree.
    return kesto_actions::ActionBinding::unit_for("ambro.navigation", std::string(name),
                                                  encode_operation(operation::Navigate{route}).json);
}

// Runs when a reply is submitted, with the key that comment_resource captured. The final true
// marks the reply as active.
std::expected<kesto_actions::EncodedAction, std::string> encode_comment_reply(std::string_view comment_key,
                                                                              const kesto_actions::ActionArgs& args)
{
    std::string text = text_argument(args, "value");
    // The id is derived from the text, so this has to come before the text is moved into the
    // action.
    std::string reply_id = reply_id_for(comment_key, text);
    return encode_action(action::SetCommentReply{std::string(comment_key), std::move(reply_id), std::move(text), true});
}

// Builds the pairing payload from the typed invite and passes it through the operation type check
// before returning it.
std::expected<kesto_actions::EncodedAction, std::string> encode_pair_operation(const kesto_actions::ActionArgs& args)
{
    operation::PairDevice pair{text_argument(args, "invite")};
    auto encoded = kesto_actions::enforce_operation_type(encode_operation(pair), operation_contract);
    // Comes after encoding, which still needs the invite, and runs whether or not the type check
    // succeeded. It wipes this local copy; the encoded payload carries the invite onward.
    wipe_text(pair.invite);
    return encoded;
}

// Turns a spec and its arguments into an invocation addressed by resource id and action name. If
// the JSON cannot be built, the spec's error is passed on unchanged and no invocation is made.
std::expected<kesto_actions::ControlInvocation, std::string>
build_control_invocation(const ActionSpec& spec, const std::string& resource_id, const kesto_actions::ActionArgs& args)
{
    auto json = spec.build_json(args);
    if (!json) return std::unexpected(json.error());
    return kesto_actions::ControlInvocation{resource_id, spec.name, std::move(*json)};
}

} // namespace ambro
