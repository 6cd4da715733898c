/*
 * Runs one frame of the app's root widget. `sync` brings the model up to date from the library
 * document, the history, the fetch link and the player, and sets `structure_dirty_` where a change
 * needs new widgets. `take_structure_dirty` merges that flag with those of the other parts and
 * applies the worker's results on the way. `build_layout` then makes a new widget tree from the
 * model and keeps it in `view_`, to which layout, drawing, input and redraw questions are passed
 * on. Until the first build `view_` is empty, so each of those methods has an answer for that
 * case.
 */
#include "app/app.hpp"
#include "app/app_logger.hpp"

#include "actions/action_contracts.hpp"
#include "actions/action_resources.hpp"
#include "app/device_import.hpp"
#include "library/app_id.hpp"
#include "screens/screens.hpp"
#include "screens/watch_player_state.hpp"
#include "search/library_search_index.hpp"
#include "search/palette_search.hpp"
#include "stores/document_maps.hpp"
#include "stores/library_document.hpp"

#include <automerge/document.hpp>
#include <kesto_runtime/log.hpp>
#include <kesto_ui/paint/scene.hpp>
#include <kesto_ui/paint/theme.hpp>
#include <kesto_ui/video/video_player.hpp>
#include <kesto_ui/widgets/layout_functions.hpp>
#include <kesto_ui/widgets/nav_split.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace ambro::app {

using kesto_ui::widget::flex::Flex;
using kesto_ui::widget::flex::Length;
using kesto_ui::widget::scrollable::Scrollable;

// The order matters: the library is read first so that later steps see this frame's model, and the
// pictures are dropped only after the view has had its chance to ask for them.
void AmbroApp::sync(kesto_ui::widget::FrameContext& frame)
{
    automerge::Document* document = frame.library;
    if (document && projector_->read(*document)) structure_dirty_ = true;
    // Told on every frame, also without a document, and after the read: results that bring videos
    // later than this point wait for the next read to show their likes.
    fetch_->library_read(document != nullptr);
    // The first frame is on screen once the second begins.
    if (frame.frame > 0) start_services();
    // Comes after `start_services`, so the history gets the flag as that call left it in this same
    // frame.
    history_->sync(document, frame.library_fresh, services_started_);
    // A visit to a page whose last ask failed asks again: the service may answer by now.
    fetch_->note_route([this] { ask_again(true); });
    drop_left_page_notices();
    playback_->sync_watch_stream();
    playback_->enrich_on_switch();
    // The field is read only while the palette is open, and compared with the model's query first:
    // an unchanged text must not cost a rebuild on each frame.
    if (model().screen.palette_open) {
        std::string text = palette_query_->read();
        if (text != model().screen.palette_query) {
            navigation_->set_palette_query(std::move(text));
            structure_dirty_ = true;
        }
    }
    // The drop belongs inside this check: with no view nothing was asked for in this frame, and
    // every waiting picture would count as unwanted.
    if (view_) {
        view_->sync(frame);
        // The pictures still wanted were asked for just now; the rest scrolled away or left with
        // their page before their turn.
        if (images_) images_->drop_unasked();
    }
    if (playback_->sync_controls(document)) structure_dirty_ = true;
    // The two answers are separate: `changed` asks for new widgets, `report` only tells the
    // observer, so a tick of playback can be reported without a rebuild.
    auto playback = playback_->sync_state();
    if (playback.changed) structure_dirty_ = true;
    // Ticks lay nothing out, so observers of what the window shows hear of playback here.
    if (playback.report) setup_->after_layout(*this);
    take_frame_notices(frame);
    fetch_->tend_library();
}

// Reached through `take_structure_dirty`, not `sync`. The player is handed over as the listener,
// so stream answers go straight to it while the other results go into the model.
bool AmbroApp::apply_worker_results()
{
    bool changed = fetch_->apply_results(*playback_);
    // A loop over an ended stream runs no further frame: results that bring the next video move on here.
    if (changed && playback_->autoplay_at_stream_end()) playback_->sync_watch_stream();
    return changed;
}

