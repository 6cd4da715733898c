#pragma once

// Off-screen frames for screen tests: build a page (alone or inside the application's chrome),
// lay it out at a window size, dump its tree and render it to PNG.

#include "screens/builders.hpp"

#include <kesto_ui/paint/theme.hpp>
#include <kesto_ui/window/shot_frame.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ambro::screens::testing {

// One widget of a laid-out tree: its depth, short type name, id, accessible name and bounds.
struct TreeRow {
    int depth = 0;
    std::string name;
    std::string id;
    std::string label;
    kesto_ui::Rect bounds;
};

std::vector<TreeRow> dump_tree(const kesto_ui::widget::Widget& root);
// One row per line: indentation, name, [id], "label" and the bounds rounded to whole pixels.
std::string tree_text(const std::vector<TreeRow>& rows);

// Depth-first, in child order.
const kesto_ui::widget::Widget* find_by_id(const kesto_ui::widget::Widget& root, std::string_view id);
std::vector<const kesto_ui::widget::Widget*>
find_all(const kesto_ui::widget::Widget& root, const std::function<bool(const kesto_ui::widget::Widget&)>& match);
std::vector<const kesto_ui::widget::Widget*> find_named(const kesto_ui::widget::Widget& root, std::string_view name);
// The contents of every Text below `root`, in tree order.
std::vector<std::string> texts_of(const kesto_ui::widget::Widget& root);

// The application's frame around a page: the top bar above the rail beside the page.
struct ShellOptions {
    double rail_width = 86;
    bool can_go_back = false;
    bool compact = false;
};
Flex app_shell(const AmbroModel& model, const LayoutContext& ctx, const SharedPendingInvocations& pending,
               Scrollable page, const ShellOptions& options = {});

// A window-sized off-screen frame holding one root widget.
class ScreenFrame {
public:
    explicit ScreenFrame(kesto_ui::Theme theme = kesto_ui::Theme::dark(), std::uint32_t width = 1280,
                         std::uint32_t height = 800);

    // The context builders read; valid as long as the frame lives.
    LayoutContext context() { return LayoutContext{frame_.theme(), frame_.text()}; }

    // Takes the root, syncs and lays it out at the frame's size; false when the layout failed.
    template <class W>
    bool show(W root)
    {
        return show_boxed(std::make_unique<W>(std::move(root)));
    }
    bool show_boxed(kesto_ui::widget::WidgetBox root);

    kesto_ui::widget::Widget& root() { return *root_; }
    kesto_ui::launch::ShotFrame& shot() { return frame_; }
    std::vector<TreeRow> tree() const { return dump_tree(*root_); }
    // Draws and writes the frame; the error text on failure.
    std::string write_png(const std::string& path);

private:
    kesto_ui::launch::ShotFrame frame_;
    kesto_ui::widget::WidgetBox root_;
};

// The folder named by AMBRO_SCREEN_SHOTS, where tests leave pictures to look at; empty when unset.
std::string shots_folder();
// Writes "{name}.png" there when the folder is set; the error text, empty on success.
std::string keep_picture(ScreenFrame& frame, const std::string& name);

} // namespace ambro::screens::testing
