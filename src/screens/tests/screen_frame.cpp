/*
 * Turns a widget tree into plain rows and text, searches it, wraps a page in the application's
 * chrome, and lays out and saves frames off screen. A test shows a root in a ScreenFrame first;
 * sync and layout give the widgets their bounds, and only then do dumps and pictures mean
 * anything. Dumping and searching share one order, parent before children, so the first match is
 * also the topmost row in a dump. Failures come back as false or as an error text, where an empty
 * text means success.
 */
#include "screen_frame.hpp"

#include "screens/screens.hpp"

#include <kesto_ui/widgets/nav_split.hpp>
#include <kesto_ui/widgets/text.hpp>

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace ambro::screens::testing {
namespace {

using kesto_ui::widget::Widget;

// The row is added before the children are visited, which gives tree order. A widget without an
// id, an accessibility node or a name in that node leaves the matching string empty.
void walk(const Widget& widget, int depth, std::vector<TreeRow>& rows)
{
    TreeRow row;
    row.depth = depth;
    row.name = widget.name();
    if (auto id = widget.id()) row.id = *id;
    if (auto node = widget.accessibility(); node && node->name) row.label = *node->name;
    row.bounds = widget.bounds();
    rows.push_back(std::move(row));
    for (const auto& child : widget.children()) walk(*child, depth + 1, rows);
}

// Goes on below a widget that matched, so nested matches are collected too.
void collect(const Widget& widget, const std::function<bool(const Widget&)>& match, std::vector<const Widget*>& out)
{
    if (match(widget)) out.push_back(&widget);
    for (const auto& child : widget.children()) collect(*child, match, out);
}

} // namespace

std::vector<TreeRow> dump_tree(const Widget& root)
{
    std::vector<TreeRow> rows;
    walk(root, 0, rows);
    return rows;
}

std::string tree_text(const std::vector<TreeRow>& rows)
{
    std::string out;
    for (const TreeRow& row : rows) {
        out += std::string(std::size_t(row.depth) * 2, ' ');
        out += row.name;
        if (!row.id.empty()) out += fmt::format(" [{}]", row.id);
        if (!row.label.empty()) out += fmt::format(" \"{}\"", row.label);
        // Position and size are rounded separately, so they need not add up to the rounded right
        // edge: from 0.4 to 10.6 prints as x 0 and width 10, though 10.6 rounds to 11.
        out += fmt::format(" ({},{} {}x{})\n", std::lround(row.bounds.x0), std::lround(row.bounds.y0),
                           std::lround(row.bounds.width()), std::lround(row.bounds.height()));
    }
    return out;
}

const Widget* find_by_id(const Widget& root, std::string_view id)
{
    // The searched id is wrapped in an optional so that a widget without an id matches nothing,
    // not even an empty string.
    auto found = find_all(root, [id](const Widget& w) { return w.id() == std::optional<std::string_view>(id); });
    return found.empty() ? nullptr : found.front();
}

std::vector<const Widget*> find_all(const Widget& root, const std::function<bool(const Widget&)>& match)
{
    std::vector<const Widget*> out;
    collect(root, match, out);
    return out;
}

std::vector<const Widget*> find_named(const Widget& root, std::string_view name)
{
    return find_all(root, [name](const Widget& w) { return w.name() == name; });
}

std::vector<std::string> texts_of(const Widget& root)
{
    std::vector<std::string> out;
    // The cast is unchecked and relies on the name "Text" being used by the Text widget alone.
    for (const Widget* w : find_named(root, "Text")) out.push_back(static_cast<const Text*>(w)->content());
    return out;
}

Flex app_shell(const AmbroModel& model, const LayoutContext& ctx, const SharedPendingInvocations& pending,
               Scrollable page, const ShellOptions& options)
{
    Flex content = Flex::column().with_child(std::move(page));
    content.width = Length::fill();
    content.height = Length::fill();
    content.grow = 1;
    content.clip = true;
    kesto_ui::widget::nav_split::NavSplit split(std::make_unique<Flex>(nav_rail(model.screen, ctx, options.rail_width)),
                                                std::make_unique<Flex>(std::move(content)));
    // The same width the rail was built with above; the two must agree.
    split.rail_width = static_cast<float>(options.rail_width);
    auto search = std::make_shared<kesto_ui::state::LocalState<std::string>>(std::string());
    Flex outer =
        Flex::column()
            .with_child(top_bar(model.fetch_status, ctx, pending, options.can_go_back, search, options.compact))
            .with_child(std::move(split));
    outer.width = Length::fill();
    outer.height = Length::fill();
    return outer;
}

ScreenFrame::ScreenFrame(kesto_ui::Theme theme, std::uint32_t width, std::uint32_t height)
    : frame_(width, height, theme)
{
}

bool ScreenFrame::show_boxed(kesto_ui::widget::WidgetBox root)
{
    // Destroys the previous root, so pointers and references into the old tree end here. Until the
    // first call there is no root, and root(), tree() and write_png() must not be used.
    root_ = std::move(root);
    frame_.sync(*root_);
    return frame_.layout(*root_).has_value();
}

std::string ScreenFrame::write_png(const std::string& path)
{
    frame_.draw(*root_);
    auto written = frame_.write_png(path);
    return written ? std::string() : written.error();
}

std::string shots_folder()
{
    const char* folder = std::getenv("AMBRO_SCREEN_SHOTS");
    return folder ? std::string(folder) : std::string();
}

std::string keep_picture(ScreenFrame& frame, const std::string& name)
{
    std::string folder = shots_folder();
    if (folder.empty()) return {};
    std::error_code error;
    // With an error code passed in, a failure is returned as text instead of thrown. A folder that
    // already exists is no error.
    std::filesystem::create_directories(folder, error);
    if (error) return error.message();
    return frame.write_png(folder + "/" + name + ".png");
}

} // namespace ambro::screens::testing
