/*
 * Helpers for page tests that show a page in a screen frame, then query it either as flat rows or
 * as live widgets. A dump is a snapshot for lookups by id, label or name, while the widget
 * searches return mutable pointers into the tree, needed to activate a control. Frames are shared
 * between callers asking for the same scale and size, so showing a page affects what later users
 * of that frame find there.
 */
#include "page_fixture.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <tuple>

namespace ambro::screens::testing {
namespace {

using kesto_ui::widget::Widget;

// Depth first, testing a widget before its children, so the outermost match on the first matching
// branch wins. The root itself can be the answer.
Widget* find_first(Widget& root, const std::function<bool(const Widget&)>& match)
{
    if (match(root)) return &root;
    for (auto& child : root.children_mut())
        if (Widget* found = find_first(*child, match)) return found;
    return nullptr;
}

} // namespace

const TreeRow* Dump::by_id(std::string_view id) const
{
    for (const TreeRow& row : rows_)
        if (row.id == id) return &row;
    return nullptr;
}

const TreeRow* Dump::by_label(std::string_view label) const
{
    for (const TreeRow& row : rows_)
        if (row.label == label) return &row;
    return nullptr;
}

std::size_t Dump::count_labels_starting(std::string_view prefix) const
{
    std::size_t count = 0;
    for (const TreeRow& row : rows_)
        if (row.label.starts_with(prefix)) ++count;
    return count;
}

std::vector<std::string> Dump::ids_with_prefix(std::string_view prefix) const
{
    std::vector<std::string> ids;
    for (const TreeRow& row : rows_)
        if (row.id.starts_with(prefix)) ids.push_back(row.id);
    return ids;
}

std::vector<std::string> Dump::labels_of(std::string_view name) const
{
    std::vector<std::string> labels;
    for (const TreeRow& row : rows_)
        if (row.name == name) labels.push_back(row.label);
    return labels;
}

// Relies on rows being in tree order: the descendants are the unbroken run of deeper rows after
// the match. With depths 0, 1, 2, 2, 1, starting at the second row takes three rows and stops at
// the last. Depths are kept as they were, and an unknown id gives an empty dump.
Dump Dump::subtree(std::string_view id) const
{
    std::vector<TreeRow> out;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].id != id) continue;
        out.push_back(rows_[i]);
        for (std::size_t j = i + 1; j < rows_.size() && rows_[j].depth > rows_[i].depth; ++j) out.push_back(rows_[j]);
        break;
    }
    return Dump(std::move(out));
}

kesto_ui::Theme theme_at(float text_scale)
{
    kesto_ui::Theme theme = kesto_ui::Theme::dark();
    theme.text_scale = text_scale;
    return theme;
}

ScreenFrame& shared_frame(float text_scale, std::uint32_t width, std::uint32_t height)
{
    static std::map<std::tuple<float, std::uint32_t, std::uint32_t>, std::unique_ptr<ScreenFrame>> frames;
    // Looking up a new key inserts a null pointer, which the next line fills. The frame then stays
    // at the same address until the program ends, so references to it remain valid.
    auto& frame = frames[{text_scale, width, height}];
    if (!frame) frame = std::make_unique<ScreenFrame>(theme_at(text_scale), width, height);
    return *frame;
}

Dump show_page(ScreenFrame& frame, Scrollable page)
{
    // A failure is recorded but does not stop here, so a dump is returned either way.
    EXPECT_TRUE(frame.show(std::move(page)));
    return Dump(frame.tree());
}

Widget* find_widget(Widget& root, std::string_view id)
{
    // A widget without an id never matches, not even when the id asked for is empty.
    return find_first(root, [id](const Widget& widget) { return widget.id() == id; });
}

Widget* find_labelled(Widget& root, std::string_view label)
{
    return find_first(root, [label](const Widget& widget) {
        auto node = widget.accessibility();
        return node && node->name == label;
    });
}

Widget* find_first_named(Widget& root, std::string_view name)
{
    return find_first(root, [name](const Widget& widget) { return widget.name() == name; });
}

// Returns whatever the list holds, so intents queued earlier and not yet taken would be included.
std::vector<ControlIntent> activate(Widget& control, const SharedPendingInvocations& pending)
{
    EXPECT_TRUE(control.perform_action(kesto_ui::a11y::Action::Default));
    return pending->take_invocations();
}

std::vector<Focusable> focus_order(const Widget& root)
{
    std::vector<Focusable> out;
    for (const Widget* widget : find_all(root, [](const Widget& w) { return w.is_focusable(); })) {
        // A focusable widget without an id or a name still gets an entry, which lets a test notice
        // it.
        Focusable entry;
        if (auto id = widget->id()) entry.id = std::string(*id);
        if (auto node = widget->accessibility(); node && node->name) entry.label = *node->name;
        out.push_back(std::move(entry));
    }
    return out;
}

// An empty result means that the rows fit. With a right edge of 640, a row ending at 640.4 is
// accepted and one ending at 641 is reported with its extent.
std::vector<std::string> overflowing(const Dump& dump, double right_edge)
{
    std::vector<std::string> out;
    for (const TreeRow& row : dump.rows()) {
        if (row.bounds.x0 < -0.5 || row.bounds.x1 > right_edge + 0.5)
            out.push_back(fmt::format("{} id={} label={:?} [{:.1f} .. {:.1f}]", row.name, row.id, row.label,
                                      row.bounds.x0, row.bounds.x1));
    }
    return out;
}

} // namespace ambro::screens::testing