bool AmbroApp::take_structure_dirty()
{
    // Each take clears its flag and stands left of `||`, so it runs even when `dirty` is already
    // true. Written the other way round, a dirty structure would skip the history's take, and its
    // leftover flag would cause a second rebuild for nothing.
    bool dirty = std::exchange(structure_dirty_, false);
    dirty = history_->take_changed() || dirty;
    dirty = fetch_->take_changed() || dirty;
    dirty = apply_worker_results() || dirty;
    if (view_) dirty = view_->take_structure_dirty() || dirty;
    return dirty;
}

layout::NodeId AmbroApp::build_layout(layout::Tree& tree, const kesto_ui::widget::LayoutContext& context,
                                      kesto_ui::widget::NodeRegistry& registry)
{
    // Must come before the text scale and widths are read from `navigation_` below. The viewport
    // is still the one known before this layout; `apply_layout` hands over the new rectangle, and
    // asks for another build if that matters.
    navigation_->begin_layout(context.theme.text_scale);
    playback_->current_video_bindings();
    const kesto_ui::Rect& bounds = navigation_->viewport();
    const float text_scale = navigation_->text_scale();
    const screens::Images& images = images_;
    // A viewport without height, such as y0 = y1 = 0, gives 1.0, so the watch page never gets a
    // zero or negative height.
    double height = std::max(1.0, bounds.y1 - bounds.y0);
    // The last branch takes any route not named above it, so a new route type compiles without a
    // branch of its own and shows the settings page.
    Scrollable screen = std::visit(
        [&](const auto& r) -> Scrollable {
            using T = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<T, route::Home>)
                return screens::home_screen(screens::card_sources(model()), model().fetch_status, context, pending_,
                                            images);
            else if constexpr (std::is_same_v<T, route::Trending>)
                return screens::trending_screen(screens::card_sources(model()), model().fetch_status, context, pending_,
                                                images);
            else if constexpr (std::is_same_v<T, route::Subscriptions>)
                return screens::subscriptions_screen(screens::card_sources(model()), model().fetch_status, context,
                                                     pending_, images);
            else if constexpr (std::is_same_v<T, route::Queue>)
                return screens::queue_screen(screens::card_sources(model()), model().fetch_status, context, pending_,
                                             images, navigation_->content_width());
            else if constexpr (std::is_same_v<T, route::Watch>)
                return screens::watch_screen(model(), context, pending_, images, r.video_id, playback_->player(),
                                             navigation_->content_width(), height);
            else if constexpr (std::is_same_v<T, route::Channel>)
                return screens::channel_screen(screens::card_sources(model()), model().fetch_status, context, pending_,
                                               images, r.channel_id);
            else if constexpr (std::is_same_v<T, route::Playlist>)
                return screens::playlist_screen(screens::card_sources(model()), model().fetch_status, context, pending_,
                                                images, r.playlist_id);
            else if constexpr (std::is_same_v<T, route::Search>)
                return screens::search_screen(model(), context, pending_, images, r.query);
            else if constexpr (std::is_same_v<T, route::History>)
                return screens::history_screen(screens::card_sources(model()), model().fetch_status, context, pending_,
                                               images);
            else
                return screens::settings_screen(model().library, context, pending_, history_->devices().status,
                                                history_->devices().invite);
        },
        model().screen.route);
    // The scroller is new at each build and would start at the top; the offset is kept by
    // `navigation_` under the route's key, so each key has its own position.
    screen = std::move(screen).with_persisted_offset(navigation_->scroll_offset(scroll_key(model().screen.route)));
    screen.scrollbar_width = 14.0f;

    Flex content = Flex::column();
    content.width = Length::fill();
    content.height = Length::fill();
    content.grow = 1.0f;
    content.clip = true;
    // Placed beside the scroller rather than in it, so the notices stay in view while the page
    // scrolls.
    if (auto notices = screens::lasting_notices_bar(model().screen, model().history, context))
        content = std::move(content).with_child(std::move(*notices));
    content = std::move(content).with_child(std::move(screen));

    auto rail = screens::nav_rail(model().screen, context, navigation_->rail_width());
    kesto_ui::widget::nav_split::NavSplit split(std::make_unique<Flex>(std::move(rail)),
                                                std::make_unique<Flex>(std::move(content)));
    // Large text needs more room before both panes fit: a width of 1200 is over the limit at text
    // scale 1.0 (760) but under it at 1.5 (1760).
    split.compact_threshold = text_scale >= 1.5f ? 1760.0f : 760.0f;
    split.rail_width = static_cast<float>(navigation_->rail_width());
    // `narrow_` shows the rail whatever `navigation_` says. The fraction follows as 0 or 1, with
    // no steps between.
    split.rail_shown = narrow_ || navigation_->visible();
    split.open_fraction = split.rail_shown ? 1.0f : 0.0f;

    // Both conditions must hold: 480 wide at scale 1.5 gets the compact bar, 480 at 1.25 or 481 at
    // 2.0 does not.
    bool compact_bar = (bounds.x1 - bounds.x0) <= 480.0 && text_scale >= 1.5f;
    Flex outer = Flex::column();
    outer.width = Length::fill();
    outer.height = Length::fill();
    outer = std::move(outer)
                .with_child(screens::top_bar(model().fetch_status, context, pending_,
                                             navigation_->back_stack().can_go_back(), search_text_, compact_bar))
                .with_child(std::move(split));
    if (auto palette = screens::command_palette(model(), context, pending_, palette_query_)) {
        palette->overlay = true;
        outer = std::move(outer).with_child(std::move(*palette));
    }
    // This destroys the previous tree, so no reference to one of its widgets may be kept across a
    // build. What must survive lives outside it: scroll offsets in `navigation_`, the typed texts
    // in `search_text_` and `palette_query_`, and the player in `playback_`.
    view_ = std::make_unique<Flex>(std::move(outer));
    return view_->build_layout(tree, context, registry);
}

