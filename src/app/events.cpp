/*
 * Turns window input into intents and carries them out. Shortcuts and the view queue intents in
 * pending_ while handle_event runs; near its end the queue is drained and each intent goes to
 * carry_out. Library changes leave there as encoded actions for the library host, and the model
 * takes them up only when the projector reads the document back. Other intents go to navigation,
 * playback, history, devices or the fetch side, which share the model's screen and status.
 * structure_dirty_ is the common signal that the page has to be built anew.
 */
#include "app/app.hpp"

#include "actions/action_contracts.hpp"
#include "library/app_id.hpp"
#include "library/model_backend.hpp"
#include "library/result_kind_filter.hpp"
#include "library/subscription_entries.hpp"
#include "screens/watch_player_state.hpp"
#include "search/palette_search.hpp"
#include "search/result_link.hpp"
#include "stores/library_document.hpp"

#include "base/unicode.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace ambro::app {
namespace {

// Key releases and input that is not a key both give false, so a shortcut tested here fires on the
// press alone.
bool pressed_named(const kesto_ui::InputEvent& event, kesto_ui::NamedKey key)
{
    const auto* input = std::get_if<kesto_ui::KeyInput>(&event);
    return input && input->pressed && input->key == key;
}

// Searches the widget tree depth first and stops at the first match. The focused widget itself
// must carry the id: focus on a child of a widget with that id does not count.
bool focused_with_id(const kesto_ui::widget::Widget& widget, std::string_view id)
{
    if (widget.has_focus() && widget.id() == std::optional(id)) return true;
    return std::ranges::any_of(widget.children(), [&](const auto& child) { return focused_with_id(*child, id); });
}

// What the palette lists first for its query, as its rows show it.
std::optional<std::string> first_palette_link(const AmbroModel& model, const std::string& query)
{
    // A query of spaces counts as empty, so Enter then opens nothing and the palette stays as it
    // is.
    if (base::unicode::trim(query).empty()) return std::nullopt;
    ModelBackend catalogue(model);
    // DeArrow titles are used only with both settings on, the general one and the one for titles.
    PaletteSearchContext context{catalogue, model.library.settings.dearrow && model.library.settings.dearrow_titles};
    auto results = palette_search(context, model.fetched, query);
    if (results.empty()) return std::nullopt;
    return results.front().link;
}

// Only an exact match with one of the player's resolution options passes, so other text never
// reaches the document as a preferred quality.
bool accepted_quality(std::string_view text)
{
    return std::ranges::find(screens::watch::resolution_options, text) != screens::watch::resolution_options.end();
}

} // namespace

