#include "page_fixture.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <tuple>

namespace ambro::screens::testing {

std::vector<DumpRow> dump_tree(const kesto_ui::widget::Widget& root)
{
    std::vector<DumpRow> rows;
    std::function<void(const kesto_ui::widget::Widget&, int)> walk = [&](const kesto_ui::widget::Widget& widget,
                                                                         int depth) {
        DumpRow row;
        row.depth = depth;
        row.name = std::string(widget.name());
        if (auto id = widget.id()) row.id = std::string(*id);
        if (auto node = widget.accessibility(); node && node->name) row.label = *node->name;
        row.bounds = widget.bounds();
        row.focusable = widget.is_focusable();
        rows.push_back(std::move(row));
        for (const auto& child : widget.children()) walk(*child, depth + 1);
    };
    walk(root, 0);
    return rows;
}

std::string format_rows(const std::vector<DumpRow>& rows)
{
    std::string out;
    for (const DumpRow& row : rows) {
        out += fmt::format("{:{}}{} id={} label={:?}{} [{:.1f} {:.1f} {:.1f} {:.1f}]\n", "", row.depth * 2, row.name,
                           row.id, row.label, row.focusable ? " focusable" : "", row.bounds.x0, row.bounds.y0,
                           row.bounds.x1, row.bounds.y1);
    }
    return out;
}

const DumpRow* Dump::by_id(std::string_view id) const
{
    for (const DumpRow& row : rows_)
        if (row.id == id) return &row;
    return nullptr;
}

const DumpRow* Dump::by_label(std::string_view label) const
{
    for (const DumpRow& row : rows_)
        if (row.label == label) return &row;
    return nullptr;
}

std::vector<std::string> Dump::ids_with_prefix(std::string_view prefix) const
{
    std::vector<std::string> ids;
    for (const DumpRow& row : rows_)
        if (row.id.starts_with(prefix)) ids.push_back(row.id);
    return ids;
}

std::vector<std::string> Dump::labels_of(std::string_view name) const
{
    std::vector<std::string> labels;
    for (const DumpRow& row : rows_)
        if (row.name == name) labels.push_back(row.label);
    return labels;
}

Dump Dump::subtree(std::string_view id) const
{
    std::vector<DumpRow> out;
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

PageFrame::PageFrame(float text_scale, std::uint32_t width, std::uint32_t height)
    : frame_(width, height, theme_at(text_scale))
{
}

PageFrame::PageFrame(kesto_ui::Theme theme, std::uint32_t width, std::uint32_t height) : frame_(width, height, theme) {}

PageFrame& PageFrame::shared(float text_scale, std::uint32_t width, std::uint32_t height)
{
    static std::map<std::tuple<float, std::uint32_t, std::uint32_t>, std::unique_ptr<PageFrame>> frames;
    auto& frame = frames[{text_scale, width, height}];
    if (!frame) frame = std::make_unique<PageFrame>(text_scale, width, height);
    return *frame;
}

Dump PageFrame::lay_out(kesto_ui::widget::Widget& page)
{
    frame_.sync(page);
    auto laid_out = frame_.layout(page);
    EXPECT_TRUE(laid_out.has_value()) << (laid_out ? "" : laid_out.error().message);
    return Dump(dump_tree(page));
}

std::optional<std::string> PageFrame::picture(kesto_ui::widget::Widget& page, std::string_view name)
{
    frame_.draw(page);
    if (!std::getenv("AMBRO_PAGE_PICTURES")) return std::nullopt;
    std::filesystem::path dir = std::filesystem::path(AMBRO_BINARY_DIR) / "page_pictures";
    std::filesystem::create_directories(dir);
    std::string path = (dir / fmt::format("{}.png", name)).string();
    auto written = frame_.write_png(path);
    EXPECT_TRUE(written.has_value()) << (written ? "" : written.error());
    return path;
}

namespace {

kesto_ui::widget::Widget* find_first(kesto_ui::widget::Widget& root,
                                     const std::function<bool(const kesto_ui::widget::Widget&)>& match)
{
    if (match(root)) return &root;
    for (auto& child : root.children_mut())
        if (auto* found = find_first(*child, match)) return found;
    return nullptr;
}

} // namespace

kesto_ui::widget::Widget* find_widget(kesto_ui::widget::Widget& root, std::string_view id)
{
    return find_first(root, [id](const kesto_ui::widget::Widget& widget) { return widget.id() == id; });
}

kesto_ui::widget::Widget* find_named(kesto_ui::widget::Widget& root, std::string_view name)
{
    return find_first(root, [name](const kesto_ui::widget::Widget& widget) { return widget.name() == name; });
}

kesto_ui::widget::Widget* find_labelled(kesto_ui::widget::Widget& root, std::string_view label)
{
    return find_first(root, [label](const kesto_ui::widget::Widget& widget) {
        auto node = widget.accessibility();
        return node && node->name == label;
    });
}

std::vector<ControlIntent> activate(kesto_ui::widget::Widget& control, const SharedPendingInvocations& pending)
{
    EXPECT_TRUE(control.perform_action(kesto_ui::a11y::Action::Default));
    return pending->take_invocations();
}

std::vector<std::string> overflowing(const Dump& dump, double right_edge)
{
    std::vector<std::string> out;
    for (const DumpRow& row : dump.rows()) {
        if (row.bounds.x0 < -0.5 || row.bounds.x1 > right_edge + 0.5)
            out.push_back(fmt::format("{} id={} label={:?} [{:.1f} .. {:.1f}]", row.name, row.id, row.label,
                                      row.bounds.x0, row.bounds.x1));
    }
    return out;
}

} // namespace ambro::screens::testing
