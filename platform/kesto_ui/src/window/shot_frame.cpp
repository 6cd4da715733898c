#include "kesto_ui/window/shot_frame.hpp"

#include "kesto_ui/paint/raster.hpp"
#include "kesto_ui/widgets/widget.hpp"

#include <fmt/format.h>

#include <array>

namespace kesto_ui::launch {

ShotFrame::ShotFrame(std::uint32_t width, std::uint32_t height, Theme theme)
    : width_(width), height_(height), theme_(theme), text_(1.0), scene_(width, height)
{
}

void ShotFrame::sync(widget::Widget& root)
{
    root.sync(frame_);
    ++frame_.frame;
}

std::expected<void, LayoutError> ShotFrame::layout(widget::Widget& root)
{
    tree_.clear();
    registry_.clear();
    frame_node_.reset();
    root_node_.reset();
    widget::LayoutContext context{theme_, text_};
    layout::NodeId node = root.build_layout(tree_, context, registry_);

    layout::Style frame_style;
    frame_style.width = layout::Dimension::points(float(width_));
    frame_style.height = layout::Dimension::points(float(height_));
    std::array<layout::NodeId, 1> children{node};
    auto frame = tree_.new_node(frame_style, children);
    if (!frame) return std::unexpected(LayoutError{fmt::format("layout: {}", layout::describe(frame.error()))});
    frame_node_ = *frame;
    root_node_ = node;
    return relayout(root, false);
}

std::expected<void, LayoutError> ShotFrame::relayout(widget::Widget& root, bool force)
{
    if (!frame_node_ || !root_node_) return std::unexpected(LayoutError{"layout: the frame has not been laid out"});
    if (force) tree_.invalidate_all();
    auto computed = tree_.compute(*frame_node_, {layout::AvailableSpace::definite(float(width_)),
                                                 layout::AvailableSpace::definite(float(height_))});
    if (!computed) return std::unexpected(LayoutError{fmt::format("layout: {}", layout::describe(computed.error()))});
    root.apply_layout(tree_, *root_node_, 0.0, 0.0);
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
