#pragma once

// Queries that the watch, queue and search page tests read a laid-out tree through, on top of
// the shared off-screen frame and tree dump.

#include "screen_frame.hpp"

#include "library/model.hpp"
#include "widgets/pending_invocations.hpp"

#include <kesto_ui/paint/theme.hpp>
#include <kesto_ui/widgets/widget.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace ambro::screens::testing {

inline constexpr std::uint32_t window_width = 1280;
inline constexpr std::uint32_t window_height = 800;

// The rows of a dumped tree, looked up by id, label and widget name.
class Dump {
public:
    explicit Dump(std::vector<TreeRow> rows) : rows_(std::move(rows)) {}

    const std::vector<TreeRow>& rows() const { return rows_; }
    const TreeRow* by_id(std::string_view id) const;
    const TreeRow* by_label(std::string_view label) const;
    bool has_id(std::string_view id) const { return by_id(id) != nullptr; }
    bool has_label(std::string_view label) const { return by_label(label) != nullptr; }
    std::size_t count_labels_starting(std::string_view prefix) const;
    // Ids that start with the prefix, in tree order.
    std::vector<std::string> ids_with_prefix(std::string_view prefix) const;
    // Labels of the widgets with this name, in tree order.
    std::vector<std::string> labels_of(std::string_view name) const;
    // The rows of the subtree under the first widget with the id (itself included).
    Dump subtree(std::string_view id) const;
    std::string text() const { return tree_text(rows_); }

private:
    std::vector<TreeRow> rows_;
};

kesto_ui::Theme theme_at(float text_scale);

// One frame per text scale and size for the whole test run: building a text renderer (fonts)
// costs more than laying a page out.
ScreenFrame& shared_frame(float text_scale = 1.0f, std::uint32_t width = window_width,
                          std::uint32_t height = window_height);

// Shows the page in the frame (replacing what it held) and dumps the laid-out tree.
Dump show_page(ScreenFrame& frame, Scrollable page);

// Depth-first, for driving controls.
kesto_ui::widget::Widget* find_widget(kesto_ui::widget::Widget& root, std::string_view id);
kesto_ui::widget::Widget* find_labelled(kesto_ui::widget::Widget& root, std::string_view label);
kesto_ui::widget::Widget* find_first_named(kesto_ui::widget::Widget& root, std::string_view name);

// Runs the control's default accessibility action (what Enter, Space or a click does) and
// answers the intents it queued.
std::vector<ControlIntent> activate(kesto_ui::widget::Widget& control, const SharedPendingInvocations& pending);

struct Focusable {
    std::string id;
    std::string label;
};
// The focusable widgets in tree order, the order keyboard focus walks them.
std::vector<Focusable> focus_order(const kesto_ui::widget::Widget& root);

// The rows that reach beyond [0, right_edge) horizontally: text or controls drawn off the page.
std::vector<std::string> overflowing(const Dump& dump, double right_edge);

} // namespace ambro::screens::testing
