#pragma once

// Probes for the library pages' tests: a tree dump that keeps each widget's announced value,
// focusability and the widget itself, and a frame that sends laid-out pages input.

#include "widgets/pending_invocations.hpp"

#include <kesto_ui/paint/theme.hpp>
#include <kesto_ui/text/text_render.hpp>
#include <kesto_ui/widgets/event.hpp>
#include <kesto_ui/widgets/node_registry.hpp>
#include <kesto_ui/widgets/widget.hpp>

#include <layout/tree.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ambro::screens::probe {

// One widget of a laid-out tree. `name` is what the accessibility tree announces (a container's
// label, a text's content, an input's name), `value` an input's announced value.
struct DumpRow {
    std::string type;
    std::string id;
    std::string name;
    std::optional<std::string> value;
    kesto_ui::Rect bounds;
    bool focusable = false;
    const kesto_ui::widget::Widget* widget = nullptr;
};

std::vector<DumpRow> dump_tree(const kesto_ui::widget::Widget& root);
const DumpRow* find_id(const std::vector<DumpRow>& rows, std::string_view id);
const DumpRow* find_name(const std::vector<DumpRow>& rows, std::string_view name);
// Every text shown, in tree order.
std::vector<std::string> texts_of(const std::vector<DumpRow>& rows);
bool shows_text(const std::vector<DumpRow>& rows, std::string_view text);
// The rows strictly inside the row's widget.
std::vector<DumpRow> dump_below(const DumpRow& row);

class Frame {
public:
    explicit Frame(float width = 1280, float height = 800, kesto_ui::Theme theme = kesto_ui::Theme::dark());

    void lay_out(kesto_ui::widget::Widget& root);
    // Moves to the point, presses and releases the primary button; answers whether it was handled.
    bool click(kesto_ui::widget::Widget& root, double x, double y);
    bool send(kesto_ui::widget::Widget& root, const kesto_ui::InputEvent& event);

    kesto_ui::Theme theme;
    kesto_ui::text_render::TextRenderer text{1.0};
    layout::Tree tree;
    kesto_ui::widget::NodeRegistry registry;
    layout::NodeId node{};
    float width;
    float height;
};

// A widget built with a frame's context and a fresh pending list, laid out in that frame and dumped.
template <class W>
struct Laid {
    std::unique_ptr<Frame> frame;
    SharedPendingInvocations pending = new_pending_invocations();
    std::optional<W> root;
    std::vector<DumpRow> rows;

    // Activates the control as a click or a key press does and answers what it queued.
    std::vector<ControlIntent> activate(const DumpRow& row)
    {
        auto* widget = const_cast<kesto_ui::widget::Widget*>(row.widget);
        EXPECT_TRUE(widget->perform_action(kesto_ui::a11y::Action::Default)) << row.id << " " << row.name;
        return pending->take_invocations();
    }
};

// `build` (context, pending) answers the widget, or an optional of it.
template <class W, class Build>
Laid<W> lay_out_built(float width, float height, Build&& build)
{
    Laid<W> laid;
    laid.frame = std::make_unique<Frame>(width, height);
    kesto_ui::widget::LayoutContext ctx{laid.frame->theme, laid.frame->text};
    laid.root = build(ctx, laid.pending);
    if (laid.root) {
        laid.frame->lay_out(*laid.root);
        laid.rows = dump_tree(*laid.root);
    }
    return laid;
}

// The focusable widgets, in focus (tree) order, follow the reading order, and Enter and Space on
// each focused control but text inputs queue exactly one intent.
void expect_keyboard_reachable(Frame& frame, kesto_ui::widget::Widget& root, const std::vector<DumpRow>& rows,
                               PendingInvocations& pending);

} // namespace ambro::screens::probe
