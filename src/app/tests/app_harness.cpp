/*
 * Builds the application over channel ends, a temporary folder and a clock that the test holds,
 * and drives it without a window. The hooks from Harness::setup capture the harness: when the
 * application starts device sync or a fetch worker, the hook opens fresh channels, stores the far
 * ends in the harness and returns the near ones. Tests then drain requests and commands from those
 * ends and feed events in, so sending needs the matching hook to have run. Each frame starts with
 * Harness::sync and is drawn on a ShotSurface or by LoopWindow, which keeps its own tree and
 * painter.
 */
#include "app_harness.hpp"

#include <kesto_player/engine.hpp>
#include <kesto_ui/paint/theme.hpp>
#include <kesto_ui/window/wake.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <utility>

namespace ambro::app::testing {

ShotSurface::ShotSurface(std::uint32_t width, std::uint32_t height) : shot(width, height, kesto_ui::Theme::dark()) {}

bool drew_text(const ShotSurface& surface, std::string_view text)
{
    // The whole run must match: with "Title of ab" on screen, "Title of a" is not found.
    return std::ranges::any_of(surface.shot.scene().ops(), [&](const kesto_ui::SceneOp& op) {
        const auto* run = std::get_if<kesto_ui::TextOp>(&op);
        return run && run->text && *run->text == text;
    });
}

WakeCounter::WakeCounter()
{
    // The waker captures this object, which is why the class cannot be copied, and takes the lock
    // because a wake may come from a worker's thread.
    kesto_ui::wake::set_loop_waker([this] {
        std::lock_guard lock(mutex_);
        ++wakes_;
        woken_.notify_all();
    });
}

// Sets an empty waker, not the one before, so counters must not overlap: run_until makes its own.
WakeCounter::~WakeCounter() { kesto_ui::wake::set_loop_waker({}); }

int WakeCounter::count() const
{
    std::lock_guard lock(mutex_);
    return wakes_;
}

bool WakeCounter::wait_beyond(int seen, std::chrono::milliseconds bound)
{
    std::unique_lock lock(mutex_);
    // The predicate is tested before sleeping: with seen at 3 and a fourth wake already counted,
    // this returns true at once.
    return woken_.wait_for(lock, bound, [&] { return wakes_ > seen; });
}

bool run_until(const std::function<bool()>& step, const std::function<bool()>& done, std::chrono::milliseconds bound)
{
    WakeCounter wakes;
    // Fixed once, so the bound covers the whole run and not each wait.
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        // Counted before the step: a wake for an event the step missed ends the wait at once.
        int seen = wakes.count();
        bool more = step();
        // Tested before the time left, so a zero bound still runs one step, and a late step that
        // reaches the goal counts.
        if (done()) return true;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left <= std::chrono::milliseconds(0)) return false;
        // The result does not matter: after a timeout the loop takes one last step, tests done
        // again and then finds no time left.
        if (!more) (void)wakes.wait_beyond(seen, left);
    }
}

