/*
 * Translates library actions into writes on the shared automerge document, and brings that
 * document back into the model's projection. Writing enters through apply_library_action, which
 * refuses unacceptable actions first and then visits LibraryWriter, whose overloads put values
 * into nested maps below the "ambro" key. Reading enters through hydrate_from_library_document,
 * which takes one map after another and assigns a part of the projection only when its content
 * differs, so the returned flag tells whether anything moved. A map that is absent leaves its part
 * of the projection as it was. Both directions must spell map names, keys and value texts alike.
 */
#include "stores/library_document.hpp"

#include "actions/action_contracts.hpp"
#include "library/subscription_entries.hpp"
#include "stores/document_maps.hpp"

#include <fmt/format.h>

#include <array>
#include <initializer_list>

namespace ambro {
namespace {

// Serves both directions: another text is refused when written and ignored when read. The
// comparison is exact, so "1080P" is not accepted.
constexpr std::array<std::string_view, 4> accepted_qualities{"1080p", "720p", "480p", "auto"};

using ApplyResult = std::expected<void, kesto_actions::ActionError>;

// Walks `path` from the "ambro" map, creating maps on the way, and puts `value` under `key`.
ApplyResult put_under(automerge::Transaction& transaction, std::initializer_list<std::string_view> path,
                      std::string_view key, automerge::ScalarValue value)
{
    // `map` holds the current map or the first error. For the path {"settings",
    // "sponsor_categories"} it goes from "ambro" to "settings" to "sponsor_categories", and the
    // value lands in the last one.
    auto map = ensure_child_map(transaction, automerge::ObjId::root(), library_root_key);
    for (std::string_view step : path) {
        // A failed step has no map to descend from, so this test must precede the dereference; the
        // error is returned after the loop.
        if (!map) break;
        map = ensure_child_map(transaction, *map, step);
    }
    if (!map) return std::unexpected(map.error());
    if (auto put = transaction.put(*map, key, std::move(value)); !put) return std::unexpected(write_error(put.error()));
    return {};
}

// Stores a reply as a map of "text" and "active", while ReplyToComment stores the bare text under
// the same comment_replies path. A reader of that path has to expect both shapes.
ApplyResult put_reply_map(automerge::Transaction& transaction, const action::SetCommentReply& reply)
{
    auto map = ensure_child_map(transaction, automerge::ObjId::root(), library_root_key);
    if (map) map = ensure_child_map(transaction, *map, "comment_replies");
    if (map) map = ensure_child_map(transaction, *map, reply.comment_id);
    if (!map) return std::unexpected(map.error());
    // Unlike ensure_child_map, this puts a new map at the key, replacing a bare text or an earlier
    // map there. Both fields therefore have to be written again below.
    auto reply_map = transaction.put_object(*map, reply.reply_id, automerge::ObjType::Map);
    if (!reply_map) return std::unexpected(write_error(reply_map.error()));
    map = *reply_map;
    if (auto put = transaction.put(*map, "text", reply.text); !put) return std::unexpected(write_error(put.error()));
    if (auto put = transaction.put(*map, "active", reply.active); !put)
        return std::unexpected(write_error(put.error()));
    return {};
}

// The comment's own id wins; the video id and index make the key only when that id is empty.
std::string comment_key_of(std::string_view video_id, std::uint64_t index, const std::string& comment_id)
{
    return comment_id.empty() ? comment_key(video_id, index) : comment_id;
}

// Visitor for one std::visit; it refers to the transaction and must not outlive it. Overloads for
// a named action win over the template at the end. A new action without its own overload lands in
// that template, which writes nothing and still reports success, so it needs either an overload or
// a bit in the refused mask.
struct LibraryWriter {
    automerge::Transaction& tx;

