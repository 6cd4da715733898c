#include "loop.hpp"

#include "event_batch.hpp"
#include "sdl_input.hpp"

#include "kesto_ui/window/wake.hpp"

#include "kesto_actions/find_action.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace kesto_ui::launch {
namespace {

std::mutex stats_mutex;
LoopStats stats;

// Wakes posted while one is still queued are folded into it.
std::atomic<bool> wake_queued{false};
std::uint32_t wake_event = 0;

} // namespace

const kesto_runtime::log::Logger& logger()
{
    static const kesto_runtime::log::Logger instance("kesto_ui::launch");
    return instance;
}

LoopStats loop_stats()
{
    std::lock_guard lock(stats_mutex);
    return stats;
}

void Loop::count(std::uint64_t LoopStats::*field)
{
    std::lock_guard lock(stats_mutex);
    ++(stats.*field);
}

void install_loop_waker()
{
    wake_event = SDL_RegisterEvents(1);
    wake::set_loop_waker([] {
        if (wake_queued.exchange(true)) return;
        SDL_Event event{};
        event.type = wake_event;
        SDL_PushEvent(&event);
    });
}

Loop::Loop(const LaunchSpec& spec, widget::WidgetBox root, persist::LibraryRecord record,
           kesto_actions::ActionHost host, SDL_Window* window)
    : spec_(spec), root_(std::move(root)), record_(std::move(record)), host_(std::move(host)), window_(window),
      presenter_(window), theme_(Theme::dark())
{
    notice_ = record_.take_notice();
    start_shell_search();
}

Loop::~Loop()
{
    for (auto* cursor : cursors_) {
        if (cursor) SDL_FreeCursor(cursor);
    }
}

std::expected<void, LaunchError> Loop::run()
{
    if (auto sized = resize(); !sized) return sized;
    std::vector<InputEvent> events;
    while (!finished_) {
        events.clear();
        event_modifiers_.clear();
        wait(events);
        frame(events);
        if (quit_) settle_quit();
    }
    if (unsaved_at_exit_)
        return std::unexpected(LaunchError{LaunchError::Kind::Unsaved,
                                           fmt::format("quit without saving: {}", *unsaved_at_exit_), nullptr});
    return {};
}

// Quitting saves everything first. What cannot be saved keeps the window open, saying so and
// trying again every interval, and the quit completes once it is saved; a second request ends
// the loop without it.
void Loop::settle_quit()
{
    auto now = Clock::now();
    if (!quit_insisted_ && quit_retry_at_ && now < *quit_retry_at_) return;
    // A library of a newer version took none of the changes made here: the quit says so once and
    // waits, and the next one ends the program as one that did not save.
    if (std::size_t refused = record_.read_only() ? record_.document().refused_writes() : 0; refused > 0) {
        std::string lost = fmt::format("{} not saved: this library was saved by a newer version and is read-only here.",
                                       refused == 1 ? std::string("One change you made was")
                                                    : fmt::format("{} changes you made were", refused));
        if (!std::exchange(refusals_said_, true)) {
            quit_ = false;
            quit_notice_ = lost + " Close Ambro again to quit.";
            frame_again_ = true;
            return;
        }
        unsaved_at_exit_ = std::move(lost);
    }
    std::string problem;
    if (auto flushed = record_.flush(); !flushed)
        problem = fmt::format("Your library could not be saved ({}).", flushed.error().message());
    if (auto own = root_->save_for_quit()) problem += (problem.empty() ? "" : " ") + *own;
    if (problem.empty()) {
        finished_ = true;
        return;
    }
    namespace log = kesto_runtime::log;
    if (quit_insisted_) {
        logger().error("quit without saving the changes", {log::field("problem", problem)});
        unsaved_at_exit_ = std::move(problem);
        finished_ = true;
        return;
    }
    if (!quit_retry_at_) logger().warn("quit waits until the changes are saved", {log::field("problem", problem)});
    quit_notice_ = fmt::format("{} Ambro stays open so that your changes are not lost, and closes once they are "
                               "saved: free some disk space. Close it again to quit without them.",
                               problem);
    quit_retry_at_ = now + persist::save_interval;
    // The notice shows at once.
    frame_again_ = true;
}

// A second ask while a failed save waits for its retry ends the program without it.
void Loop::ask_to_quit()
{
    quit_insisted_ = quit_ && quit_retry_at_.has_value();
    quit_ = true;
}

std::expected<void, LaunchError> Loop::resize()
{
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    auto device = presenter_.resize();
    if (!device) return std::unexpected(LaunchError{LaunchError::Kind::Window, device.error(), nullptr});
    auto [pw, ph] = *device;
    logical_ = {double(std::max(w, 1)), double(std::max(h, 1))};
    scale_ = w > 0 ? double(pw) / double(w) : 1.0;
    // Painting straight into the window's buffer spares a second frame-sized buffer, its first
    // touch of fresh pages and the copy on every present.
    auto direct = presenter_.direct_pixels();
    direct_ = direct.has_value();
    if (direct) {
        painter_.paint_into(*direct, scale_);
        painter_.leave_moves_to_display(presenter_.moves_on_display());
    } else {
        auto sized = painter_.resize(std::uint32_t(std::max(pw, 1)), std::uint32_t(std::max(ph, 1)), scale_);
        if (!sized) return std::unexpected(LaunchError{LaunchError::Kind::Window, sized.error(), nullptr});
    }
    needs_solve_ = true;
    return {};
}

