#pragma once

#include "pointer_memory.hpp"
#include "window_presenter.hpp"

#include "kesto_ui/paint/theme.hpp"
#include "kesto_ui/text/text_render.hpp"
#include "kesto_ui/widgets/frame_painter.hpp"
#include "kesto_ui/window/launch.hpp"

#include "kesto_actions/action_host.hpp"
#include "kesto_runtime/log.hpp"
#include "kesto_shell_search/shell_search.hpp"

#include <SDL.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace kesto_ui::launch {

// The launcher's log.
const kesto_runtime::log::Logger& logger();

// What the window is called until the root names itself.
std::string window_title(const LaunchSpec& spec);

// Lets workers wake the loop's wait (`wake::wake_loop`) with an SDL event of its own.
void install_loop_waker();

// One window and its application. Its steps are kept by role: the frame cycle and input
// (loop.cpp), focus (loop_focus.cpp), and building, solving and painting the view (loop_layout.cpp).
class Loop {
public:
    Loop(const LaunchSpec& spec, widget::WidgetBox root, persist::LibraryRecord record, kesto_actions::ActionHost host,
         SDL_Window* window);
    ~Loop();

    std::expected<void, LaunchError> run();

private:
    using Clock = std::chrono::steady_clock;

    static void count(std::uint64_t LoopStats::*field);

    // The frame cycle and input.
    void settle_quit();
    void ask_to_quit();
    std::expected<void, LaunchError> resize();
    void wait(std::vector<InputEvent>& events);
    int warm_until_input(std::optional<Clock::time_point> deadline, SDL_Event& event);
    void translate(const SDL_Event& e, std::vector<InputEvent>& events);
    void frame(const std::vector<InputEvent>& events);
    void window_state();
    kesto_actions::ActionContext dispatch_context(std::string label) const;
    void deliver(const InputEvent& event, Modifiers modifiers);
    Point logical_pointer() const { return {pointer_.x / scale_, pointer_.y / scale_}; }
    Rect window_rect() const { return {0, 0, logical_.width, logical_.height}; }
    void remember_press(const InputEvent& event);
    void perform_pending();
    void perform(const kesto_actions::ControlInvocation& invocation);
    void update_cursor();

    // The desktop shell's search (loop_search.cpp).
    void start_shell_search();
    void serve_shell_search();
    void open_search_result(const kesto_actions::search::ActionAddress& address);

    // Focus.
    bool move_focus(const InputEvent& event, Modifiers modifiers);
    void remember_focus_place();
    void restore_focus_place();
    void settle_overlay_focus();
    void focus(widget::Widget* next);

    // The view: built, solved, painted and shown.
    void rebuild();
    void settle_layout();
    void name_window();
    void solve();
    void layout_and_draw();
    // Answers whether the whole window was painted and shown.
    bool draw();
    void present(const std::vector<Rect>& changed);
    void shown();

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
    // The last paint moved the page or painted it whole: what the next steps show may be made ahead.
    bool ahead_pending_ = false;
    // A quit was asked for; asked again while it waited for a save; the loop is done.
    bool quit_ = false;
    bool quit_insisted_ = false;
    bool finished_ = false;
    std::optional<Clock::time_point> quit_retry_at_;
    std::optional<std::string> quit_notice_;
    std::optional<std::string> unsaved_at_exit_;
    // Changes a read-only library refused were said again at the first quit, which then waited.
    bool refusals_said_ = false;
    bool direct_ = false;
    std::string title_;
    std::optional<kesto_shell_search::ShellSearchService> shell_search_;
};

} // namespace kesto_ui::launch
