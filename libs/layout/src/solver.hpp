#pragma once

#include "layout/tree.hpp"
#include "node.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace layout {

enum class Mode { Size, Layout };

// One sizing or layout question about a node. `known` is the border-box size the caller fixed;
// `parent` the containing block's inner size for percentages; `own_size` false asks for the
// content-based size, ignoring the node's own width/height (automatic minimum sizes need that).
struct Request {
    KnownDimensions known;
    KnownDimensions parent;
    AvailableSize available;
    Mode mode = Mode::Size;
    bool own_size = true;
};

inline std::optional<float> resolve(Dimension d, std::optional<float> base)
{
    switch (d.kind) {
    case Dimension::Kind::Points: return d.value;
    case Dimension::Kind::Percent:
        if (base) return *base * d.value;
        return std::nullopt;
    case Dimension::Kind::Auto: return std::nullopt;
    }
    return std::nullopt;
}

// CSS clamping: the minimum wins over the maximum.
inline float clamp_size(float v, std::optional<float> min, std::optional<float> max)
{
    if (max && v > *max) v = *max;
    if (min && v < *min) v = *min;
    return v;
}

inline AvailableSpace shrink_space(AvailableSpace space, float by)
{
    if (!space.is_definite()) return space;
    return AvailableSpace::definite(std::max(0.0f, space.value - by));
}

inline std::optional<float> inner(std::optional<float> outer, float padding)
{
    if (!outer) return std::nullopt;
    return std::max(0.0f, *outer - padding);
}

// Width fitted into an available space from intrinsic sizes (CSS fit-content).
inline float fit_content(AvailableSpace space, float min_content, float max_content)
{
    switch (space.kind) {
    case AvailableSpace::Kind::MinContent: return min_content;
    case AvailableSpace::Kind::MaxContent: return max_content;
    case AvailableSpace::Kind::Definite: return std::min(max_content, std::max(min_content, space.value));
    }
    return max_content;
}

inline float padding_x(const Style& s) { return s.padding.left + s.padding.right; }
inline float padding_y(const Style& s) { return s.padding.top + s.padding.bottom; }

class Solver {
public:
    explicit Solver(Tree& tree) : tree_(tree) {}

    void compute_root(std::uint32_t root, AvailableSize available);
    Size compute(std::uint32_t node, const Request& request);

    detail::Node& node(std::uint32_t index) { return tree_.nodes_[index]; }
    void place(std::uint32_t index, Point location) { node(index).layout.location = location; }

    // Intrinsic width contributions of a child to a container of inner width `parent_width`.
    float width_contribution(std::uint32_t child, std::optional<float> parent_width, AvailableSpace::Kind kind);

    // Whether a child takes part in its container's flow; a hidden one is zeroed during layout.
    bool in_flow(std::uint32_t child, Mode mode);

    // Records a container's content size: its in-flow extent plus end padding (when it has in-flow
    // children), then its absolutely positioned children, which it sizes and places in `outer`.
    void finish_content(std::uint32_t container, Size outer, Size in_flow, bool has_in_flow);

private:
    Size dispatch(std::uint32_t index, const Request& request);
    Size compute_leaf(std::uint32_t index, const Request& request);
    void hide_subtree(std::uint32_t index);
    void layout_absolute_children(std::uint32_t container, Size box, Size& content);

    Tree& tree_;
};

// Inner width of a container sized from its content, within its own min/max widths.
float clamp_inner_width(const Style& s, const Request& request, float inner_width);
// Border-box height of a container from its inner content height, unless the caller fixed it.
float outer_height(const Style& s, const Request& request, float inner_height);

Size compute_flex(Solver& solver, std::uint32_t index, const Request& request);
Size compute_block(Solver& solver, std::uint32_t index, const Request& request);
Size compute_grid(Solver& solver, std::uint32_t index, const Request& request);

// Extends `content` by a child's border box and, when it lets content show, its overflow.
void include_child_extent(const detail::Node& child, Size& content);

} // namespace layout
