/*
 * Sizes a block container and stacks its in-flow children from top to bottom. compute_block
 * settles the inner width first, because child widths resolve against it, then adds up child
 * heights to obtain its own. If the request fixes no width, intrinsic_inner_width derives one from
 * the children's contributions. The same path serves sizing and layout requests, but positions and
 * content extents are recorded only in Mode::Layout.
 */
#include "solver.hpp"

namespace layout {
namespace {

// Shrink-to-fit width of a block whose width nobody fixed: the widest child contribution.
float intrinsic_inner_width(Solver& solver, std::uint32_t index, AvailableSpace space)
{
    auto widest = [&](AvailableSpace::Kind kind) {
        float width = 0;
        for (NodeId id : solver.node(index).children) {
            // Uses Mode::Size even during a layout request, since this pass only measures.
            if (!solver.in_flow(id.index, Mode::Size)) continue;
            width = std::max(width, solver.width_contribution(id.index, std::nullopt, kind));
        }
        return width;
    };
    const float max_content = widest(AvailableSpace::Kind::MaxContent);
    // Skips the second walk over the children when the max-content width is the answer: with 300
    // available and a widest child of 240, the result is 240.
    if (space.kind == AvailableSpace::Kind::MaxContent || (space.is_definite() && max_content <= space.value)) {
        return max_content;
    }
    return fit_content(space, widest(AvailableSpace::Kind::MinContent), max_content);
}

} // namespace

Size compute_block(Solver& solver, std::uint32_t index, const Request& request)
{
    const Style& s = solver.node(index).style;
    const float px = padding_x(s);
    const float py = padding_y(s);
    float inner_w;
    if (request.known.width) {
        // Known sizes include padding, so it is taken off here; a known width of 10 with 16 of
        // padding gives 0, not -6.
        inner_w = std::max(0.0f, *request.known.width - px);
    } else {
        inner_w = clamp_inner_width(s, request,
                                    intrinsic_inner_width(solver, index, shrink_space(request.available.width, px)));
    }
    // Stays empty when the height is not fixed, so children get no parent height to resolve
    // against.
    const auto inner_h = inner(request.known.height, py);
    const KnownDimensions child_parent{inner_w, inner_h};
    const AvailableSpace child_height_space =
        inner_h ? AvailableSpace::definite(*inner_h) : shrink_space(request.available.height, py);

    Size content;
    float y = 0;
    std::size_t in_flow_children = 0;
    for (NodeId id : solver.node(index).children) {
        if (!solver.in_flow(id.index, request.mode)) continue;
        ++in_flow_children;
        const Style& cs = solver.node(id.index).style;
        // Gaps do not apply to block flow; an auto width fills the container.
        float width = resolve(cs.width, inner_w).value_or(inner_w);
        // Padding is the final lower bound: a child limited to 150 but with 160 of horizontal
        // padding is 160 wide.
        width =
            std::max(padding_x(cs), clamp_size(width, resolve(cs.min_width, inner_w), resolve(cs.max_width, inner_w)));
        const Size size = solver.compute(id.index, {{width, std::nullopt},
                                                    child_parent,
                                                    {AvailableSpace::definite(width), child_height_space},
                                                    request.mode,
                                                    true});
        if (request.mode == Mode::Layout) {
            // Locations count from the border box, so padding is added: with 8 on top and a first
            // child 20 high, the second starts at 28.
            solver.place(id.index, {s.padding.left, s.padding.top + y});
            include_child_extent(solver.node(id.index), content);
        }
        y += size.height;
    }

    Size outer{request.known.width.value_or(inner_w + px), outer_height(s, request, y)};
    // The flag comes from a count, not from y, because in-flow children can all have zero height.
    if (request.mode == Mode::Layout) solver.finish_content(index, outer, content, in_flow_children > 0);
    return outer;
}

} // namespace layout
