#include "kesto_ui/launch.hpp"

#include "compose_cache.hpp"
#include "focus_order.hpp"
#include "pointer_memory.hpp"
#include "process_age.hpp"
#include "quit_signals.hpp"
#include "window_presenter.hpp"

#include "kesto_ui/frame_painter.hpp"
#include "kesto_ui/raster.hpp"
#include "kesto_ui/scene.hpp"
#include "kesto_ui/text_render.hpp"
#include "kesto_ui/text_selection.hpp"
#include "kesto_ui/theme.hpp"
#include "kesto_ui/wake.hpp"

#include "kesto_actions/action_host.hpp"
#include "kesto_locations/locations.hpp"
#include "kesto_runtime/log.hpp"

#include <SDL.h>
#include <dlfcn.h>
#include <langinfo.h>
#include <fmt/format.h>
#include <link.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <clocale>
#include <cmath>
#include <mutex>

namespace kesto_ui::launch {
namespace {

using Clock = std::chrono::steady_clock;

const kesto_runtime::log::Logger& logger()
{
    static const kesto_runtime::log::Logger instance("kesto_ui::launch");
    return instance;
}

std::mutex stats_mutex;
LoopStats stats;

void count(std::uint64_t LoopStats::*field)
{
    std::lock_guard lock(stats_mutex);
    ++(stats.*field);
}

// Wakes posted while one is still queued are folded into it.
std::atomic<bool> wake_queued{false};
std::uint32_t wake_event = 0;

class SdlClipboard final : public text_selection::ClipboardBackend {
public:
    bool set_text(std::string_view text) override { return SDL_SetClipboardText(std::string(text).c_str()) == 0; }
    std::optional<std::string> text() override
    {
        if (!SDL_HasClipboardText()) return std::nullopt;
        char* raw = SDL_GetClipboardText();
        if (!raw) return std::nullopt;
        std::string out = raw;
        SDL_free(raw);
        return out;
    }
};

LaunchError window_error(std::string what)
{
    return LaunchError{LaunchError::Kind::Window, fmt::format("{}: {}", what, SDL_GetError()), nullptr};
}

NamedKey named_key(SDL_Keycode key)
{
    switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return NamedKey::Enter;
    case SDLK_SPACE: return NamedKey::Space;
    case SDLK_ESCAPE: return NamedKey::Escape;
    case SDLK_TAB: return NamedKey::Tab;
    case SDLK_BACKSPACE: return NamedKey::Backspace;
    case SDLK_LEFT: return NamedKey::ArrowLeft;
    case SDLK_RIGHT: return NamedKey::ArrowRight;
    case SDLK_UP: return NamedKey::ArrowUp;
    case SDLK_DOWN: return NamedKey::ArrowDown;
    case SDLK_DELETE: return NamedKey::Delete;
    case SDLK_HOME: return NamedKey::Home;
    case SDLK_END: return NamedKey::End;
    case SDLK_AC_BACK: return NamedKey::BrowserBack;
    case SDLK_PAGEUP: return NamedKey::PageUp;
    case SDLK_PAGEDOWN: return NamedKey::PageDown;
    default: return NamedKey::Other;
    }
}

PointerButton pointer_button(std::uint8_t button)
{
    switch (button) {
    case SDL_BUTTON_LEFT: return PointerButton::Primary;
    case SDL_BUTTON_RIGHT: return PointerButton::Secondary;
    case SDL_BUTTON_MIDDLE: return PointerButton::Middle;
    default: return PointerButton::Other;
    }
}

Modifiers modifiers_of(unsigned mod)
{
    return {(mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0, (mod & KMOD_ALT) != 0, (mod & KMOD_GUI) != 0};
}

Modifiers modifiers_now() { return modifiers_of(SDL_GetModState()); }

const kesto_actions::ActionSpec* find_action(const std::vector<kesto_actions::Resource>& resources,
                                             std::string_view resource_id, std::string_view action)
{
    for (const auto& resource : resources) {
        if (resource.id == resource_id) {
            for (const auto& spec : resource.actions) {
                if (spec.name == action) return &spec;
            }
        }
        if (const auto* found = find_action(resource.children, resource_id, action)) return found;
    }
    return nullptr;
}

// Xlib hands window names over in the locale's encoding: under the C locale a name that is not
// ASCII (a video's title, a dash) is refused whole. The user's own locale when it is UTF-8, else C.UTF-8.
void use_utf8_ctype()
{
    const char* chosen = std::setlocale(LC_CTYPE, "");
    const char* codeset = chosen ? nl_langinfo(CODESET) : nullptr;
    if (!codeset || std::string_view(codeset) != "UTF-8") std::setlocale(LC_CTYPE, "C.UTF-8");
}

std::string window_title(const LaunchSpec& spec) { return spec.title.empty() ? spec.app_id : spec.title; }

std::string program_word(std::string_view app_id)
{
    auto dot = app_id.rfind('.');
    return std::string(dot == std::string_view::npos ? app_id : app_id.substr(dot + 1));
}

// One window and its application.
class Loop {
public:
    Loop(const LaunchSpec& spec, widget::WidgetBox root, persist::LibraryRecord record,
         kesto_actions::ActionHost host, SDL_Window* window)
        : spec_(spec), root_(std::move(root)), record_(std::move(record)), host_(std::move(host)), window_(window),
          presenter_(window), theme_(Theme::dark())
    {
        notice_ = record_.take_notice();
    }

    ~Loop()
    {
        for (auto* cursor : cursors_) {
            if (cursor) SDL_FreeCursor(cursor);
        }
    }

    std::expected<void, LaunchError> run()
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

private:
    // Quitting saves everything first. What cannot be saved keeps the window open, saying so and
    // trying again every interval, and the quit completes once it is saved; a second request ends
    // the loop without it.
    void settle_quit()
    {
        auto now = Clock::now();
        if (!quit_insisted_ && quit_retry_at_ && now < *quit_retry_at_) return;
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

    std::expected<void, LaunchError> resize()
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
        } else {
            auto sized = painter_.resize(std::uint32_t(std::max(pw, 1)), std::uint32_t(std::max(ph, 1)), scale_);
            if (!sized) return std::unexpected(LaunchError{LaunchError::Kind::Window, sized.error(), nullptr});
        }
        text_ = text_render::TextRenderer(1.0);
        needs_solve_ = true;
        return {};
    }

    // Sleeps until an event, a wake from a worker, or the earliest deadline; never spins.
    void wait(std::vector<InputEvent>& events)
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
        while (got) {
            translate(event, events);
            got = SDL_PollEvent(&event);
        }
    }