AppSetup Harness::setup()
{
    AppSetup setup;
    // Read when the hook is called, so a test may set the owner or the notice after setup.
    setup.owner = [this] { return owner ? *owner : OwnerIdentity{"user:test", owner_notice}; };
    setup.open_history = [this](std::string_view key) { return open_owner_history_in(dir.path(), key); };
    setup.make_engine = [] { return kesto_player::engine::MediaEngine::new_synthesized(); };
    setup.start_sync = [this] {
        auto commands = kesto_runtime::BoundedChannel<SyncCommand>::open(sync_command_capacity);
        auto events = kesto_runtime::UnboundedChannel<SyncEvent>::open();
        sync_commands.emplace(std::move(commands.receiver));
        sync_events.emplace(std::move(events.sender));
        DeviceSyncState state;
        state.commands.emplace(std::move(commands.sender));
        state.events.emplace(std::move(events.receiver));
        state.status = {SyncStatusKind::Ready, "Loading approved devices…", {}, std::nullopt};
        if (woken_events) return woken_device_sync(std::move(state));
        return state;
    };
    setup.spawn_fetch = [this](const AppSetup&) {
        ++fetch_spawns;
        auto request_channel = kesto_runtime::BoundedChannel<api::FetchRequest>::open(api::fetch_request_capacity);
        auto event_channel = kesto_runtime::BoundedChannel<api::FetchEvent>::open(api::fetch_event_capacity);
        // For a dead worker the receiver stays in the local channel and goes with it on return,
        // leaving the application a sender that nobody reads.
        if (worker_alive) requests.emplace(std::move(request_channel.receiver));
        events.emplace(std::move(event_channel.sender));
        auto received =
            woken_events ? woken_fetch_events(std::move(event_channel.receiver)) : std::move(event_channel.receiver);
        return api::FetchLink{std::move(request_channel.sender), std::move(received)};
    };
    setup.clock = [this] { return clock; };
    setup.library_cache_path = [this] { return std::optional(library_cache_path_in(dir / "cache")); };
    return setup;
}

void Harness::sync(AmbroApp& app)
{
    // The exchange empties next_notice, so one frame gets it, while save_problem is handed over
    // again in each frame until the test clears it.
    kesto_ui::widget::FrameContext context{frame++, &library_document(), std::exchange(next_notice, std::nullopt),
                                           save_problem, library_fresh};
    app.sync(context);
}

void Harness::draw_frame(AmbroApp& app, ShotSurface& surface)
{
    sync(app);
    bool dirty = app.take_structure_dirty();
    if (dirty || app.children().empty() || !surface.laid_out)
        ASSERT_TRUE(surface.shot.layout(app).has_value());
    else
        ASSERT_TRUE(surface.shot.relayout(app, false).has_value());
    // Reached only after a layout that worked, since a failed ASSERT returns from this function;
    // the next frame then lays out in full again.
    surface.laid_out = true;
    surface.shot.draw(app);
}

bool Harness::event(AmbroApp& app, const kesto_ui::InputEvent& input, kesto_ui::Modifiers modifiers, double scale)
{
    bool handled = false;
    std::optional<layout::NodeId> focus;
    // An empty tree and a default node id: events that depend on where widgets were placed need
    // the overload with a surface.
    layout::Tree tree;
    kesto_ui::widget::DispatchContext dispatch{library_document(), {"io.kst.ambro", "Kesto", "Input"}};
    kesto_ui::widget::EventContext context{input, modifiers, handled, focus, scale, tree, &dispatch};
    app.handle_event(context, layout::NodeId{});
    return handled;
}

bool Harness::event(AmbroApp& app, ShotSurface& surface, const kesto_ui::InputEvent& input)
{
    kesto_ui::widget::DispatchContext dispatch{document, {"io.kst.ambro", "Kesto", "Input"}};
    return surface.shot.deliver(app, input, {}, &dispatch);
}

void Harness::carry_out(AmbroApp& app, const ControlIntent& intent)
{
    kesto_ui::widget::DispatchContext dispatch{library_document(), {"io.kst.ambro", "Kesto", "Input"}};
    app.carry_out(intent, &dispatch);
}

std::vector<api::FetchRequest> Harness::take_requests()
{
    std::vector<api::FetchRequest> taken;
    // No receiver exists until the first spawn with a live worker. The loop below stops when the
    // channel is empty and so does not block.
    if (!requests) return taken;
    while (auto next = requests->try_recv()) taken.push_back(std::move(*next));
    return taken;
}

// Needs an earlier spawn, as events is empty until then. The channel is bounded and a refused send
// goes unreported, so let the application drain long series.
void Harness::send_event(api::FetchEvent event) { (void)events->try_send(std::move(event)); }

void Harness::pull(SyncSnapshot snapshot) { (void)sync_events->send(sync_event::Pulled{std::move(snapshot)}); }

