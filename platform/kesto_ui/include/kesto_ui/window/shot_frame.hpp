#pragma once

#include "kesto_ui/paint/forward.hpp"
#include "kesto_ui/paint/image.hpp"
#include "kesto_ui/paint/scene.hpp"
#include "kesto_ui/paint/theme.hpp"
#include "kesto_ui/text/text_render.hpp"
#include "kesto_ui/widgets/contexts.hpp"
#include "kesto_ui/widgets/event.hpp"
#include "kesto_ui/widgets/node_registry.hpp"

#include <layout/tree.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace kesto_ui::launch {

struct LayoutError {
    std::string message;
};

// An off-screen frame: lays a widget tree out at a fixed size, draws it into a scene and
// rasterises it, with no window. The basis of still images, benchmarks and picture tests.
class ShotFrame {
public:
    ShotFrame(std::uint32_t width, std::uint32_t height, Theme theme);

    void sync(widget::Widget& root);
    // Builds the tree's layout nodes afresh, solves them at the frame's size and places the widgets.
    std::expected<void, LayoutError> layout(widget::Widget& root);
    // Solves the nodes of the last `layout` again and places the widgets: everything when
    // `force`, else only what changed since (nothing, for an unchanged tree).
    std::expected<void, LayoutError> relayout(widget::Widget& root, bool force);
    // Hands one input event to the tree of the last `layout`, as the window does; answers whether a
    // widget handled it. A widget that asks for focus gets it.
    bool deliver(widget::Widget& root, const InputEvent& event, Modifiers modifiers = {},
                 widget::DispatchContext* dispatch = nullptr);
    // Records the visible widgets into `scene` and marks the tree drawn.
    void draw(widget::Widget& root);
    std::expected<Image, std::string> render();
    std::expected<void, std::string> write_png(const std::string& path);

    const Scene& scene() const { return scene_; }
    const Theme& theme() const { return theme_; }
    text_render::TextRenderer& text() { return text_; }
    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }

private:
    std::uint32_t width_;
    std::uint32_t height_;
    Theme theme_;
    text_render::TextRenderer text_;
    layout::Tree tree_;
    widget::NodeRegistry registry_;
    std::optional<layout::NodeId> frame_node_;
    std::optional<layout::NodeId> root_node_;
    widget::FrameContext frame_;
    Scene scene_;
};

} // namespace kesto_ui::launch
