/*
 * Answers size and layout requests for the nodes of a tree and caches the results. compute is the
 * central entry: it fills in the node's own size, normalises the request, tries the caches and
 * otherwise lets dispatch choose the algorithm. Those algorithms call compute again for their
 * children, so control recurses down the tree while sizes come back up. In layout mode they finish
 * with finish_content, which handles absolutely positioned children once the container's outer
 * size is known.
 */
#include "solver.hpp"

#include <cmath>
#include <vector>

namespace layout {
namespace {

// Turns NaN, infinities and negative values from a measure callback into 0, so they cannot spread
// into sizes and cache keys.
float sane(float v) { return std::isfinite(v) && v > 0 ? v : 0.0f; }

bool is_percent(Dimension d) { return d.kind == Dimension::Kind::Percent; }

// Drops what cannot change the answer so that equivalent questions share cache entries: a known
// size is the only space on its axis, and the containing block only matters to the node's own
// percentages.
void normalize(const Style& s, Request& request)
{
    // With a known width of 80, requests offering 100 or 200 become the same question and share
    // one entry.
    if (request.known.width) request.available.width = AvailableSpace::definite(*request.known.width);
    if (request.known.height) request.available.height = AvailableSpace::definite(*request.known.height);
    // Percentages in the node's own size or limits are the reason to keep the parent size; without
    // them, a resized parent does not invalidate the cached answer.
    if (!is_percent(s.width) && !is_percent(s.min_width) && !is_percent(s.max_width)) {
        request.parent.width.reset();
    }
    if (!is_percent(s.height) && !is_percent(s.min_height) && !is_percent(s.max_height)) {
        request.parent.height.reset();
    }
}

} // namespace

// Grows content to cover one placed child. A child at x 10 that is 100 wide with content 150 wide
// reaches 160 if its overflow is visible, else 110.
void include_child_extent(const detail::Node& child, Size& content)
{
    const Layout& l = child.layout;
    float right = l.location.x + l.size.width;
    float bottom = l.location.y + l.size.height;
    if (child.style.overflow_x == Overflow::Visible) {
        right = std::max(right, l.location.x + l.content_size.width);
    }
    if (child.style.overflow_y == Overflow::Visible) {
        bottom = std::max(bottom, l.location.y + l.content_size.height);
    }
    content.width = std::max(content.width, right);
    content.height = std::max(content.height, bottom);
}

// Applies the outer width limits to a content width. Inner width 100 with padding 20 and a maximum
// of 90 goes to 120, then 90, and returns 70.
float clamp_inner_width(const Style& s, const Request& request, float inner_width)
{
    const float px = padding_x(s);
    const float min = resolve(s.min_width, request.parent.width).value_or(0);
    const auto max = resolve(s.max_width, request.parent.width);
    return std::max(0.0f, clamp_size(inner_width + px, min, max) - px);
}

// A known height wins outright; otherwise padding is added before the limits apply, and the result
// never falls below the padding.
float outer_height(const Style& s, const Request& request, float inner_height)
{
    if (request.known.height) return *request.known.height;
    const float py = padding_y(s);
    return std::max(py, clamp_size(inner_height + py, resolve(s.min_height, request.parent.height),
                                   resolve(s.max_height, request.parent.height)));
}

// Tells whether a child takes part in normal flow. Absolute children are refused here because
// finish_content lays them out later.
bool Solver::in_flow(std::uint32_t child, Mode mode)
{
    const Style& s = node(child).style;
    if (s.display == Display::None) {
        // Containers skip such a child from here on, so its old results have to be cleared now; a
        // size request leaves them alone.
        if (mode == Mode::Layout) hide_subtree(child);
        return false;
    }
    return s.position != Position::Absolute;
}

// Completes a container's layout pass, after its in-flow children are placed.
void Solver::finish_content(std::uint32_t container, Size outer, Size in_flow, bool has_in_flow)
{
    const Style& s = node(container).style;
    // The end padding counts as scrollable content only behind in-flow children. It is added
    // before the absolute children, so theirs is compared with the padded extent: in-flow content
    // to 90 plus padding 10 gives 100, and an absolute child reaching 150 raises it to 150.
    if (has_in_flow) {
        in_flow.width += s.padding.right;
        in_flow.height += s.padding.bottom;
    }
    layout_absolute_children(container, outer, in_flow);
    node(container).layout.content_size = in_flow;
}

// Starts a layout pass at the root, using the available size as containing block where it is
// definite.
void Solver::compute_root(std::uint32_t root, AvailableSize available)
{
    const Style& s = node(root).style;
    const KnownDimensions parent{available.width.is_definite() ? std::optional(available.width.value) : std::nullopt,
                                 available.height.is_definite() ? std::optional(available.height.value) : std::nullopt};
    KnownDimensions known;
    // Only an automatic width is filled here; any other width is resolved inside compute because
    // own_size is true.
    if (s.width.is_auto() && available.width.is_definite()) {
        // A block-level root fills the width it is given.
        known.width = std::max(padding_x(s), clamp_size(available.width.value, resolve(s.min_width, parent.width),
                                                        resolve(s.max_width, parent.width)));
    }
    compute(root, {known, parent, available, Mode::Layout, true});
    node(root).layout.location = {};
}

// Returns the outer size of a node. In layout mode it also leaves the stored layout of the node
// and its subtree up to date.
Size Solver::compute(std::uint32_t index, const Request& incoming)
{
    detail::Node& n = node(index);
    if (n.style.display == Display::None) {
        if (incoming.mode == Mode::Layout) hide_subtree(index);
        return {};
    }
    Request request = incoming;
    const Style& s = n.style;
    // Must precede normalize, which uses the known size to replace the available space. A width of
    // 150 with a minimum of 200 becomes 200. With own_size false the axis stays open, which lets a
    // caller ask for the size of the content alone.
    if (request.own_size && !request.known.width) {
        if (auto w = resolve(s.width, request.parent.width)) {
            request.known.width = std::max(padding_x(s), clamp_size(*w, resolve(s.min_width, request.parent.width),
                                                                    resolve(s.max_width, request.parent.width)));
        }
    }
    if (request.own_size && !request.known.height) {
        if (auto h = resolve(s.height, request.parent.height)) {
            request.known.height = std::max(padding_y(s), clamp_size(*h, resolve(s.min_height, request.parent.height),
                                                                     resolve(s.max_height, request.parent.height)));
        }
    }
    normalize(s, request);
    const CacheKey key{request.known, request.parent, request.available, request.own_size};
    // A match means the whole subtree is already laid out for this question, so even a layout
    // request can stop here.
    if (n.layout_key && *n.layout_key == key) return n.layout.size;
    // Layout requests may not use this cache: it stores sizes, while they also need the children
    // to be positioned.
    if (request.mode == Mode::Size) {
        if (const Size* cached = n.sizes.find(key)) return *cached;
    }
    const Size size = dispatch(index, request);
    // The node vector never grows during a solve, so `n` is still valid.
    n.sizes.store(key, size);
    if (request.mode == Mode::Layout) {
        n.layout.size = size;
        // Recorded only after dispatch has finished, so the key never describes a layout that is
        // still being built.
        n.layout_key = key;
        n.dirty = false;
    }
    return size;
}

// Nodes without children are leaves whatever their display. A grid without column settings is laid
// out as a block, and None does not get this far because compute has already returned.
Size Solver::dispatch(std::uint32_t index, const Request& request)
{
    const detail::Node& n = node(index);
    if (n.children.empty()) return compute_leaf(index, request);
    switch (n.style.display) {
    case Display::Block: return compute_block(*this, index, request);
    case Display::Grid:
        if (n.style.grid_columns) return compute_grid(*this, index, request);
        return compute_block(*this, index, request);
    case Display::Flex:
    case Display::None: break;
    }
    return compute_flex(*this, index, request);
}

// Sizes a childless node from its measure callback, or from padding and limits alone if it has
// none.
Size Solver::compute_leaf(std::uint32_t index, const Request& request)
{
    detail::Node& n = node(index);
    const Style& s = n.style;
    const float px = padding_x(s);
    const float py = padding_y(s);
    // Done before the early return, so a node that used to have children does not keep their
    // extent.
    if (request.mode == Mode::Layout) n.layout.content_size = {};
    // With both sizes fixed the measure callback is not called at all.
    if (request.known.width && request.known.height) return {*request.known.width, *request.known.height};

    const auto min_w = resolve(s.min_width, request.parent.width);
    const auto max_w = resolve(s.max_width, request.parent.width);
    const auto min_h = resolve(s.min_height, request.parent.height);
    const auto max_h = resolve(s.max_height, request.parent.height);

    KnownDimensions content_known{inner(request.known.width, px), inner(request.known.height, py)};
    AvailableSize content_available{content_known.width ? AvailableSpace::definite(*content_known.width)
                                                        : shrink_space(request.available.width, px),
                                    content_known.height ? AvailableSpace::definite(*content_known.height)
                                                         : shrink_space(request.available.height, py)};
    Size measured;
    if (n.measure) {
        measured = n.measure(content_known, content_available);
        measured = {sane(measured.width), sane(measured.height)};
    }
    float width =
        request.known.width ? *request.known.width : std::max(px, clamp_size(measured.width + px, min_w, max_w));
    // Measured at 300 with padding 20 and a maximum of 200, the node becomes 200 wide, so the
    // height is asked again for a content width of 180. A width known beforehand was already part
    // of the first question.
    if (n.measure && !request.known.width && !request.known.height && width != measured.width + px) {
        // A clamped width changes where the content wraps, so its height is asked again.
        content_known.width = width - px;
        content_available.width = AvailableSpace::definite(width - px);
        measured.height = sane(n.measure(content_known, content_available).height);
    }
    const float height =
        request.known.height ? *request.known.height : std::max(py, clamp_size(measured.height + py, min_h, max_h));
    return {width, height};
}

// Clears the layout of a node and everything below it, with an explicit stack so that deep trees
// do not use up the call stack.
void Solver::hide_subtree(std::uint32_t index)
{
    std::vector<std::uint32_t> pending{index};
    while (!pending.empty()) {
        detail::Node& n = node(pending.back());
        pending.pop_back();
        n.layout = {};
        // Without this, showing the node again could match the old key and return the zeroed size.
        // Cached sizes may stay, since they do not depend on being hidden.
        n.layout_key.reset();
        n.dirty = false;
        for (NodeId child : n.children) pending.push_back(child.index);
    }
}

// Measures how wide a child wants to be under min-content or max-content, with no limit on height.
// Percentage widths resolve only if a parent width is passed.
float Solver::width_contribution(std::uint32_t child, std::optional<float> parent_width, AvailableSpace::Kind kind)
{
    const AvailableSpace space{kind, 0};
    return compute(child, {{}, {parent_width, std::nullopt}, {space, AvailableSpace::max_content()}, Mode::Size, true})
        .width;
}

// Sizes and places the absolute children against the container's outer box, and widens content to
// cover them.
void Solver::layout_absolute_children(std::uint32_t container, Size box, Size& content)
{
    const Style& cs = node(container).style;
    for (NodeId id : node(container).children) {
        detail::Node& child = node(id.index);
        if (child.style.display == Display::None || child.style.position != Position::Absolute) continue;
        const Style& s = child.style;
        const auto left = resolve(s.inset.left, box.width);
        const auto right = resolve(s.inset.right, box.width);
        const auto top = resolve(s.inset.top, box.height);
        const auto bottom = resolve(s.inset.bottom, box.height);
        const KnownDimensions parent{box.width, box.height};

        KnownDimensions known;
        // Two opposite insets define an automatic width: a box of 200 with left 10 and right 30
        // gives 160, before the child's limits.
        if (s.width.is_auto() && left && right) {
            known.width =
                std::max(padding_x(s), clamp_size(std::max(0.0f, box.width - *left - *right),
                                                  resolve(s.min_width, box.width), resolve(s.max_width, box.width)));
        }
        if (s.height.is_auto() && top && bottom) {
            known.height = std::max(padding_y(s),
                                    clamp_size(std::max(0.0f, box.height - *top - *bottom),
                                               resolve(s.min_height, box.height), resolve(s.max_height, box.height)));
        }
        const AvailableSize space{
            AvailableSpace::definite(std::max(0.0f, box.width - left.value_or(0) - right.value_or(0))),
            AvailableSpace::definite(std::max(0.0f, box.height - top.value_or(0) - bottom.value_or(0)))};
        // The first request finds the size that fits the remaining space; the second lays the
        // child out with that size fixed on both axes.
        const Size fitted = compute(id.index, {known, parent, space, Mode::Size, true});
        const Size size =
            compute(id.index, {{fitted.width, fitted.height},
                               parent,
                               {AvailableSpace::definite(fitted.width), AvailableSpace::definite(fitted.height)},
                               Mode::Layout,
                               true});
        // The left inset wins if both are set. With only right, the position is counted back from
        // the far edge: 200 - 10 - 50 = 140. With neither, the child sits at the padding corner.
        const float x = left ? *left : right ? box.width - *right - size.width : cs.padding.left;
        const float y = top ? *top : bottom ? box.height - *bottom - size.height : cs.padding.top;
        child.layout.location = {x, y};
        include_child_extent(child, content);
    }
}

} // namespace layout
