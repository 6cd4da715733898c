#include "loop.hpp"

#include "frame_layout.hpp"
#include "process_age.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace kesto_ui::launch {

std::string window_title(const LaunchSpec& spec) { return spec.title.empty() ? spec.app_id : spec.title; }

void Loop::rebuild()
{
    // Focus is kept by widget id: the widgets themselves are about to be replaced.
    std::optional<widget::WidgetState> focused_state;
    if (focused_) focused_state = focused_->get_state();
    remember_focus_place();
    rebuilt_ = true;
    focused_ = nullptr;
    auto built = build_frame(*root_, widget::LayoutContext{theme_, text_}, logical_, tree_, registry_);
    root_node_ = built.root;
    frame_node_ = built.frame ? std::optional(*built.frame) : std::nullopt;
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

// After the solve. A solve that changes the structure (a width across the compact threshold)
// is built in the same frame, as a resize brings no further event; a rebuilt tree gets the
// pointer and focus state back.
void Loop::settle_layout()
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

// The window bears the name the root gives itself ("Program — page"), as players name theirs
// after what plays.
void Loop::name_window()
{
    auto node = root_->accessibility();
    std::string name = node && node->role == a11y::Role::Window && node->name && !node->name->empty()
                           ? *node->name
                           : window_title(spec_);
    if (name == title_) return;
    SDL_SetWindowTitle(window_, name.c_str());
    title_ = std::move(name);
}

void Loop::solve()
{
    if (!frame_node_ || !root_node_) return;
    if (!solve_frame(*root_, *root_node_, *frame_node_, logical_, Measured::Adjust, tree_, registry_)) return;
    count(&LoopStats::layout_solves);
    painter_.invalidate();
}

void Loop::layout_and_draw()
{
    bool dirty = root_->take_structure_dirty();
    if (dirty || !root_node_) rebuild();
    if (needs_solve_ || root_->is_layout_dirty()) {
        needs_solve_ = false;
        solve();
    }
    settle_layout();
    // The display lost the window's pixels or could not copy them: all of it again, after any paint,
    // and painted whole first where the display alone moved some of them.
    if (present_pending_ && !painter_.holds_whole_frame()) painter_.invalidate();
    bool whole = painter_.needs_paint(*root_) && draw();
    if (present_pending_ && !whole) present({});
    present_pending_ = false;
    if (focused_) {
        if (auto caret = focused_->ime_cursor_rect()) {
            SDL_Rect rect{int(caret->x0), int(caret->y0), int(caret->width()) + 1, int(caret->height())};
            SDL_SetTextInputRect(&rect);
        }
    }
}

bool Loop::draw()
{
    count(&LoopStats::draws);
    auto painted = painter_.paint(*root_, text_, theme_);
    if (!painted) {
        logger().warn("frame could not be painted", {kesto_runtime::log::field("error", painted.error())});
        return false;
    }
    ahead_pending_ = ahead_pending_ || painted->whole || !painted->moved.empty();
    if (direct_)
        presenter_.show(*painted);
    else
        presenter_.present(painter_.pixels(), painted->all_changed());
    shown();
    return painted->whole;
}

void Loop::present(const std::vector<Rect>& changed)
{
    if (direct_)
        presenter_.show(changed);
    else
        presenter_.present(painter_.pixels(), changed);
    shown();
}

void Loop::shown()
{
    if (!std::exchange(shown_, true)) {
        // A caller that read the monotonic clock at exec measures the start exactly from this;
        // the process age counts from the fork, in whole clock ticks.
        auto monotonic = std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
        logger().debug("first frame shown",
                       {kesto_runtime::log::field("since_exec_ms", process_age_ms().value_or(-1)),
                        kesto_runtime::log::field("monotonic_ms", fmt::format("{:.3f}", monotonic))});
    }
}

} // namespace kesto_ui::launch
