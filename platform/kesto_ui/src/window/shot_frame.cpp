/*
 * Lays out, drives and rasterizes a widget tree at a fixed size and scale 1.0, with no window. A
 * layout builds the nodes and solves them, and later relayouts and events work on those nodes, so
 * both are refused until a build has succeeded. Drawing fills a scene that rendering only reads:
 * draw again after a change, or the image shows the earlier state.
 */
#include "kesto_ui/window/shot_frame.hpp"

#include "frame_layout.hpp"

#include "kesto_ui/paint/raster.hpp"
#include "kesto_ui/widgets/widget.hpp"

#include <fmt/format.h>

namespace kesto_ui::launch {

ShotFrame::ShotFrame(std::uint32_t width, std::uint32_t height, Theme theme)
    : width_(width), height_(height), theme_(theme), text_(1.0), scene_(width, height)
{
}

void ShotFrame::sync(widget::Widget& root)
{
    // The counter goes up after the sync, so the first sync sees its starting value.
    root.sync(frame_);
    ++frame_.frame;
}

std::expected<void, LayoutError> ShotFrame::layout(widget::Widget& root)
{
    // Dropped before the build, so that after a failed one relayout and deliver refuse instead of
    // using ids of the earlier tree.
    frame_node_.reset();
    root_node_.reset();
    auto built = build_frame(root, widget::LayoutContext{theme_, text_}, Size{double(width_), double(height_)}, tree_,
                             registry_);
    if (!built.frame)
        return std::unexpected(LayoutError{fmt::format("layout: {}", layout::describe(built.frame.error()))});
    frame_node_ = *built.frame;
    root_node_ = built.root;
    return relayout(root, false);
}

std::expected<void, LayoutError> ShotFrame::relayout(widget::Widget& root, bool force)
{
    if (!frame_node_ || !root_node_) return std::unexpected(LayoutError{"layout: the frame has not been laid out"});
    if (force) tree_.invalidate_all();
    auto solved = solve_frame(root, *root_node_, *frame_node_, Size{double(width_), double(height_)}, Measured::Keep,
                              tree_, registry_);
    if (!solved) return std::unexpected(LayoutError{fmt::format("layout: {}", layout::describe(solved.error()))});
    return {};
}

bool ShotFrame::deliver(widget::Widget& root, const InputEvent& event, Modifiers modifiers,
                        widget::DispatchContext* dispatch)
{
    if (!root_node_) return false;
    bool handled = false;
    std::optional<layout::NodeId> focus_request;
    widget::EventContext context{event, modifiers, handled, focus_request, 1.0, tree_, dispatch};
    root.handle_event(context, *root_node_);
    // Widgets ask for focus by node id during dispatch; it is given once dispatch has returned,
    // and an id the registry does not know is ignored.
    if (focus_request)
        if (auto* focused = registry_.find(*focus_request)) focused->set_focus(true);
    return handled;
}

void ShotFrame::draw(widget::Widget& root)
{
    scene_.clear();
    widget::DrawContext context;
    widget::PresenceContext presence{Rect{0, 0, double(width_), double(height_)}};
    root.draw_with_presence(scene_, Affine{}, text_, theme_, context, presence);
    root.mark_drawn();
}

std::expected<Image, std::string> ShotFrame::render()
{
    return raster::rasterize(scene_, text_, {width_, height_, 1.0, theme_.background});
}

std::expected<void, std::string> ShotFrame::write_png(const std::string& path)
{
    auto image = render();
    if (!image) return std::unexpected(image.error());
    return kesto_ui::write_png(*image, path);
}

} // namespace kesto_ui::launch