std::vector<SyncCommand> Harness::take_sync_commands()
{
    std::vector<SyncCommand> taken;
    if (!sync_commands) return taken;
    while (auto next = sync_commands->try_recv()) taken.push_back(std::move(*next));
    return taken;
}

LoopWindow::LoopWindow(Harness& harness, AmbroApp& app, std::uint32_t width, std::uint32_t height)
    : harness_(harness), app_(app), width_(width), height_(height)
{
    EXPECT_TRUE(painter_.resize(width, height, 1.0));
}

void LoopWindow::lay_out()
{
    // Node ids belong to one tree, so the tree and the registry are emptied together before the
    // build fills both.
    tree_.clear();
    registry_.clear();
    node_ = app_.build_layout(tree_, {theme_, text_}, registry_);
    layout::Style frame;
    frame.width = layout::Dimension::points(float(width_));
    frame.height = layout::Dimension::points(float(height_));
    std::array<layout::NodeId, 1> children{node_};
    // The application's node sits in a root of the window's fixed size; solving starts at root_,
    // placing at node_.
    auto root = tree_.new_node(frame, children);
    ASSERT_TRUE(root.has_value());
    root_ = *root;
    solve();
}

void LoopWindow::solve()
{
    ASSERT_TRUE(tree_.compute(
        root_, {layout::AvailableSpace::definite(float(width_)), layout::AvailableSpace::definite(float(height_))}));
    app_.apply_layout(tree_, node_, 0, 0);
    // A solve can move widgets, so what the painter kept from the last frame no longer holds.
    painter_.invalidate();
}

kesto_ui::launch::PaintReport LoopWindow::frame(const std::vector<kesto_ui::InputEvent>& events)
{
    harness_.sync(app_);
    // Events meet the tree of the frame before, so lay_out must have run before the first frame
    // that carries any.
    for (const auto& input : events) {
        bool handled = false;
        std::optional<layout::NodeId> focus;
        kesto_ui::widget::EventContext context{input, {}, handled, focus, 1.0, tree_, nullptr};
        app_.handle_event(context, node_);
    }
    // lay_out ends in a solve of its own, hence the else.
    if (app_.take_structure_dirty())
        lay_out();
    else if (app_.is_layout_dirty())
        solve();
    auto painted = painter_.paint(app_, text_, theme_);
    // The error is read only when the check fails; a painted result holds none.
    EXPECT_TRUE(painted.has_value()) << painted.error();
    return painted ? *painted : kesto_ui::launch::PaintReport{};
}

kesto_ui::Image LoopWindow::whole()
{
    // A new painter has no earlier frame to reuse, so comparing its pixels with pixels() shows
    // what a partial repaint missed.
    kesto_ui::launch::FramePainter fresh;
    EXPECT_TRUE(fresh.resize(width_, height_, 1.0));
    EXPECT_TRUE(fresh.paint(app_, text_, theme_).has_value());
    return fresh.pixels();
}

void point_services_at(ServiceEndpoints& endpoints, const std::string& origin)
{
    // A new origin field must be added to this list, or it keeps the address it had.
    for (std::string* field :
         {&endpoints.web_origin, &endpoints.music_origin, &endpoints.mobile_origin, &endpoints.innertube_api_origin,
          &endpoints.image_origin, &endpoints.short_link_origin, &endpoints.sponsorblock_origin,
          &endpoints.dearrow_thumbnail_origin, &endpoints.return_dislike_origin})
        *field = origin;
    endpoints.invidious_instances = {origin};
}

Video sample_video(std::string id, std::string channel_id, std::uint32_t duration)
{
    Video video;
    video.id = std::move(id);
    // Reads video.id because id was moved from: "a" gives "Title of a".
    video.title = "Title of " + video.id;
    video.channel_id = std::move(channel_id);
    video.channel_name = "Channel " + video.channel_id;
    video.duration = duration;
    return video;
}

} // namespace ambro::app::testing