// Sleeps until an event, a wake from a worker, or the earliest deadline; never spins.
void Loop::wait(std::vector<InputEvent>& events)
{
    std::optional<Clock::time_point> deadline;
    auto earliest = [&](std::optional<Clock::time_point> t) {
        if (t && (!deadline || *t < *deadline)) deadline = t;
    };
    auto now = Clock::now();
    // A document changed by this frame's input is read back by the next frame's sync at once.
    if (std::exchange(frame_again_, false)) earliest(now);
    if (root_->needs_animation_frame()) earliest(now + std::chrono::milliseconds(16));
    if (root_->needs_idle_sync()) earliest(now + std::chrono::milliseconds(250));
    earliest(root_->next_wake_deadline());
    earliest(record_.save_deadline());
    earliest(quit_retry_at_);

    SDL_Event event;
    int got = warm_until_input(deadline, event);
    if (!got && !deadline) {
        got = SDL_WaitEvent(&event);
    } else if (!got) {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
        got = ms <= 0 ? SDL_PollEvent(&event) : SDL_WaitEventTimeout(&event, int(std::min<long long>(ms, 1 << 30)));
    }
    if (!got) return;
    // A batch at a time: a flood of input is drawn as it goes, and a quit behind it is not kept waiting.
    auto batch = take_event_batch(event);
    for (const SDL_Event& e : batch.events) translate(e, events);
    if (batch.quit_behind) ask_to_quit();
}

// Fonts and glyphs the page may show next are readied while no input waits, a style at a time, then
// the pictures the next scroll steps bring in, one at a time, so that a step does not pay for them;
// never before the first frame is on screen. Answers whether an event came meanwhile (then in `event`).
int Loop::warm_until_input(std::optional<Clock::time_point> deadline, SDL_Event& event)
{
    while (shown_ && (text_.warm_pending() || ahead_pending_) && (!deadline || Clock::now() < *deadline)) {
        if (SDL_PollEvent(&event)) return 1;
        if (text_.warm_pending()) {
            text_.warm_next(scale_);
            continue;
        }
        auto made = painter_.paint_ahead(*root_, text_, theme_);
        if (!made)
            logger().warn("pictures could not be painted ahead", {kesto_runtime::log::field("error", made.error())});
        ahead_pending_ = made && *made;
        if (ahead_pending_) count(&LoopStats::pictures_ahead);
    }
    return 0;
}

void Loop::translate(const SDL_Event& e, std::vector<InputEvent>& events)
{
    if (e.type == wake_event) {
        wake_queued.store(false);
        return;
    }
    switch (e.type) {
    case SDL_QUIT: ask_to_quit(); break;
    case SDL_SYSWMEVENT:
        if (is_copy_shortfall(e)) present_pending_ = true;
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) resize_pending_ = true;
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED) present_pending_ = true;
        if (e.window.event == SDL_WINDOWEVENT_LEAVE) pointer_memory_.left();
        break;
    case SDL_MOUSEMOTION:
        pointer_ = {e.motion.x * scale_, e.motion.y * scale_};
        pointer_memory_.moved(logical_pointer());
        events.push_back(PointerMoved{pointer_});
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        pointer_ = {e.button.x * scale_, e.button.y * scale_};
        auto button = pointer_button(e.button.button);
        if (e.type == SDL_MOUSEBUTTONDOWN)
            events.push_back(PointerPressed{pointer_, button});
        else
            events.push_back(PointerReleased{pointer_, button});
        break;
    }
    case SDL_MOUSEWHEEL: {
        // The wheel may turn before the pointer ever moved over the window: it says where it points.
        Point at{e.wheel.mouseX * scale_, e.wheel.mouseY * scale_};
        if (at != pointer_) {
            pointer_ = at;
            events.push_back(PointerMoved{pointer_});
        }
        double dx = e.wheel.preciseX, dy = e.wheel.preciseY;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
            dx = -dx;
            dy = -dy;
        }
        events.push_back(WheelScrolled{dx, dy, true});
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        // Ctrl+Q ends the program as it does every desktop program, through the save at exit.
        if (is_quit_chord(e.key)) {
            ask_to_quit();
            break;
        }
        events.push_back(key_input(e.key));
        break;
    }
    case SDL_TEXTINPUT: events.push_back(TextEntered{e.text.text}); break;
    case SDL_TEXTEDITING: events.push_back(ImePreedit{e.edit.text, std::size_t(std::max(0, e.edit.start))}); break;
    default: break;
    }
    // A key carries the modifiers held when it was pressed: by the time a batch is delivered,
    // Control may be up again.
    bool key = e.type == SDL_KEYDOWN || e.type == SDL_KEYUP;
    event_modifiers_.resize(events.size(), key ? modifiers_of(e.key.keysym.mod) : modifiers_now());
}

