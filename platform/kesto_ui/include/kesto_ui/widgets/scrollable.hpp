#pragma once

#include "kesto_ui/widgets/widget.hpp"

#include <concepts>
#include <memory>
#include <optional>

namespace kesto_ui::widget::scrollable {

// A scroll position that outlives the view tree: the application keeps one per key and hands it
// to every rebuild of the same page.
struct ScrollOffset {
    float x = 0;
    float y = 0;
};

using SharedOffset = std::shared_ptr<ScrollOffset>;

// A vertically scrolling viewport around one child. Wheel input moves the child by placing again,
// at the new offset, what is in view before or after the move: the layout is not solved again. Children outside the
// viewport are clipped and culled. Its `sync` narrows the frame's reach to the viewport and one viewport ahead, in the
// direction it last scrolled (down until it scrolls up).
class Scrollable final : public Widget {
public:
    template <std::derived_from<Widget> W>
    static Scrollable with_child(W child)
    {
        return Scrollable(std::make_unique<W>(std::move(child)));
    }
    explicit Scrollable(WidgetBox child);

    // The offset is read from and written to `offset`, so it survives rebuilds.
    Scrollable with_persisted_offset(SharedOffset offset) &&;

    // Width of the scrollbar track, in logical pixels.
    float scrollbar_width = 14;
    // Pixels per wheel line.
    float line_height = 48;

    double offset_y() const { return offset_->y; }
    double content_height() const { return content_height_; }
    // How often the child was placed again by scrolling alone (no layout solve).
    std::uint64_t scroll_placements() const { return scroll_placements_; }

    // Moves by `dy` pixels within the clamp; answers whether the offset changed. The child is
    // placed again when the tree is given.
    bool scroll_by(double dy, const layout::Tree* tree, layout::NodeId node);
    // How far a key moves the area: a line, a page, or to either end.
    std::optional<double> key_scroll(const KeyInput& key, const Modifiers& modifiers) const;

    // How the viewport's own pixels changed since it was last drawn: not at all (content inside may
    // have changed and reports itself), moved by scrolling alone (`dy` logical pixels up), or wholly.
    struct Repaint {
        bool whole = true;
        double dy = 0;
    };
    std::optional<Repaint> repaint() const;
    // The rows of the scrollbar's column a move of the viewport's pixels by `dy` leaves wrong: where
    // the thumb drawn last was carried to, and where the thumb is now. None without a thumb.
    std::optional<Rect> scrollbar_after_move(double dy) const;

    std::string_view type_name() const override { return "kesto_ui::widget::scrollable::Scrollable"; }
    std::string_view name() const override { return "Scrollable"; }
    void sync(FrameContext& frame) override;
    layout::NodeId build_layout(layout::Tree& tree, const LayoutContext& context, NodeRegistry& registry) override;
    void apply_layout(const layout::Tree& tree, layout::NodeId node, double origin_x, double origin_y) override;
    void draw(Scene& scene, const Affine& transform, text_render::TextRenderer& text, const Theme& theme,
              DrawContext& context) override;
    void draw_with_presence(Scene& scene, const Affine& transform, text_render::TextRenderer& text, const Theme& theme,
                            DrawContext& context, const PresenceContext& presence) override;
    void handle_event(EventContext& event, layout::NodeId node) override;
    void restore_pointer(std::optional<Point> pointer, bool pressed) override;
    std::span<const WidgetBox> children() const override { return {&child_, 1}; }
    std::span<WidgetBox> children_mut() override { return {&child_, 1}; }
    bool reveal_descendant(const Widget& target) override;
    Rect bounds() const override { return bounds_; }
    std::optional<Rect> child_clip_rect() const override { return bounds_; }
    std::optional<a11y::AccessNode> accessibility() const override;
    std::optional<WidgetState> get_state() const override;
    void set_state(const WidgetState& state) override;
    bool take_structure_dirty() override { return child_->take_structure_dirty(); }
    bool needs_redraw() const override { return needs_redraw_ || child_->needs_redraw(); }
    void mark_drawn() override;

private:
    double max_offset() const;
    void place_child(const layout::Tree& tree, layout::NodeId node);
    void place_child_in_view(const layout::Tree& tree, layout::NodeId node);
    Rect scroll_view() const;
    void paint_scrollbar(Scene& scene, const Affine& transform, const Theme& theme) const;
    // The scrollbar's thumb where the offset puts it, when the content overflows.
    std::optional<Rect> thumb() const;

    WidgetBox child_;
    SharedOffset offset_;
    Rect bounds_;
    double content_height_ = 0;
    std::optional<Point> pointer_;
    std::uint64_t scroll_placements_ = 0;
    // The solved tree the child was last placed from, while it stands, and whether that placing was a
    // scroll's, which leaves what it passed outside the view where it was.
    struct PlacedIn {
        const layout::Tree* tree = nullptr;
        layout::NodeId node{};
    };
    PlacedIn placed_in_;
    bool partly_placed_ = false;
    // The offset of the last drawn frame, and whether only scrolling changed the viewport since.
    double drawn_offset_ = 0;
    std::optional<Rect> drawn_thumb_;
    bool moved_only_ = false;
    bool needs_redraw_ = true;
    bool scrolled_up_ = false;
};

} // namespace kesto_ui::widget::scrollable