// The order matters here: shortcuts come first, then the view, then Enter and Escape, which depend
// on what had focus or took the event. Intents wait in pending_ until all of that is done, so the
// view handles the event against the model as it was drawn, not one half changed by a shortcut.
void AmbroApp::handle_event(kesto_ui::widget::EventContext& event, layout::NodeId node)
{
    const auto& input = event.event;
    // The typed character is compared, not a named key, so both cases are accepted: with Shift or
    // Caps Lock the same key gives "K".
    if (const auto* key = std::get_if<kesto_ui::KeyInput>(&input); key && key->pressed && event.modifiers.ctrl &&
                                                                   key->character.size() == 1 &&
                                                                   (key->character == "k" || key->character == "K")) {
        // The choice rests on the palette's state before this event, so one press either opens or
        // closes it. The state itself changes only when the intent is carried out below.
        pending_->push_invocation(model().screen.palette_open ? ControlIntent(intent::ClosePalette{})
                                                              : ControlIntent(intent::OpenPalette{}));
        event.handled = true;
    }
    // With the palette open the back keys are left alone, so they do not change the page beneath
    // it.
    if (!model().screen.palette_open) {
        const auto* key = std::get_if<kesto_ui::KeyInput>(&input);
        bool back_key = pressed_named(input, kesto_ui::NamedKey::BrowserBack) ||
                        (key && key->pressed && key->key == kesto_ui::NamedKey::ArrowLeft && event.modifiers.alt);
        // The key is claimed only when there is a page to return to; otherwise it goes on to the
        // view unhandled.
        if (back_key && navigation_->back_stack().can_go_back()) {
            pending_->push_invocation(intent::GoBack{});
            event.handled = true;
        }
    }
    // back_swipe stands first in the condition so that it is given each input, also when there is
    // no page to go back to. Swapping the two tests would hide part of a gesture from it.
    if (navigation_->back_swipe(input, event.scale_factor) && navigation_->back_stack().can_go_back())
        pending_->push_invocation(intent::GoBack{});

    // Kept apart from event.handled, which the view can write too: the Enter rule below needs to
    // know of a claim made before the view ran.
    bool handled_before_view = event.handled;
    if (view_) view_->handle_event(event, node);

    // Enter belongs to whatever took it (a button, a palette row). In the palette's input it opens
    // the first result; otherwise it searches from the search box, or when nothing else answered
    // it, and never for a blank query.
    if (pressed_named(input, kesto_ui::NamedKey::Enter)) {
        // Both are needed: an open palette and focus in its input. With focus on a palette row,
        // Enter is the row's own.
        bool in_palette = model().screen.palette_open && view_ && focused_with_id(*view_, "palette_input");
        if (in_palette) {
            // Focus alone decides in this branch; event.handled is not asked. The query is
            // searched afresh, so the link opened belongs to the text as it reads now.
            if (auto link = first_palette_link(model(), palette_query_->read()))
                pending_->push_invocation(intent::OpenSearchResult{*link});
        } else if (((view_ && focused_with_id(*view_, "search_input")) || (!event.handled && !handled_before_view)) &&
                   !base::unicode::trim(search_text_->read()).empty()) {
            // The intent carries no text: carry_out reads search_text_ again when it runs the
            // search.
            pending_->push_invocation(intent::SubmitSearch{});
        }
    }

    // One press undoes one layer: the palette first, then the navigation drawn over a compact
    // window, then the page. An open palette over a page with history therefore takes two presses
    // to get back to the previous page.
    if (pressed_named(input, kesto_ui::NamedKey::Escape)) {
        if (model().screen.palette_open) {
            pending_->push_invocation(intent::ClosePalette{});
            event.handled = true;
        } else if (navigation_->is_compact() && navigation_->visible()) {
            navigation_->set_state(NavState::Hidden);
        } else if (navigation_->back_stack().can_go_back()) {
            pending_->push_invocation(intent::GoBack{});
            event.handled = true;
        }
    }

    // Holds what the shortcuts, the view and the two key rules queued, in one batch. Worker
    // answers are applied after it, so they meet the screen these intents leave behind.
    auto intents = pending_->take_invocations();
    for (const auto& next : intents) carry_out(next, event.dispatch);
    playback_->sync_watch_stream();
    playback_->enrich_on_switch();
    bool changed = apply_worker_results();
    if (!intents.empty() || changed) structure_dirty_ = true;
}

// Sends one action under this program's id and actor, then lets the projector bring the document's
// answer into the model. Without a dispatch context nothing is sent and no notice appears, so the
// model stays as it was.
void AmbroApp::dispatch_library_action(const AmbroAction& action, kesto_ui::widget::DispatchContext* dispatch)
{
    if (!dispatch) return;
    // The host logs failures; a change the document refuses is the user's to know of.
    auto dispatched = library_host_->dispatch_with_context(dispatch->library, action_label(app_id, own_actor, action),
                                                           encode_action(action));
    if (dispatched) {
        // The model shows the document's answer at once: what the user just did, and nothing else.
        if (projector_->read(dispatch->library)) structure_dirty_ = true;
        return;
    }
    // Failures of another kind end here without a notice.
    if (dispatched.error().kind != kesto_actions::ActionError::Kind::Refused) return;
    std::string text = fmt::format("Your change was not saved: {}.", dispatched.error().message);
    // It holds while the library is as it is: kept above every page, once.
    (void)navigation_->add_lasting_notice(text);
    // The lasting notice above needs the text as well, so the move into the passing one comes
    // last.
    navigation_->push_notice(std::move(text));
}