    ApplyResult operator()(const action::SetVideoLiked& a) const
    {
        // Unliking stores false and keeps the key, as leaving the queue and unsubscribing do.
        // Readers of these maps count only the value true.
        return put_under(tx, {"likes"}, a.video_id, a.liked);
    }
    ApplyResult operator()(const action::AddToQueue& a) const { return put_under(tx, {"queue"}, a.video_id, true); }
    ApplyResult operator()(const action::SetQueueMembership& a) const
    {
        return put_under(tx, {"queue"}, a.video_id, a.queued);
    }
    ApplyResult operator()(const action::SetSubscription& a) const
    {
        return put_under(tx, {"subscriptions"}, a.channel_id, a.subscribed);
    }
    ApplyResult operator()(const action::SetSetting& a) const
    {
        return put_under(tx, {"settings"}, document_key(a.setting), a.enabled);
    }
    ApplyResult operator()(const action::SetPreferredQuality& a) const
    {
        return put_under(tx, {"settings"}, "preferred_quality", a.quality);
    }
    ApplyResult operator()(const action::SetSponsorCategory& a) const
    {
        // The mode is stored as its document text, which hydrate_settings turns back with
        // sponsor_mode_from_document_text.
        return put_under(tx, {"settings", "sponsor_categories"}, api_key(a.category),
                         std::string(document_text(a.mode)));
    }
    ApplyResult operator()(const action::LikeComment& a) const
    {
        return put_under(tx, {"comment_likes"}, comment_key_of(a.video_id, a.index, a.comment_id), true);
    }
    ApplyResult operator()(const action::SetCommentLiked& a) const
    {
        return put_under(tx, {"comment_likes"}, a.comment_id, a.liked);
    }
    ApplyResult operator()(const action::ReplyToComment& a) const
    {
        std::string key = comment_key_of(a.video_id, a.index, a.comment_id);
        std::string reply = reply_id_for(key, a.text);
        return put_under(tx, {"comment_replies", key}, reply, a.text);
    }
    ApplyResult operator()(const action::SetCommentReply& a) const { return put_reply_map(tx, a); }
    // Refused before the visit.
    template <class Refused>
    ApplyResult operator()(const Refused&) const
    {
        return {};
    }
};

// The keys whose value is the boolean true, in the document's key order.
std::optional<std::vector<std::string>> true_keys(const automerge::Document& document, const automerge::ObjId& root,
                                                  std::string_view name)
{
    auto map = child_map(document, root, name);
    // No result differs from an empty list: the caller keeps the model's list on the first and
    // clears it on the second.
    if (!map) return std::nullopt;
    auto keys = document.keys(*map);
    if (!keys) return std::nullopt;
    std::vector<std::string> out;
    for (auto& key : *keys) {
        auto value = value_at(document, *map, key);
        // A value that is not a boolean gives an empty optional, which does not equal true. From
        // {"a": true, "b": false, "c": "yes"} only "a" is kept. The key is moved out last because
        // the lookup still needs it.
        if (value && bool_value(*value) == true) out.push_back(std::move(key));
    }
    return out;
}

// Vectors compare element by element, so the same ids in another order count as a change.
template <class T>
bool replace_if_changed(T& target, T value)
{
    if (target == value) return false;
    target = std::move(value);
    return true;
}

bool hydrate_likes(LibraryProjection& library, const FetchedData& fetched, const automerge::Document& document,
                   const automerge::ObjId& root)
{
    auto map = child_map(document, root, "likes");
    if (!map) return false;
    std::vector<std::string> likes;
    // Walks the fetched videos instead of the map's keys, so likes follow the fetched order. A
    // liked video not fetched yet stays in the document and is picked up by a later hydration that
    // finds it in `fetched`.
    for (const Video& video : fetched.videos) {
        auto value = value_at(document, *map, video.id);
        if (value && bool_value(*value) == true) likes.push_back(video.id);
    }
    return replace_if_changed(library.likes, std::move(likes));
}

bool hydrate_comment_likes(LibraryProjection& library, const automerge::Document& document,
                           const automerge::ObjId& root)
{
    auto map = child_map(document, root, "comment_likes");
    if (!map) return false;
    auto keys = document.keys(*map);
    if (!keys) return false;
    // Keeps false as well as true, so an explicit unlike can be told from a comment with no entry.
    std::map<std::string, bool, std::less<>> likes;
    for (auto& key : *keys) {
        auto value = value_at(document, *map, key);
        if (auto flag = value ? bool_value(*value) : std::nullopt) likes.emplace(std::move(key), *flag);
    }
    return replace_if_changed(library.comment_likes, std::move(likes));
}

bool hydrate_settings(LibrarySettings& settings, const automerge::Document& document, const automerge::ObjId& root)
{
    auto map = child_map(document, root, "settings");
    if (!map) return false;
    bool changed = false;
    for (SettingFlag flag : all_setting_flags) {
        auto value = value_at(document, *map, document_key(flag));
        auto enabled = value ? bool_value(*value) : std::nullopt;
        // A missing or non-boolean entry leaves the current setting alone. The right side of |= is
        // evaluated even when `changed` is already true; a short-circuiting || would skip the
        // remaining settings after the first change.
        if (enabled) changed |= replace_if_changed(flag_field(settings, flag), *enabled);
    }
    auto quality = value_at(document, *map, "preferred_quality");
    if (auto text = quality ? text_value(*quality) : std::nullopt; text && is_accepted_quality(*text))
        changed |= replace_if_changed(settings.preferred_quality, std::move(*text));
    auto categories = child_map(document, *map, "sponsor_categories");
    // Flags and quality may have changed above, so the result so far is returned, not false.
    if (!categories) return changed;
    for (SponsorCategory category : all_sponsor_categories) {
        auto value = value_at(document, *categories, api_key(category));
        auto text = value ? text_value(*value) : std::nullopt;
        auto mode = text ? sponsor_mode_from_document_text(*text) : std::nullopt;
        // A missing entry, one that is not text and an unknown mode all leave the category's
        // current mode in place.
        if (!mode) continue;
        auto stored = settings.sponsor_categories.find(api_key(category));
        // insert_or_assign would also run for an equal mode, and the caller would be told of a
        // change that did not happen.
        if (stored != settings.sponsor_categories.end() && stored->second == *mode) continue;
        settings.sponsor_categories.insert_or_assign(std::string(api_key(category)), *mode);
        changed = true;
    }
    return changed;
}

} // namespace

bool is_accepted_quality(std::string_view quality)
{
    for (std::string_view accepted : accepted_qualities)
        if (accepted == quality) return true;
    return false;
}

std::expected<void, kesto_actions::ActionError> apply_library_action(const AmbroAction& action,
                                                                     automerge::Transaction& transaction)
{
    // Bit n of the mask stands for the action alternative with index n: for index 3 the mask is
    // shifted by three and its lowest bit tested.
    if (((refused_action_mask >> action.index()) & 1u) != 0)
        return std::unexpected(
            kesto_actions::ActionError::refused("this Ambro action is not accepted by the shared document"));
    if (const auto* quality = std::get_if<action::SetPreferredQuality>(&action);
        quality && !is_accepted_quality(quality->quality))
        return std::unexpected(
            kesto_actions::ActionError::refused(fmt::format("unsupported preferred quality: {}", quality->quality)));
    // Applies to unsubscribing too. Hydration drops entries by the same test, so what is accepted
    // here is not filtered out there.
    if (const auto* subscription = std::get_if<action::SetSubscription>(&action);
        subscription && !is_subscription_key(subscription->channel_id))
        return std::unexpected(
            kesto_actions::ActionError::refused("a subscription needs a channel id, handle or link"));
    return std::visit(LibraryWriter{transaction}, action);
}

const DocumentWriter<AmbroAction>& library_document_writer()
{
    class Writer final : public DocumentWriter<AmbroAction> {
    public:
        ApplyResult apply(const AmbroAction& action, automerge::Transaction& transaction) const override
        {
            return apply_library_action(action, transaction);
        }
    };
    // Built on the first call, with initialization the language makes thread-safe. It has no state
    // of its own, so sharing one instance is enough.
    static const Writer writer;
    return writer;
}

void register_action_contracts(kesto_actions::ActionRegistry& registry)
{
    // Calls the overload that takes a writer, not this function again.
    register_action_contracts(registry, library_document_writer());
}

bool hydrate_from_library_document(LibraryProjection& library, const FetchedData& fetched,
                                   const automerge::Document& document)
{
    auto root = child_map(document, automerge::ObjId::root(), library_root_key);
    if (!root) return false;
    bool changed = hydrate_likes(library, fetched, document, *root);
    changed |= hydrate_comment_likes(library, document, *root);
    if (auto subscriptions = true_keys(document, *root, "subscriptions")) {
        // An entry that names no channel (an empty key an older build stored) is left out.
        std::erase_if(*subscriptions, [](const std::string& entry) { return !is_subscription_key(entry); });
        changed |= replace_if_changed(library.subscriptions, std::move(*subscriptions));
    }
    // The queue comes out in the document's key order, not in the order videos were added, since
    // the map stores only booleans.
    if (auto queue = true_keys(document, *root, "queue"))
        changed |= replace_if_changed(library.queue, std::move(*queue));
    changed |= hydrate_settings(library.settings, document, *root);
    return changed;
}

} // namespace ambro