void AmbroApp::apply_layout(const layout::Tree& tree, layout::NodeId node, double origin_x, double origin_y)
{
    kesto_ui::Rect placed = kesto_ui::widget::node_rect(tree, node, origin_x, origin_y);
    if (view_) view_->apply_layout(tree, node, origin_x, origin_y);
    // Done before the width check, so even a placement without width can ask for a rebuild;
    // observers hear only of placements that have one.
    if (navigation_->placed(placed)) structure_dirty_ = true;
    if (placed.x1 - placed.x0 <= 0.0) return;
    if (setup_->after_layout) setup_->after_layout(*this);
}

void AmbroApp::draw(kesto_ui::Scene& scene, const kesto_ui::Affine& transform,
                    kesto_ui::text_render::TextRenderer& text, const kesto_ui::Theme& theme,
                    kesto_ui::widget::DrawContext& context)
{
    // The background goes first, under the view, and is painted even when there is no view yet.
    scene.fill(kesto_ui::RoundedRect{bounds(), 0}, theme.background, transform);
    if (view_) view_->draw(scene, transform, text, theme, context);
}

// Paints the same background as `draw`; a change to one belongs in the other too.
void AmbroApp::draw_with_presence(kesto_ui::Scene& scene, const kesto_ui::Affine& transform,
                                  kesto_ui::text_render::TextRenderer& text, const kesto_ui::Theme& theme,
                                  kesto_ui::widget::DrawContext& context,
                                  const kesto_ui::widget::PresenceContext& presence)
{
    scene.fill(kesto_ui::RoundedRect{bounds(), 0}, theme.background, transform);
    if (view_) view_->draw_with_presence(scene, transform, text, theme, context, presence);
}

// The span points at the member itself, not at a copy: after a build it shows the new tree.
std::span<const kesto_ui::widget::WidgetBox> AmbroApp::children() const
{
    if (!view_) return {};
    return {&view_, 1};
}

std::span<kesto_ui::widget::WidgetBox> AmbroApp::children_mut()
{
    if (!view_) return {};
    return {&view_, 1};
}