// Returns whether the intent is a library change, not whether anything was saved. carry_out stops
// on true, so a toggle that dispatches nothing, such as an unknown quality, still counts as dealt
// with.
bool AmbroApp::run_library_action(const ControlIntent& intent, kesto_ui::widget::DispatchContext* dispatch)
{
    if (const auto* toggle = std::get_if<intent::ToggleSubscription>(&intent)) {
        // Earlier versions could store one channel under several entries: unsubscribing removes each.
        std::vector<std::string> entries;
        // The entries are copied into strings of their own because each dispatch below can make
        // the projector reread the library, which would leave views into the old subscriptions
        // dangling.
        for (std::string_view entry : subscription_entries_for(model().library, model().fetched, toggle->channel_id))
            entries.emplace_back(entry);
        // A channel held under two entries gets two removals. Moving the strings out leaves the
        // vector's size alone, so the empty() test after the loop still tells whether the channel
        // was subscribed, and an unsubscribe is not followed by a subscribe.
        for (std::string& entry : entries)
            dispatch_library_action(action::SetSubscription{std::move(entry), false}, dispatch);
        // A creator-less video has no channel to subscribe to: nothing is made, nothing shown as made.
        if (entries.empty() && is_subscription_key(toggle->channel_id))
            dispatch_library_action(action::SetSubscription{toggle->channel_id, true}, dispatch);
    } else if (const auto* cycle = std::get_if<intent::CycleSponsorMode>(&intent)) {
        // The step the chip shows: from the stored mode, also while SponsorBlock is off.
        LibrarySettings stepped = model().library.settings;
        // The step is worked out on a copy of the settings; the model keeps its mode until the
        // document has accepted the new one.
        cycle_sponsor_mode(stepped, cycle->category);
        SponsorMode next = stored_sponsor_mode(stepped, cycle->category);
        dispatch_library_action(action::SetSponsorCategory{cycle->category, next}, dispatch);
    } else if (const auto* setting = std::get_if<intent::ToggleSetting>(&intent)) {
        // The new value is the opposite of what the model holds now: a flag that reads true is
        // sent as false.
        dispatch_library_action(action::SetSetting{setting->flag, !flag_value(model().library.settings, setting->flag)},
                                dispatch);
    } else if (const auto* quality = std::get_if<intent::SetQuality>(&intent)) {
        if (accepted_quality(quality->quality))
            dispatch_library_action(action::SetPreferredQuality{quality->quality}, dispatch);
    } else if (const auto* like = std::get_if<intent::ToggleLike>(&intent)) {
        dispatch_library_action(action::SetVideoLiked{like->video_id, !model().library.is_liked(like->video_id)},
                                dispatch);
    } else {
        return false;
    }
    return true;
}

// Shared by the intents that show a channel. Pushing the route comes before asking, because
// ask_for_channel notes the route on screen as already asked for; in the other order it would note
// the page being left, and note_route would visit the new one again.
void AmbroApp::open_channel(const std::string& channel_id)
{
    navigation_->push_route(route::Channel{channel_id});
    navigation_->collapse_if_compact();
    fetch_->ask_for_channel(channel_id);
}

// Keeps the same order as open_channel, for the same reason: the route has to be on screen when
// the request is noted.
void AmbroApp::open_playlist(const std::string& playlist_id)
{
    navigation_->push_route(route::Playlist{playlist_id});
    navigation_->collapse_if_compact();
    fetch_->ask_for_playlist(playlist_id);
}

// Asks again for what the current page shows. With only_failed set, a page is asked for only if
// its last load left a failure, so pages that loaded are not fetched twice; "Try again" passes
// false and asks regardless.
void AmbroApp::ask_again(bool only_failed)
{
    std::visit(
        [&](const auto& r) {
            using R = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<R, route::Watch>) {
                if (only_failed && !model().fetch_status.video_loads.failure(r.video_id)) return;
                fetch_->open_video_details(r.video_id);
                // A watch page has two separate parts, its details and its stream, and both are
                // asked for.
                playback_->ask_stream_again(r.video_id);
            } else if constexpr (std::is_same_v<R, route::Playlist>) {
                if (only_failed && !model().fetch_status.playlist_loads.failure(r.playlist_id)) return;
                fetch_->ask_for_playlist(r.playlist_id);
            } else if constexpr (std::is_same_v<R, route::Channel>) {
                if (only_failed && !model().fetch_status.channel_errors.contains(r.channel_id)) return;
                fetch_->ask_for_channel(r.channel_id);
            } else if constexpr (std::is_same_v<R, route::Home> || std::is_same_v<R, route::Trending>) {
                // An error counts only when no newer request is under way, since that one may
                // still bring the feed.
                if (only_failed && !(model().fetch_status.trending_error && !model().fetch_status.trending_loading))
                    return;
                fetch_->ask_for_trending();
            } else {
                // Pages without a request of their own leave here, before structure_dirty_ is set.
                return;
            }
            structure_dirty_ = true;
        },
        model().screen.route);
}