void Loop::frame(const std::vector<InputEvent>& events)
{
    count(&LoopStats::frames);
    if (resize_pending_) {
        resize_pending_ = false;
        if (auto sized = resize(); !sized)
            logger().warn("window resize failed", {kesto_runtime::log::field("error", sized.error().message)});
    }
    widget::FrameContext context{frame_number_++, &record_.document(), std::exchange(notice_, std::nullopt),
                                 quit_notice_ ? quit_notice_ : record_.save_problem(), record_.started_fresh()};
    root_->sync(context);
    window_state();
    auto heads = record_.document().heads();
    for (std::size_t i = 0; i < events.size(); ++i) deliver(events[i], event_modifiers_[i]);
    serve_shell_search();
    perform_pending();
    frame_again_ = record_.document().heads() != heads;
    layout_and_draw();
    record_.note_changes(Clock::now());
}

void Loop::window_state()
{
    auto* hooks = root_->window_hooks_mut();
    if (!hooks) return;
    auto wanted = hooks->requested_window_state();
    bool fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    // The player keeps its marker after a read, so apply only a mode the window is not in.
    if (!wanted || *wanted == fullscreen) return;
    SDL_SetWindowFullscreen(window_, *wanted ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    hooks->set_window_state((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0);
}

kesto_actions::ActionContext Loop::dispatch_context(std::string label) const
{
    return {spec_.app_id, "Kesto", std::move(label)};
}

void Loop::deliver(const InputEvent& event, Modifiers modifiers)
{
    if (!root_node_ || move_focus(event, modifiers)) return;
    bool handled = false;
    std::optional<layout::NodeId> focus_request;
    widget::DispatchContext dispatch{record_.document(), dispatch_context("Input")};
    widget::EventContext context{event, modifiers, handled, focus_request, scale_, tree_, &dispatch};
    root_->handle_event(context, *root_node_);
    // A control pressed with the pointer takes the focus without its ring.
    if (std::holds_alternative<PointerPressed>(event)) painter_.set_focus_ring(false);
    if (focus_request) {
        focus(registry_.find(*focus_request));
    } else if (std::holds_alternative<PointerPressed>(event)) {
        focus(nullptr);
    }
    remember_press(event);
    perform_pending();
    if (std::holds_alternative<PointerMoved>(event)) update_cursor();
}

void Loop::remember_press(const InputEvent& event)
{
    if (const auto* press = std::get_if<PointerPressed>(&event); press && press->button == PointerButton::Primary)
        pointer_memory_.pressed(logical_pointer(), registry_);
    if (const auto* release = std::get_if<PointerReleased>(&event);
        release && release->button == PointerButton::Primary)
        pointer_memory_.released();
}

// Invocations the controls queued and actions widgets left for the launcher to dispatch.
void Loop::perform_pending()
{
    while (auto invocation = root_->take_control_invocation()) perform(*invocation);
    while (auto pending = root_->take_pending_dispatch()) {
        (void)host_.dispatch_with_context(record_.document(), dispatch_context("Action"),
                                          {pending->contract, pending->json});
    }
}

void Loop::perform(const kesto_actions::ControlInvocation& invocation)
{
    auto resources = root_->action_resources();
    const auto* spec = kesto_actions::find_action(resources, invocation.resource_id, invocation.action);
    if (!spec) {
        logger().warn("control invocation for an unknown action",
                      {kesto_runtime::log::field("resource", invocation.resource_id),
                       kesto_runtime::log::field("action", invocation.action)});
        return;
    }
    if (host_.registry().contains(spec->contract)) {
        // The host logs its own failures.
        (void)host_.dispatch_with_context(record_.document(), dispatch_context(spec->label),
                                          {spec->contract, invocation.json});
        return;
    }
    auto result = root_->dispatch_operation(spec->operation_class, {spec->contract, invocation.json});
    if (!result) {
        logger().warn("operation failed", {kesto_runtime::log::field("action", invocation.action),
                                           kesto_runtime::log::field("error", result.error())});
    } else if (*result == widget::OperationOutcome::NotHandled) {
        logger().warn("operation not handled", {kesto_runtime::log::field("action", invocation.action)});
    }
}

void Loop::update_cursor()
{
    std::uint8_t shape = widget::cursor_at(*root_, pointer_.x / scale_, pointer_.y / scale_);
    if (shape == cursor_shape_) return;
    cursor_shape_ = shape;
    SDL_SystemCursor id = shape == 2   ? SDL_SYSTEM_CURSOR_IBEAM
                          : shape == 3 ? SDL_SYSTEM_CURSOR_HAND
                                       : SDL_SYSTEM_CURSOR_ARROW;
    auto& cursor = cursors_[std::size_t(id) % cursors_.size()];
    if (!cursor) cursor = SDL_CreateSystemCursor(id);
    if (cursor) SDL_SetCursor(cursor);
}

} // namespace kesto_ui::launch