    // Fonts and glyphs the page may show next are readied while no input waits, a style at a time, so
    // that a scroll step does not pay for them; never before the first frame is on screen. Answers
    // whether an event came meanwhile (then in `event`).
    int warm_until_input(std::optional<Clock::time_point> deadline, SDL_Event& event)
    {
        while (shown_ && text_.warm_pending() && (!deadline || Clock::now() < *deadline)) {
            if (SDL_PollEvent(&event)) return 1;
            text_.warm_next(scale_);
        }
        return 0;
    }

    void translate(const SDL_Event& e, std::vector<InputEvent>& events)
    {
        if (e.type == wake_event) {
            wake_queued.store(false);
            return;
        }
        switch (e.type) {
        case SDL_QUIT:
            ask_to_quit();
            break;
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
            if (e.type == SDL_MOUSEBUTTONDOWN) events.push_back(PointerPressed{pointer_, button});
            else events.push_back(PointerReleased{pointer_, button});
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
            constexpr unsigned other_modifiers = KMOD_SHIFT | KMOD_ALT | KMOD_GUI;
            if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_q && (e.key.keysym.mod & KMOD_CTRL) != 0 &&
                (e.key.keysym.mod & other_modifiers) == 0) {
                ask_to_quit();
                break;
            }
            KeyInput key{named_key(e.key.keysym.sym), e.type == SDL_KEYDOWN, e.key.repeat != 0};
            if (key.key == NamedKey::Other && e.key.keysym.sym > 32 && e.key.keysym.sym < 127) {
                char c = char(e.key.keysym.sym);
                if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
                key.character = std::string(1, c);
            }
            events.push_back(std::move(key));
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

    void frame(const std::vector<InputEvent>& events)
    {
        count(&LoopStats::frames);
        if (resize_pending_) {
            resize_pending_ = false;
            if (auto sized = resize(); !sized) logger().warn("window resize failed", {kesto_runtime::log::field("error", sized.error().message)});
        }
        widget::FrameContext context{frame_number_++, &record_.document(), std::exchange(notice_, std::nullopt),
                                     quit_notice_ ? quit_notice_ : record_.save_problem(), record_.started_fresh()};
        root_->sync(context);
        window_state();
        auto heads = record_.document().heads();
        for (std::size_t i = 0; i < events.size(); ++i) deliver(events[i], event_modifiers_[i]);
        perform_pending();
        frame_again_ = record_.document().heads() != heads;
        layout_and_draw();
        record_.note_changes(Clock::now());
    }

    void window_state()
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

    kesto_actions::ActionContext dispatch_context(std::string label) const
    {
        return {spec_.app_id, "Kesto", std::move(label)};
    }

    void deliver(const InputEvent& event, Modifiers modifiers)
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

    Point logical_pointer() const { return {pointer_.x / scale_, pointer_.y / scale_}; }
    Rect window_rect() const { return {0, 0, logical_.width, logical_.height}; }

    void remember_press(const InputEvent& event)
    {
        if (const auto* press = std::get_if<PointerPressed>(&event); press && press->button == PointerButton::Primary)
            pointer_memory_.pressed(logical_pointer(), registry_);
        if (const auto* release = std::get_if<PointerReleased>(&event); release && release->button == PointerButton::Primary)
            pointer_memory_.released();
    }

    // Tab and Shift+Tab walk the stops in reading order; inside a modal overlay the arrow keys do
    // too. A stop scrolled out of sight is brought into view.
    bool move_focus(const InputEvent& event, Modifiers modifiers)
    {
        const auto* key = std::get_if<KeyInput>(&event);
        if (!key || !key->pressed) return false;
        bool backwards = false;
        if (key->key == NamedKey::Tab) backwards = modifiers.shift;
        else if ((key->key == NamedKey::ArrowDown || key->key == NamedKey::ArrowUp) &&
                 focus_order::modal_overlay(*root_, window_rect()))
            backwards = key->key == NamedKey::ArrowUp;
        else return false;
        focus(focus_order::step(focus_order::tab_stops(*root_, window_rect()), focused_, backwards));
        painter_.set_focus_ring(true);
        if (focused_ && root_->reveal_descendant(*focused_)) needs_solve_ = true;
        return true;
    }

    // After the solve. A solve that changes the structure (a width across the compact threshold)
    // is built in the same frame, as a resize brings no further event; a rebuilt tree gets the
    // pointer and focus state back.
    void settle_layout()
    {
        if (root_->take_structure_dirty()) {
            rebuild();
            needs_solve_ = false;
            solve();
        }
        if (!std::exchange(rebuilt_, false)) return;
        pointer_memory_.restore(registry_);
        auto* before = focused_;
        restore_focus_place();
        settle_overlay_focus();
        // Focus that moved here is brought into view and placed like any other.
        if (focused_ && focused_ != before && root_->reveal_descendant(*focused_)) solve();
    }

    // A focused widget without an id is found again by its place among the stops.
    void remember_focus_place()
    {
        focus_place_.reset();
        if (!focused_ || focused_->id()) return;
        auto stops = focus_order::tab_stops(*root_, window_rect());
        if (auto at = std::ranges::find(stops, focused_); at != stops.end()) focus_place_ = std::size_t(at - stops.begin());
    }

    void restore_focus_place()
    {
        auto place = std::exchange(focus_place_, std::nullopt);
        if (focused_ || !place) return;
        auto stops = focus_order::tab_stops(*root_, window_rect());
        if (*place < stops.size()) focus(stops[*place]);
    }

    // An overlay that holds stops takes focus when it appears and gives it back when it goes.
    void settle_overlay_focus()
    {
        if (auto* overlay = focus_order::modal_overlay(*root_, window_rect())) {
            if (focused_ && focus_order::holds(*overlay, *focused_)) return;
            if (!focus_before_overlay_) focus_before_overlay_ = focused_id_.value_or(std::string());
            auto stops = focus_order::tab_stops(*root_, window_rect());
            focus(stops.empty() ? nullptr : stops.front());
        } else if (auto id = std::exchange(focus_before_overlay_, std::nullopt); id && !id->empty()) {
            widget::Widget* target = nullptr;
            registry_.for_each([&](layout::NodeId, widget::Widget& w) {
                if (!target && w.is_focusable() && w.id() == std::optional<std::string_view>(*id)) target = &w;
            });
            focus(target);
        }
    }

    void focus(widget::Widget* next)
    {
        if (next == focused_) return;
        if (focused_) focused_->set_focus(false);
        focused_ = next && next->is_focusable() ? next : nullptr;
        focused_id_.reset();
        if (focused_) {
            focused_->set_focus(true);
            if (auto id = focused_->id()) focused_id_ = std::string(*id);
        }
    }

    // Invocations the controls queued and actions widgets left for the launcher to dispatch.
    void perform_pending()
    {
        while (auto invocation = root_->take_control_invocation()) perform(*invocation);
        while (auto pending = root_->take_pending_dispatch()) {
            (void)host_.dispatch_with_context(record_.document(), dispatch_context("Action"),
                                              {pending->contract, pending->json});
        }
    }

    void perform(const kesto_actions::ControlInvocation& invocation)
    {
        auto resources = root_->action_resources();
        const auto* spec = find_action(resources, invocation.resource_id, invocation.action);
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

    void update_cursor()
    {
        double x = pointer_.x / scale_, y = pointer_.y / scale_;
        std::uint8_t shape = widget::no_cursor_preference;
        registry_.for_each([&](layout::NodeId, widget::Widget& w) {
            if (shape == widget::no_cursor_preference) shape = w.cursor_shape(x, y);
        });
        if (shape == cursor_shape_) return;
        cursor_shape_ = shape;
        SDL_SystemCursor id = shape == 2 ? SDL_SYSTEM_CURSOR_IBEAM : shape == 3 ? SDL_SYSTEM_CURSOR_HAND : SDL_SYSTEM_CURSOR_ARROW;
        auto& cursor = cursors_[std::size_t(id) % cursors_.size()];
        if (!cursor) cursor = SDL_CreateSystemCursor(id);
        if (cursor) SDL_SetCursor(cursor);
    }

    void rebuild()
    {
        // Focus is kept by widget id: the widgets themselves are about to be replaced.
        std::optional<widget::WidgetState> focused_state;
        if (focused_) focused_state = focused_->get_state();
        remember_focus_place();
        rebuilt_ = true;
        focused_ = nullptr;
        tree_.clear();
        registry_.clear();
        widget::LayoutContext context{theme_, text_};
        root_node_ = root_->build_layout(tree_, context, registry_);
        layout::Style frame;
        frame.width = layout::Dimension::points(float(logical_.width));
        frame.height = layout::Dimension::points(float(logical_.height));
        std::array<layout::NodeId, 1> children{*root_node_};
        auto node = tree_.new_node(frame, children);
        frame_node_ = node ? std::optional(*node) : std::nullopt;
        count(&LoopStats::layout_builds);
        if (focused_id_) {
            registry_.for_each([&](layout::NodeId, widget::Widget& w) {
                if (!focused_ && w.is_focusable() && w.id() == std::optional<std::string_view>(*focused_id_)) focused_ = &w;
            });
            if (focused_) {
                focused_->set_focus(true);
                if (focused_state) focused_->set_state(*focused_state);
            } else {
                focused_id_.reset();
            }
        }
        needs_solve_ = true;
        painter_.invalidate();
        name_window();
    }

    // The window bears the name the root gives itself ("Program — page"), as players name theirs
    // after what plays.
    // A second ask while a failed save waits for its retry ends the program without it.
    void ask_to_quit()
    {
        quit_insisted_ = quit_ && quit_retry_at_.has_value();
        quit_ = true;
    }

    void name_window()
    {
        auto node = root_->accessibility();
        std::string name = node && node->role == a11y::Role::Window && node->name && !node->name->empty()
                               ? *node->name
                               : window_title(spec_);
        if (name == title_) return;
        SDL_SetWindowTitle(window_, name.c_str());
        title_ = std::move(name);
    }

    void solve()
    {
        if (!frame_node_ || !root_node_) return;
        layout::Style frame;
        frame.width = layout::Dimension::points(float(logical_.width));
        frame.height = layout::Dimension::points(float(logical_.height));
        (void)tree_.set_style(*frame_node_, frame);
        layout::AvailableSize available{layout::AvailableSpace::definite(float(logical_.width)),
                                        layout::AvailableSpace::definite(float(logical_.height))};
        if (!tree_.compute(*frame_node_, available)) return;
        bool adjusted = false;
        registry_.for_each([&](layout::NodeId node, widget::Widget& w) { adjusted = w.adjust_layout_with_measure(tree_, node) || adjusted; });
        if (adjusted) (void)tree_.compute(*frame_node_, available);
        root_->apply_layout(tree_, *root_node_, 0, 0);
        count(&LoopStats::layout_solves);
        painter_.invalidate();
    }

    void layout_and_draw()
    {
        bool dirty = root_->take_structure_dirty();
        if (dirty || !root_node_) rebuild();
        if (needs_solve_ || root_->is_layout_dirty()) {
            needs_solve_ = false;
            solve();
        }
        settle_layout();
        if (painter_.needs_paint(*root_)) draw();
        // The display lost the window's pixels or could not copy them: all of it again, after any paint.
        if (present_pending_) present({});
        present_pending_ = false;
        if (focused_) {
            if (auto caret = focused_->ime_cursor_rect()) {
                SDL_Rect rect{int(caret->x0), int(caret->y0), int(caret->width()) + 1, int(caret->height())};
                SDL_SetTextInputRect(&rect);
            }
        }
    }

    void draw()
    {
        count(&LoopStats::draws);
        auto painted = painter_.paint(*root_, registry_, text_, theme_);
        if (!painted) {
            logger().warn("frame could not be painted", {kesto_runtime::log::field("error", painted.error())});
            return;
        }
        if (direct_) presenter_.show(*painted);
        else presenter_.present(painter_.pixels(), painted->all_changed());
        shown();
    }

    void present(const std::vector<Rect>& changed)
    {
        if (direct_) presenter_.show(changed);
        else presenter_.present(painter_.pixels(), changed);
        shown();
    }

    void shown()
    {
        if (!std::exchange(shown_, true)) {
            // A caller that read the monotonic clock at exec measures the start exactly from this;
            // the process age counts from the fork, in whole clock ticks.
            auto monotonic = std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
            logger().debug("first frame shown", {kesto_runtime::log::field("since_exec_ms", process_age_ms().value_or(-1)),
                                                 kesto_runtime::log::field("monotonic_ms", fmt::format("{:.3f}", monotonic))});
        }
    }

    const LaunchSpec& spec_;
    widget::WidgetBox root_;
    persist::LibraryRecord record_;
    kesto_actions::ActionHost host_;
    SDL_Window* window_;
    WindowPresenter presenter_;
    std::array<SDL_Cursor*, SDL_NUM_SYSTEM_CURSORS> cursors_{};
    Theme theme_;
    text_render::TextRenderer text_;
    layout::Tree tree_;
    widget::NodeRegistry registry_;
    std::optional<layout::NodeId> root_node_;
    std::optional<layout::NodeId> frame_node_;
    FramePainter painter_;
    Size logical_;
    double scale_ = 1.0;
    Point pointer_;
    widget::Widget* focused_ = nullptr;
    std::optional<std::string> focused_id_;
    // The id focused before a modal overlay took focus; empty when nothing was.
    std::optional<std::string> focus_before_overlay_;
    std::optional<std::size_t> focus_place_;
    PointerMemory pointer_memory_;
    std::vector<Modifiers> event_modifiers_;
    bool rebuilt_ = false;
    std::optional<std::string> notice_;
    std::uint64_t frame_number_ = 0;
    std::uint8_t cursor_shape_ = widget::no_cursor_preference;
    bool needs_solve_ = true;
    bool resize_pending_ = false;
    bool present_pending_ = false;
    bool frame_again_ = false;
    bool shown_ = false;
    // A quit was asked for; asked again while it waited for a save; the loop is done.
    bool quit_ = false;
    bool quit_insisted_ = false;
    bool finished_ = false;
    std::optional<Clock::time_point> quit_retry_at_;
    std::optional<std::string> quit_notice_;
    std::optional<std::string> unsaved_at_exit_;
    bool direct_ = false;
    std::string title_;
};

// Under LeakSanitizer, keeps every library loaded so far (the video drivers SDL pulled in among
// them) resident to exit: the driver roots its allocations in its own globals, and once SDL_Quit unloads
// it they read as leaks of an unknown module.
void keep_loaded_libraries_resident()
{
#if defined(__SANITIZE_ADDRESS__)
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            if (info->dlpi_name && *info->dlpi_name) ::dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
#endif
}

// SDL and the process-wide hooks, released in reverse on every way out.
struct SdlSession {
    SDL_Window* window = nullptr;
    ~SdlSession()
    {
        wake::set_loop_waker({});
        text_selection::install_clipboard(nullptr);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
    }
};

} // namespace

LoopStats loop_stats()
{
    std::lock_guard lock(stats_mutex);
    return stats;
}

std::expected<void, LaunchError> run(const LaunchSpec& spec)
{
    auto args = spec.args ? *spec.args : process_args();
    LaunchArgs parsed = parse_launch_args(args, spec.switches, spec.value_flags);

    auto path = spec.library_path ? spec.library_path : persist::library_path(program_word(spec.app_id));
    if (!path) return std::unexpected(LaunchError{LaunchError::Kind::RecordOpen, "no data folder for the library", nullptr});
    auto opener = spec.open_persistence ? spec.open_persistence : PersistenceOpener(persist::open);
    auto record = opener(*path);
    if (!record) {
        auto cause = std::make_shared<const LaunchError>(LaunchError{LaunchError::Kind::RecordOpen, record.error().message, nullptr});
        return std::unexpected(LaunchError{LaunchError::Kind::RecordOpen, "the library could not be opened", cause});
    }

    App app;
    if (spec.register_actions) spec.register_actions(app);
    kesto_actions::ActionHost host(app.actions());

    WindowSize size{1280, 800};
    if (spec.initial_window_size) size = spec.initial_window_size(parsed);
    if (parsed.size && !spec.initial_window_size) size = *parsed.size;

    widget::WidgetBox root;
    if (parsed.any() && spec.make_app_from_args) {
        auto made = spec.make_app_from_args(parsed);
        if (!made) return std::unexpected(made.error());
        root = std::move(*made);
    } else if (spec.make_app) {
        root = spec.make_app();
    }
    if (!root) return std::unexpected(LaunchError{LaunchError::Kind::App, "the application built no root widget", nullptr});

    use_compose_cache(kesto_locations::cache_dir(), program_word(spec.app_id));
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    prefer_software_framebuffer();
    // Ours below: SDL's handler misses a signal that comes as the loop goes to sleep.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    use_utf8_ctype();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return std::unexpected(window_error("SDL"));
    SdlSession session;
    session.window = SDL_CreateWindow(window_title(spec).c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, int(size.width),
                                      int(size.height), SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!session.window) return std::unexpected(window_error("window"));
    keep_loaded_libraries_resident();

    wake_event = SDL_RegisterEvents(1);
    wake::set_loop_waker([] {
        if (wake_queued.exchange(true)) return;
        SDL_Event event{};
        event.type = wake_event;
        SDL_PushEvent(&event);
    });
    text_selection::install_clipboard(std::make_shared<SdlClipboard>());
    SDL_StartTextInput();
    QuitSignals quit_signals([] {
        SDL_Event event{};
        event.type = SDL_QUIT;
        SDL_PushEvent(&event);
    });
    if (!quit_signals.active())
        logger().warn("SIGINT and SIGTERM will end the program at once, without the save at exit");

    Loop loop(spec, std::move(root), std::move(*record), std::move(host), session.window);
    return loop.run();
}

} // namespace kesto_ui::launch
