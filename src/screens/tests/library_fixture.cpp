/*
 * Flattens a widget tree into rows, parent before children, and drives the same tree with layout
 * and synthetic input. The lookups work on those rows, whose raw widget pointers lead back to the
 * live widgets, so the tree must outlive them. Bounds are copied when the dump is made, so a page
 * is laid out through the frame first and dumped after. Events also come after layout, because
 * they use the tree and node it stored.
 */
#include "library_fixture.hpp"

#include <kesto_ui/widgets/flex.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace ambro::screens::probe {
namespace {

void walk(const kesto_ui::widget::Widget& widget, std::vector<DumpRow>& rows)
{
    DumpRow row;
    row.type = std::string(widget.name());
    if (auto id = widget.id()) row.id = std::string(*id);
    // The flex label goes in first, and an accessibility name, when there is one, overwrites it
    // below. A flex whose node has no name keeps its label.
    if (const auto* flex = dynamic_cast<const kesto_ui::widget::flex::Flex*>(&widget)) {
        if (flex->label) row.name = *flex->label;
    }
    if (auto node = widget.accessibility()) {
        if (node->name) row.name = *node->name;
        row.value = node->value;
    }
    row.bounds = widget.bounds();
    row.focusable = widget.is_focusable();
    row.widget = &widget;
    rows.push_back(std::move(row));
    for (const auto& child : widget.children()) walk(*child, rows);
}

} // namespace

std::vector<DumpRow> dump_tree(const kesto_ui::widget::Widget& root)
{
    std::vector<DumpRow> rows;
    walk(root, rows);
    return rows;
}

// Gives the first match in tree order as a pointer into `rows`, valid while that vector is
// unchanged, or null.
const DumpRow* find_id(const std::vector<DumpRow>& rows, std::string_view id)
{
    auto found = std::ranges::find_if(rows, [&](const DumpRow& row) { return row.id == id; });
    return found == rows.end() ? nullptr : &*found;
}

const DumpRow* find_name(const std::vector<DumpRow>& rows, std::string_view name)
{
    auto found = std::ranges::find_if(rows, [&](const DumpRow& row) { return row.name == name; });
    return found == rows.end() ? nullptr : &*found;
}

std::vector<std::string> texts_of(const std::vector<DumpRow>& rows)
{
    std::vector<std::string> texts;
    for (const DumpRow& row : rows) {
        if (row.type == "Text") texts.push_back(row.name);
    }
    return texts;
}

bool shows_text(const std::vector<DumpRow>& rows, std::string_view text)
{
    return std::ranges::any_of(rows, [&](const DumpRow& row) { return row.type == "Text" && row.name == text; });
}

// Walks the live children again instead of slicing an earlier dump, so the row's widget pointer
// must be set and still valid.
std::vector<DumpRow> dump_below(const DumpRow& row)
{
    std::vector<DumpRow> rows;
    for (const auto& child : row.widget->children()) walk(*child, rows);
    return rows;
}

Frame::Frame(float width, float height, kesto_ui::Theme theme) : theme(theme), width(width), height(height) {}

void Frame::lay_out(kesto_ui::widget::Widget& root)
{
    // Clearing both lets one frame lay out repeatedly without nodes left from the previous run.
    tree.clear();
    registry.clear();
    kesto_ui::widget::LayoutContext context{theme, text};
    node = root.build_layout(tree, context, registry);
    layout::Style frame;
    frame.width = layout::Dimension::points(width);
    frame.height = layout::Dimension::points(height);
    // The page's node is wrapped in a node of exactly the window's size, and the computation
    // starts from that outer node.
    std::array<layout::NodeId, 1> children{node};
    auto frame_node = tree.new_node(frame, children);
    // A failed assertion returns from here, so the widgets get no new bounds.
    ASSERT_TRUE(frame_node.has_value());
    ASSERT_TRUE(
        tree.compute(*frame_node, {layout::AvailableSpace::definite(width), layout::AvailableSpace::definite(height)}));
    root.apply_layout(tree, node, 0, 0);
}

bool Frame::send(kesto_ui::widget::Widget& root, const kesto_ui::InputEvent& event)
{
    bool handled = false;
    std::optional<layout::NodeId> focus;
    kesto_ui::widget::EventContext context{event, {}, handled, focus, 1.0, tree, nullptr};
    root.handle_event(context, node);
    return handled;
}

bool Frame::click(kesto_ui::widget::Widget& root, double x, double y)
{
    send(root, kesto_ui::PointerMoved{{x, y}});
    send(root, kesto_ui::PointerPressed{{x, y}, kesto_ui::PointerButton::Primary});
    // The answer is the release's alone; those for the move and the press are dropped.
    return send(root, kesto_ui::PointerReleased{{x, y}, kesto_ui::PointerButton::Primary});
}

void expect_keyboard_reachable(Frame& frame, kesto_ui::widget::Widget& root, const std::vector<DumpRow>& rows,
                               PendingInvocations& pending)
{
    std::vector<const DumpRow*> controls;
    for (const DumpRow& row : rows) {
        if (row.focusable && row.type != "Scrollable") controls.push_back(&row);
    }
    ASSERT_FALSE(controls.empty());
    for (std::size_t i = 1; i < controls.size(); ++i) {
        const auto& before = controls[i - 1]->bounds;
        const auto& after = controls[i]->bounds;
        // A control may start higher than the one before it if it stands to its right on the same
        // line. With the first at y 100 to 140 ending at x 200, one at y 90 and x 210 fails
        // `below` but passes `same_line_right`.
        bool below = after.y0 >= before.y0 - 0.5;
        bool same_line_right = after.y0 < before.y1 && after.x0 >= before.x1;
        EXPECT_TRUE(below || same_line_right) << controls[i - 1]->name << " then " << controls[i]->name;
    }
    for (const DumpRow* control : controls) {
        if (control->type == "TextInput") continue;
        for (kesto_ui::NamedKey key : {kesto_ui::NamedKey::Enter, kesto_ui::NamedKey::Space}) {
            auto* widget = const_cast<kesto_ui::widget::Widget*>(control->widget);
            // Focus is set by hand and removed before the next control, so a key meets one focused
            // control at a time. `pending` must be empty on entry, or the first count includes
            // older intents.
            widget->set_focus(true);
            EXPECT_TRUE(frame.send(root, kesto_ui::KeyInput{key, true})) << control->name;
            widget->set_focus(false);
            EXPECT_EQ(pending.take_invocations().size(), 1u) << control->name;
        }
    }
}

} // namespace ambro::screens::probe