std::optional<kesto_ui::a11y::AccessNode> AmbroApp::accessibility() const
{
    kesto_ui::a11y::AccessNode node;
    node.role = kesto_ui::a11y::Role::Window;
    node.name = fmt::format("Ambro — {}", route_title(model().fetched, model().screen.route));
    node.bounds = bounds();
    node.description = model().fetch_status.status.live ? "Privacy-respecting video client; live catalogue"
                                                        : "Privacy-respecting video client; offline";
    node.busy = model().fetch_status.trending_loading || model().fetch_status.search_loading;
    // Only one notice is told, by rank: a passing notice hides a save problem, and a save problem
    // hides the lasting notices.
    if (!model().screen.notices.empty())
        node.status = model().screen.notices.front();
    else if (model().screen.save_problem)
        node.status = *model().screen.save_problem;
    else if (!model().screen.lasting_notices.empty())
        node.status = model().screen.lasting_notices.front();
    return node;
}

// Hands out one invocation per call: the app's own queue first, then the player, then the view. A
// later source waits until the earlier ones are empty, and `nullopt` means none had anything.
std::optional<kesto_ui::widget::ControlInvocation> AmbroApp::take_control_invocation()
{
    if (!control_invocations_.empty()) {
        auto next = std::move(control_invocations_.front());
        control_invocations_.pop_front();
        return next;
    }
    if (auto next = playback_->take_control_invocation()) return next;
    if (view_) return view_->take_control_invocation();
    return std::nullopt;
}

std::vector<kesto_ui::widget::ControlBindingMetadata> AmbroApp::control_action_bindings() const
{
    std::vector<kesto_ui::widget::ControlBindingMetadata> bindings;
    playback_->add_control_bindings(bindings);
    if (view_)
        for (auto& binding : view_->control_action_bindings()) bindings.push_back(std::move(binding));
    return bindings;
}

void AmbroApp::refresh_control_action_availability(const kesto_ui::widget::AvailableActions& available)
{
    playback_->refresh_availability(available);
    if (view_) view_->refresh_control_action_availability(available);
}

std::vector<std::string> AmbroApp::operation_contracts() const { return {std::string(operation_contract)}; }

std::vector<kesto_actions::Resource> AmbroApp::action_resources() const
{
    return collect_action_resources(model(), history_->devices().status);
}

// The index is built anew at each call from the library, the fetched data and the history as they
// stand then, so a provider obtained earlier is not brought up to date.
std::vector<kesto_ui::widget::SearchProviderHandle> AmbroApp::search_providers() const
{
    auto catalog = std::make_shared<const kesto_actions::search::SearchCatalog>(
        index_search_entries(model().library, model().fetched, model().history));
    return {std::make_shared<PaletteSearchProvider>(std::move(catalog))};
}

// The worker's results and the image store's arrivals wake the loop themselves; a sync is owed only
// for events one drain left behind.
bool AmbroApp::needs_idle_sync() const { return fetch_->needs_idle_sync(); }

// An awaited stream keeps frames coming even when the view itself has nothing moving.
bool AmbroApp::needs_animation_frame() const
{
    if (playback_->awaiting_stream()) return true;
    return view_ ? view_->needs_animation_frame() : false;
}

// Only looks at the dirty state; taking it is left to `take_structure_dirty`. A missing view
// counts as needing a redraw, which leads to the first build.
bool AmbroApp::needs_redraw() const
{
    if (structure_dirty() || !view_) return true;
    return view_->needs_redraw();
}

void AmbroApp::mark_drawn()
{
    if (view_) view_->mark_drawn();
}

bool AmbroApp::is_layout_dirty() const { return !view_ || view_->is_layout_dirty(); }

// Gives a value only when the player's window mode has changed, true standing for fullscreen;
// otherwise `nullopt` leaves the window as it is.
std::optional<bool> AmbroApp::requested_window_state() const
{
    return playback_->player()->window_mode_changed() ? std::optional(playback_->player()->window_mode())
                                                      : std::nullopt;
}

kesto_ui::widget::ContentSize AmbroApp::content_size() const
{
    auto size = playback_->player()->content_size();
    // Cleared on the local copy, so the player's own size keeps its flag.
    size.flag = false;
    return size;
}

void AmbroApp::set_window_state(bool fullscreen)
{
    // When the player itself asked for fullscreen its mode is already true, so the window's answer
    // of true ends here without another redraw.
    if (fullscreen == playback_->player()->window_mode()) return;
    playback_->player()->set_window_state(fullscreen);
    playback_->player()->set_redraw();
}

} // namespace ambro::app
