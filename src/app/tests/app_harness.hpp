#pragma once

// An application over fakes: an in-memory or temporary history, the synthesized engine, fetch and
// device-sync channels whose other ends the test holds, a fixed clock and a real library document.

#include "app/app.hpp"

#include <automerge/document.hpp>
#include <kesto_runtime/channel.hpp>
#include <kesto_ui/paint/theme.hpp>
#include <kesto_ui/text/text_render.hpp>
#include <kesto_ui/widgets/contexts.hpp>
#include <kesto_ui/widgets/frame_painter.hpp>
#include <kesto_ui/widgets/node_registry.hpp>
#include <kesto_ui/window/shot_frame.hpp>

#include <test_support/temp_dir.hpp>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace ambro::app::testing {

// A window-sized surface for whole frames without a window.
struct ShotSurface {
    ShotSurface(std::uint32_t width, std::uint32_t height);
    kesto_ui::launch::ShotFrame shot;
    bool laid_out = false;
};

// Whether the last drawn frame holds a text run equal to `text`.
bool drew_text(const ShotSurface& surface, std::string_view text);

// Stands in for the launcher's waker while it lives and counts the wakes.
class WakeCounter {
public:
    WakeCounter();
    ~WakeCounter();
    WakeCounter(const WakeCounter&) = delete;
    WakeCounter& operator=(const WakeCounter&) = delete;

    int count() const;
    // Waits until more than `seen` wakes came, or the bound passed; whether they came.
    bool wait_beyond(int seen, std::chrono::milliseconds bound = std::chrono::seconds(60));

private:
    mutable std::mutex mutex_;
    std::condition_variable woken_;
    int wakes_ = 0;
};

// Runs `step` until `done` holds or `bound` passes, as the window's loop runs: again at once while
// `step` says work is left, else once the loop is woken (a worker's event came). Whether `done` held.
bool run_until(const std::function<bool()>& step, const std::function<bool()>& done,
               std::chrono::milliseconds bound = std::chrono::seconds(60));

class Harness {
public:
    Harness() = default;
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    // The hooks read this harness: it must outlive the application.
    AppSetup setup();
    AmbroApp app() { return build_app_state(setup()); }
    // Running: its services started as by the launcher's second frame.
    AmbroApp live_app()
    {
        AmbroApp live = with_live_services(app());
        live.start_services();
        return live;
    }

    void sync(AmbroApp& app);
    // One launcher frame: sync, rebuild when asked (or on a new surface), lay out, draw.
    void draw_frame(AmbroApp& app, ShotSurface& surface);
    // Delivers one event with the document as the dispatch target.
    bool event(AmbroApp& app, const kesto_ui::InputEvent& input, kesto_ui::Modifiers modifiers = {},
               double scale = 1.0);
    // Delivers one event through the tree `surface` last laid out, as the window does.
    bool event(AmbroApp& app, ShotSurface& surface, const kesto_ui::InputEvent& input);
    void carry_out(AmbroApp& app, const ControlIntent& intent);

    std::vector<api::FetchRequest> take_requests();
    void send_event(api::FetchEvent event);
    void pull(SyncSnapshot snapshot);
    std::vector<SyncCommand> take_sync_commands();

    test_support::TempDir dir;
    automerge::Document document;
    // The library document frames and events go to, in place of `document`: a launcher's record.
    automerge::Document* library = nullptr;
    automerge::Document& library_document() { return library ? *library : document; }
    std::uint64_t clock = 1'700'000'000'000;
    int fetch_spawns = 0;
    // Absent: every fetch spawn answers a link whose worker is gone.
    bool worker_alive = true;
    // The fetch and device-sync events sent here reach the application through the relays that
    // wake the loop, as the real workers' do.
    bool woken_events = false;
    std::optional<kesto_runtime::Receiver<api::FetchRequest>> requests;
    std::optional<kesto_runtime::Sender<api::FetchEvent>> events;
    std::optional<kesto_runtime::Sender<SyncEvent>> sync_events;
    std::optional<kesto_runtime::Receiver<SyncCommand>> sync_commands;
    std::optional<kesto_runtime::Receiver<SyncCommand>> preview_commands;
    std::uint64_t frame = 0;
    // What the launcher hands the next frame (once) and every frame, and the owner key's notice.
    std::optional<std::string> next_notice;
    std::optional<std::string> save_problem;
    // Whether the launcher says the library started afresh (no file, or one kept aside).
    bool library_fresh = false;
    std::optional<std::string> owner_notice;
    // In place of the fixed test owner and `owner_notice`.
    std::optional<OwnerIdentity> owner;
};

// The launcher's loop without a window: one layout tree, one painter, a fixed size.
class LoopWindow {
public:
    LoopWindow(Harness& harness, AmbroApp& app, std::uint32_t width, std::uint32_t height);

    // A new tree, solved and placed.
    void lay_out();
    void solve();
    // A launcher frame: sync, the events, a new tree or a solve when asked, then a paint.
    kesto_ui::launch::PaintReport frame(const std::vector<kesto_ui::InputEvent>& events = {});
    // The same frame painted whole by a painter of its own.
    kesto_ui::Image whole();

    const kesto_ui::Image& pixels() const { return painter_.pixels(); }
    const kesto_ui::widget::NodeRegistry& registry() const { return registry_; }

private:
    Harness& harness_;
    AmbroApp& app_;
    std::uint32_t width_;
    std::uint32_t height_;
    kesto_ui::Theme theme_ = kesto_ui::Theme::dark();
    kesto_ui::text_render::TextRenderer text_{1.0};
    layout::Tree tree_;
    kesto_ui::widget::NodeRegistry registry_;
    layout::NodeId node_{};
    layout::NodeId root_{};
    kesto_ui::launch::FramePainter painter_;
};

// Every service origin, Invidious included, at `origin`.
void point_services_at(ServiceEndpoints& endpoints, const std::string& origin);

Video sample_video(std::string id, std::string channel_id = "chan", std::uint32_t duration = 600);

} // namespace ambro::app::testing
