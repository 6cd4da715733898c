#pragma once

// Lays a page out off-screen at the application's window size and flattens the laid-out tree
// into rows (depth, widget name, id, accessible label, bounds) that tests read as tables.

#include "model.hpp"
#include "pending_invocations.hpp"

#include <kesto_ui/shot_frame.hpp>
#include <kesto_ui/theme.hpp>
#include <kesto_ui/widget/widget.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ambro::screens::testing {

struct DumpRow {
    int depth = 0;
    std::string name;
    std::string id;
    std::string label;
    kesto_ui::Rect bounds;
    bool focusable = false;
};

// Depth-first, in child order.
std::vector<DumpRow> dump_tree(const kesto_ui::widget::Widget& root);
std::string format_rows(const std::vector<DumpRow>& rows);

class Dump {
public:
    explicit Dump(std::vector<DumpRow> rows) : rows_(std::move(rows)) {}

    const std::vector<DumpRow>& rows() const { return rows_; }
    const DumpRow* by_id(std::string_view id) const;
    const DumpRow* by_label(std::string_view label) const;
    bool has_id(std::string_view id) const { return by_id(id) != nullptr; }
    bool has_label(std::string_view label) const { return by_label(label) != nullptr; }
    // Ids that start with the prefix, in tree order.
    std::vector<std::string> ids_with_prefix(std::string_view prefix) const;
    // Labels of the widgets with this name, in tree order.
    std::vector<std::string> labels_of(std::string_view name) const;
    // The rows of the subtree under the first widget with the id (itself included).
    Dump subtree(std::string_view id) const;
    std::string text() const { return format_rows(rows_); }

private:
    std::vector<DumpRow> rows_;
};

inline constexpr std::uint32_t window_width = 1280;
inline constexpr std::uint32_t window_height = 800;

kesto_ui::Theme theme_at(float text_scale);

// An off-screen frame with the theme its pages are built against.
class PageFrame {
public:
    explicit PageFrame(float text_scale = 1.0f, std::uint32_t width = window_width,
                       std::uint32_t height = window_height);
    PageFrame(kesto_ui::Theme theme, std::uint32_t width, std::uint32_t height);
    // One frame per text scale and size for the whole test run: building a text renderer (fonts)
    // costs more than laying a page out.
    static PageFrame& shared(float text_scale = 1.0f, std::uint32_t width = window_width,
                             std::uint32_t height = window_height);

    kesto_ui::widget::LayoutContext ctx() { return {frame_.theme(), frame_.text()}; }
    // Syncs and lays the page out at the frame's size; the rows of the laid-out tree.
    Dump lay_out(kesto_ui::widget::Widget& page);
    // Draws the laid-out page; writes it as PNG under the build folder when the environment asks
    // for pictures (AMBRO_PAGE_PICTURES) and answers the path written.
    std::optional<std::string> picture(kesto_ui::widget::Widget& page, std::string_view name);

private:
    kesto_ui::launch::ShotFrame frame_;
};

// The first widget with the id, depth-first.
kesto_ui::widget::Widget* find_widget(kesto_ui::widget::Widget& root, std::string_view id);
// The first widget of the type with this short name.
kesto_ui::widget::Widget* find_named(kesto_ui::widget::Widget& root, std::string_view name);
// The first widget whose accessible label is `label`.
kesto_ui::widget::Widget* find_labelled(kesto_ui::widget::Widget& root, std::string_view label);
// Runs the control's default accessibility action (what Enter, Space or a click does) and
// answers the intents it queued.
std::vector<ControlIntent> activate(kesto_ui::widget::Widget& control, const SharedPendingInvocations& pending);

// The rows that reach beyond [0, right_edge) horizontally: text or controls drawn off the page.
std::vector<std::string> overflowing(const Dump& dump, double right_edge);

} // namespace ambro::screens::testing