// The library gets the first look at an intent; what it does not take goes through the chain of
// types below. That chain has no final branch, so an intent type it does not name compiles and
// does nothing but rebuild the page.
void AmbroApp::carry_out(const ControlIntent& next, kesto_ui::widget::DispatchContext* dispatch)
{
    // Whatever an intent changes, the next frame builds the page anew.
    structure_dirty_ = true;
    // The library's changes go to the document only; the model shows what the document answers.
    if (run_library_action(next, dispatch)) return;
    std::visit(
        [&](const auto& i) {
            using T = std::decay_t<decltype(i)>;
            if constexpr (std::is_same_v<T, intent::Navigate>) {
                // A search page reached by navigation brings its own query. The stored query and
                // the text box both take it, so the box matches the page and answers are compared
                // with the right query.
                if (const auto* search = std::get_if<route::Search>(&i.route)) {
                    navigation_->set_search_query(search->query);
                    publish_text(search_text_, search->query);
                }
                navigation_->push_route(i.route);
                navigation_->collapse_if_compact();
            } else if constexpr (std::is_same_v<T, intent::OpenVideo>) {
                playback_->open_video(i.video_id);
                navigation_->collapse_if_compact();
            } else if constexpr (std::is_same_v<T, intent::ClearHistory>) {
                history_->clear(true);
            } else if constexpr (std::is_same_v<T, intent::OpenChannel>) {
                open_channel(i.channel_id);
            } else if constexpr (std::is_same_v<T, intent::OpenPlaylist>) {
                open_playlist(i.playlist_id);
            } else if constexpr (std::is_same_v<T, intent::ToggleResultKind>) {
                navigation_->toggle_result_kind(i.kind);
            } else if constexpr (std::is_same_v<T, intent::GoBack>) {
                if (navigation_->go_back()) navigation_->collapse_if_compact();
            } else if constexpr (std::is_same_v<T, intent::SeekFraction>) {
                playback_->seek_fraction(i.fraction);
            } else if constexpr (std::is_same_v<T, intent::TogglePlayback>) {
                playback_->play_pause();
            } else if constexpr (std::is_same_v<T, intent::SkipTo>) {
                playback_->skip_to(i.seconds);
            } else if constexpr (std::is_same_v<T, intent::TryAgain>) {
                ask_again(false);
            } else if constexpr (std::is_same_v<T, intent::SubmitSearch>) {
                std::string query = search_text_->read();
                // The query must be stored before asking: search answers and refusals are dropped
                // when their query differs from the one on screen.
                navigation_->set_search_query(query);
                fetch_->ask_for_search(query);
            } else if constexpr (std::is_same_v<T, intent::CopyShareLink>) {
                playback_->copy_share_link(i.video_id);
            } else if constexpr (std::is_same_v<T, intent::ToggleNavigation>) {
                navigation_->toggle();
            } else if constexpr (std::is_same_v<T, intent::OpenPalette>) {
                navigation_->set_palette_open(true);
            } else if constexpr (std::is_same_v<T, intent::ClosePalette>) {
                navigation_->set_palette_open(false);
            } else if constexpr (std::is_same_v<T, intent::OpenSearchResult>) {
                // A link that cannot be parsed opens nothing, but the palette still closes below.
                auto link = parse_result_link(i.link);
                if (const auto* watch = link ? std::get_if<result_link::Watch>(&*link) : nullptr) {
                    playback_->open_video(watch->video_id);
                } else if (const auto* channel = link ? std::get_if<result_link::Channel>(&*link) : nullptr) {
                    navigation_->push_route(route::Channel{channel->channel_id});
                    if (fetch_->live()) fetch_->send(api::fetch_request::Channel{channel->channel_id});
                }
                navigation_->set_palette_open(false);
                navigation_->collapse_if_compact();
            } else if constexpr (std::is_same_v<T, intent::PairDevice>) {
                // A device action that reports false did not start, and the user is told what may
                // be lacking. The next three branches work the same way.
                if (!device_action("pair", std::nullopt))
                    navigation_->push_notice("Paste a pairing invite first, or unlock the desktop secret broker");
            } else if constexpr (std::is_same_v<T, intent::SyncDevices>) {
                if (!device_action("sync", std::nullopt)) navigation_->push_notice("Device sync is unavailable");
            } else if constexpr (std::is_same_v<T, intent::ApproveDevice>) {
                if (!device_action("approve", i.peer_id)) navigation_->push_notice("Device approval is unavailable");
            } else if constexpr (std::is_same_v<T, intent::RevokeDevice>) {
                if (!device_action("revoke", i.peer_id)) navigation_->push_notice("Device revocation is unavailable");
            }
        },
        next);
}

} // namespace ambro::app
