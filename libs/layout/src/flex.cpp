/*
 * Sizes and positions the children of a flex container in a fixed series of steps. compute_flex
 * builds a short-lived FlexLayout, and run() collects the in-flow children, finds their base
 * sizes, settles the main size, breaks lines and flexes each line. Cross sizes follow, because an
 * item's height can depend on its final width. The steps share items_ and lines_; a line is just
 * an index range into items_, so items must keep their order once lines exist. Sizes are handled
 * as main and cross, and row_ decides which of the two is the width. Children are placed only for
 * Mode::Layout.
 */
#include "solver.hpp"

#include <cmath>
#include <vector>

namespace layout {
namespace {

// Working state of one child during a single run. Its sizes include the child's own padding, which
// is why each clamp of them is followed by a floor at pad_main or pad_cross.
struct Item {
    std::uint32_t id = 0;
    // Points into the solver's node storage and is not owned; it stays valid because that storage
    // does not grow during a solve.
    const Style* style = nullptr;
    Align align = Align::Stretch;
    std::optional<float> specified_main; // unclamped
    std::optional<float> specified_cross;
    std::optional<float> min_main, max_main, min_cross, max_cross;
    float pad_main = 0;
    float pad_cross = 0;
    std::optional<float> cross_definite; // cross size known before the items are flexed
    // Starting size for flexing, before the minimum and maximum apply. It may lie outside those
    // limits, while hyp is the same size after clamping.
    float base = 0;
    // Floor used while flexing: the explicit minimum if there is one, otherwise the automatic one,
    // and never less than the padding.
    float min_used = 0;
    float hyp = 0;
    float target = 0;
    // Cross size at the flexed main size, before stretching; the largest of these in a line can
    // set the line's cross size.
    float hyp_cross = 0;
    float cross = 0;
    bool frozen = false;
    int violation = 0; // +1 clamped up to its minimum, -1 down to its maximum
};

// Half-open range [begin, end) of items_ plus the cross size its items are aligned in.
struct Line {
    std::size_t begin = 0;
    std::size_t end = 0;
    float cross = 0;
};

// Converts a limit on the outer size into one on the content box. A limit of 100 with padding 20
// gives 80, a limit of 10 gives 0, and an absent limit stays absent.
std::optional<float> inner_limit(std::optional<float> outer, float padding)
{
    if (!outer) return std::nullopt;
    return std::max(0.0f, *outer - padding);
}

// One run over one container. It keeps references to the solver, the request and the style, so it
// must not outlive the call that supplied them.
class FlexLayout {
public:
    // row_ is initialised from style_, so style_ has to stay declared before row_ in the member
    // list below.
    FlexLayout(Solver& solver, std::uint32_t index, const Request& request)
        : solver_(solver), index_(index), request_(request), style_(solver.node(index).style),
          row_(style_.direction == FlexDirection::Row)
    {
    }

    Size run();

private:
    float main_of(Size s) const { return row_ ? s.width : s.height; }
    float cross_of(Size s) const { return row_ ? s.height : s.width; }
    KnownDimensions known(std::optional<float> main, std::optional<float> cross) const
    {
        return row_ ? KnownDimensions{main, cross} : KnownDimensions{cross, main};
    }
    AvailableSize space(AvailableSpace main, AvailableSpace cross) const
    {
        return row_ ? AvailableSize{main, cross} : AvailableSize{cross, main};
    }
    // Asks for a child's size without laying it out. A cross size known up front is passed both as
    // known size and as available space, so text is measured at the width it will really have.
    // own_size tells the solver whether the child's own width and height may fill in the axes left
    // open.
    Size measure(const Item& item, std::optional<float> main, AvailableSpace main_space, bool own_size)
    {
        const AvailableSpace cross_space =
            item.cross_definite ? AvailableSpace::definite(*item.cross_definite) : avail_cross_;
        return solver_.compute(item.id, {known(main, item.cross_definite), child_parent_,
                                         space(main_space, cross_space), Mode::Size, own_size});
    }

    void collect_items();
    void size_items();
    float intrinsic_main();
    void collect_lines();
    void resolve_flexible_lengths(const Line& line);
    void place_items();

    Solver& solver_;
    std::uint32_t index_;
    const Request& request_;
    const Style& style_;
    bool row_;
    float pad_main_ = 0;
    float pad_cross_ = 0;
    float gap_main_ = 0;
    float gap_cross_ = 0;
    // Content-box sizes fixed by the caller. An empty value means that axis has to be derived from
    // the items.
    std::optional<float> inner_main_;
    std::optional<float> inner_cross_;
    std::optional<float> min_main_, max_main_, min_cross_, max_cross_;
    AvailableSpace avail_main_;
    AvailableSpace avail_cross_;
    // Containing block used while measuring. An axis is empty as long as the container's own size
    // there is still open, so percentages cannot depend on a size that depends on them.
    KnownDimensions child_parent_;
    // Content-box results without padding. main_size_ must be set before a wrapping container
    // breaks its lines, and both must be final before place_items.
    float main_size_ = 0;
    float cross_size_ = 0;
    std::vector<Item> items_;
    std::vector<Line> lines_;
};

// Fills items_ with the in-flow children in document order, resolving their sizes and limits
// against the container's inner size on the matching axis.
void FlexLayout::collect_items()
{
    const auto& children = solver_.node(index_).children;
    items_.reserve(children.size());
    for (NodeId id : children) {
        // In layout mode this call also clears the results of children with display none, so it is
        // more than a filter.
        if (!solver_.in_flow(id.index, request_.mode)) continue;
        const Style& s = solver_.node(id.index).style;
        Item item;
        item.id = id.index;
        item.style = &s;
        // The child's own alignment wins over the container's align_items.
        item.align = s.align_self.value_or(style_.align_items);
        item.pad_main = row_ ? padding_x(s) : padding_y(s);
        item.pad_cross = row_ ? padding_y(s) : padding_x(s);
        item.specified_main = resolve(row_ ? s.width : s.height, inner_main_);
        item.specified_cross = resolve(row_ ? s.height : s.width, inner_cross_);
        item.min_main = resolve(row_ ? s.min_width : s.min_height, inner_main_);
        item.max_main = resolve(row_ ? s.max_width : s.max_height, inner_main_);
        item.min_cross = resolve(row_ ? s.min_height : s.min_width, inner_cross_);
        item.max_cross = resolve(row_ ? s.max_height : s.max_width, inner_cross_);
        if (item.specified_cross) {
            item.cross_definite =
                std::max(item.pad_cross, clamp_size(*item.specified_cross, item.min_cross, item.max_cross));
        } else if (item.align == Align::Stretch && !style_.wrap && inner_cross_) {
            // A single-line container with a definite cross size gives stretched items that size up front.
            item.cross_definite = std::max(item.pad_cross, clamp_size(*inner_cross_, item.min_cross, item.max_cross));
        }
        items_.push_back(item);
    }
}

// Gives each item its base size, its floor for shrinking and its clamped hypothetical size. The
// base is taken from the flex basis first, then the specified main size, then the max-content
// size.
void FlexLayout::size_items()
{
    for (Item& item : items_) {
        const Style& s = *item.style;
        const auto basis = resolve(s.basis, inner_main_);
        if (basis) {
            item.base = *basis;
        } else if (item.specified_main) {
            item.base = *item.specified_main;
        } else {
            item.base = main_of(measure(item, std::nullopt, AvailableSpace::max_content(), true));
        }
        const Overflow overflow = row_ ? s.overflow_x : s.overflow_y;
        if (item.min_main) {
            item.min_used = *item.min_main;
        } else if (overflow != Overflow::Visible || (!basis && s.shrink == 0)) {
            // Sized by its own size or content and never shrunk, an item cannot go below its automatic
            // minimum (which is at most that size), so the costly min-content pass is skipped.
            item.min_used = 0;
        } else {
            // The automatic minimum is the min-content size, measured with the item's own size
            // ignored, then capped by its maximum and its specified size. Min-content 80 with a
            // specified width of 50 gives 50, so the item is not forced wider than it asked to be.
            float content = main_of(measure(item, std::nullopt, AvailableSpace::min_content(), false));
            if (item.max_main) content = std::min(content, *item.max_main);
            if (item.specified_main) content = std::min(content, *item.specified_main);
            item.min_used = content;
        }
        item.min_used = std::max(item.min_used, item.pad_main);
        // Line breaking and the choice between growing and shrinking use this clamped size;
        // flexing itself starts from base.
        item.hyp = std::max(item.pad_main, clamp_size(item.base, item.min_used, item.max_main));
    }
}

// Finds the content width of a row whose width is not fixed. The result excludes the container's
// padding, and run() still clamps it to the container's limits.
float FlexLayout::intrinsic_main()
{
    const float gaps = items_.empty() ? 0.0f : gap_main_ * static_cast<float>(items_.size() - 1);
    // What one item adds to the container's width. The flex basis plays no part here: the
    // specified size or a measured one is used, held between the item's explicit limits.
    auto contribution = [&](Item& item, AvailableSpace::Kind kind) {
        float size = item.specified_main ? *item.specified_main
                                         : main_of(measure(item, std::nullopt, AvailableSpace{kind, 0}, true));
        return std::max(item.pad_main, clamp_size(size, item.min_main, item.max_main));
    };
    float max_content = gaps;
    for (Item& item : items_) max_content += contribution(item, AvailableSpace::Kind::MaxContent);
    // The min-content pass is skipped when it cannot change the answer: either max-content was
    // asked for, or everything already fits in the space offered.
    if (avail_main_.kind == AvailableSpace::Kind::MaxContent ||
        (avail_main_.is_definite() && max_content <= avail_main_.value)) {
        return max_content;
    }
    // With wrapping each item may take a line of its own, so the widest item decides; without it
    // the items and gaps add up. Items of 50 and 80 with a gap of 10 give 80 when wrapping and 140
    // when not.
    float min_content = style_.wrap ? 0.0f : gaps;
    for (Item& item : items_) {
        const float c = contribution(item, AvailableSpace::Kind::MinContent);
        min_content = style_.wrap ? std::max(min_content, c) : min_content + c;
    }
    return fit_content(avail_main_, min_content, max_content);
}

// Splits items_ into consecutive ranges. At least one line is added even when there are no items,
// so later steps can rely on one being there.
void FlexLayout::collect_lines()
{
    // A column without a fixed height has nothing to wrap against, and run() sets main_size_ for
    // it only after this call, so it stays a single line.
    if (!style_.wrap || (!inner_main_ && !row_)) {
        lines_.push_back({0, items_.size(), 0});
        return;
    }
    Line line;
    float used = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const float size = items_[i].hyp;
        // The first test keeps an item that is too wide on a line of its own instead of emitting
        // an empty line. With a main size of 100, a gap of 10 and three items of 40, two items use
        // 90; the third would need 140 and starts the next line.
        if (i > line.begin && used + gap_main_ + size > main_size_) {
            line.end = i;
            lines_.push_back(line);
            line = {i, i, 0};
            used = size;
            continue;
        }
        used += (i > line.begin ? gap_main_ : 0.0f) + size;
    }
    // The loop closes a line only when the next one opens, so the last line is closed here.
    line.end = items_.size();
    lines_.push_back(line);
}

// Spreads the line's free space over its items and stores the results in target. It works in
// rounds: share out the space, clamp, freeze the items whose clamping matters, then share the rest
// again among those still flexible.
void FlexLayout::resolve_flexible_lengths(const Line& line)
{
    const std::size_t count = line.end - line.begin;
    if (count == 0) return;
    const float space = main_size_ - gap_main_ * static_cast<float>(count - 1);
    float hyp_sum = 0;
    for (std::size_t i = line.begin; i < line.end; ++i) hyp_sum += items_[i].hyp;
    // The direction is chosen once from the clamped sizes and holds for every round, so an item
    // never grows in one round and shrinks in the next.
    const bool growing = hyp_sum < space;

    for (std::size_t i = line.begin; i < line.end; ++i) {
        Item& item = items_[i];
        const float factor = growing ? item.style->grow : item.style->shrink;
        item.target = item.hyp;
        // Items that cannot move in the chosen direction keep their clamped size: those with no
        // factor, those already cut to their maximum when growing, and those already raised to
        // their minimum when shrinking.
        item.frozen = factor <= 0 || (growing && item.base > item.hyp) || (!growing && item.base < item.hyp);
    }
    // Frozen items count with their final size and the others with their base, so each round
    // offers the space that is really left.
    auto free_space = [&] {
        float used = 0;
        for (std::size_t i = line.begin; i < line.end; ++i) {
            used += items_[i].frozen ? items_[i].target : items_[i].base;
        }
        return space - used;
    };
    const float initial_free = free_space();

    // Each round freezes at least one item, so this ends after at most `count` rounds.
    for (std::size_t round = 0; round <= count; ++round) {
        float grow_sum = 0;
        float shrink_sum = 0;
        float factor_sum = 0;
        bool any = false;
        for (std::size_t i = line.begin; i < line.end; ++i) {
            const Item& item = items_[i];
            if (item.frozen) continue;
            any = true;
            grow_sum += item.style->grow;
            shrink_sum += item.style->shrink * item.base;
            factor_sum += growing ? item.style->grow : item.style->shrink;
        }
        if (!any) break;
        float remaining = free_space();
        // Factors that add up to less than 1 take only that fraction of the initial space. A lone
        // item with grow 0.5 and 100 free gets 50. The smaller magnitude is used, so this never
        // hands out more than what remains.
        if (factor_sum < 1) {
            const float scaled = initial_free * factor_sum;
            if (std::fabs(scaled) < std::fabs(remaining)) remaining = scaled;
        }
        float violation = 0;
        for (std::size_t i = line.begin; i < line.end; ++i) {
            Item& item = items_[i];
            if (item.frozen) continue;
            float target = item.base;
            if (remaining != 0) {
                if (growing && grow_sum > 0) {
                    // Growth is shared by factor alone. With 300 of space, bases of 50 and 100 and
                    // factors 1 and 2, the 150 left over gives 100 and 200.
                    target = item.base + remaining * item.style->grow / grow_sum;
                } else if (!growing && shrink_sum > 0) {
                    // Shrinking is weighted by base size too, so small items lose less. With 210
                    // of space, bases of 100 and 200 and equal factors, the missing 90 gives 70
                    // and 140.
                    target = item.base - std::fabs(remaining) * item.style->shrink * item.base / shrink_sum;
                }
            }
            const float clamped = std::max(item.pad_main, clamp_size(target, item.min_used, item.max_main));
            // The sum shows whether clamping used more space than was shared out (positive) or
            // less (negative).
            violation += clamped - target;
            item.violation = clamped > target ? 1 : clamped < target ? -1 : 0;
            item.target = clamped;
        }
        for (std::size_t i = line.begin; i < line.end; ++i) {
            Item& item = items_[i];
            if (item.frozen) continue;
            // If minimums added more than maximums cut, only the items held at their minimum
            // freeze, and the reverse for a negative sum; at zero all freeze. In the growing
            // example, a maximum of 160 on the second item freezes it there, and the next round
            // gives the first 50 + 90 = 140.
            if (violation == 0 || (violation > 0 && item.violation > 0) || (violation < 0 && item.violation < 0)) {
                item.frozen = true;
            }
        }
    }
}

// Lays out each item at its final size and sets its position relative to the container's outer
// corner. It relies on target, cross and both container sizes being final.
void FlexLayout::place_items()
{
    const Edges& pad = style_.padding;
    // Percentages inside the children now resolve against the finished size, including on an axis
    // that was still open during measuring.
    const KnownDimensions final_parent = known(main_size_, cross_size_);
    Size content;
    float line_offset = 0;
    for (const Line& line : lines_) {
        const std::size_t count = line.end - line.begin;
        float used = count > 0 ? gap_main_ * static_cast<float>(count - 1) : 0.0f;
        for (std::size_t i = line.begin; i < line.end; ++i) used += items_[i].target;
        // May be negative when items overflow. Center and End then move the first item before the
        // start edge, while SpaceBetween adds no space and behaves like Start.
        const float free = main_size_ - used;
        float position = 0;
        float between = 0;
        switch (style_.justify_content) {
        case Justify::Start: break;
        case Justify::Center: position = free / 2; break;
        case Justify::End: position = free; break;
        case Justify::SpaceBetween:
            if (count > 1 && free > 0) between = free / static_cast<float>(count - 1);
            break;
        }
        for (std::size_t i = line.begin; i < line.end; ++i) {
            Item& item = items_[i];
            float cross_offset = 0;
            switch (item.align) {
            case Align::Start:
            case Align::Stretch: break;
            case Align::Center: cross_offset = (line.cross - item.cross) / 2; break;
            case Align::End: cross_offset = line.cross - item.cross; break;
            }
            // The layout pass must come before include_child_extent, which reads the size and
            // content size stored in the child's node.
            solver_.compute(item.id,
                            {known(item.target, item.cross), final_parent,
                             space(AvailableSpace::definite(item.target), AvailableSpace::definite(item.cross)),
                             Mode::Layout, true});
            const float main_pos = position;
            const float cross_pos = line_offset + cross_offset;
            solver_.place(item.id, {pad.left + (row_ ? main_pos : cross_pos), pad.top + (row_ ? cross_pos : main_pos)});
            include_child_extent(solver_.node(item.id), content);
            position += item.target + gap_main_ + between;
        }
        // The line's size already includes its share of any stretching, so the next line begins
        // below the stretched area.
        line_offset += line.cross + gap_cross_;
    }
    const Size outer = row_ ? Size{main_size_ + pad_main_, cross_size_ + pad_cross_}
                            : Size{cross_size_ + pad_cross_, main_size_ + pad_main_};
    solver_.finish_content(index_, outer, content, !items_.empty());
}

// Runs the steps in dependency order and returns the outer size. In size mode it stops before
// placing, so no child positions are written.
Size FlexLayout::run()
{
    const float px = padding_x(style_);
    const float py = padding_y(style_);
    pad_main_ = row_ ? px : py;
    pad_cross_ = row_ ? py : px;
    gap_main_ = row_ ? style_.column_gap : style_.row_gap;
    gap_cross_ = row_ ? style_.row_gap : style_.column_gap;
    const KnownDimensions& k = request_.known;
    const KnownDimensions& parent = request_.parent;
    // Padding is removed here once; from this point the container's sizes, limits and available
    // space refer to the content box, and padding returns only for the outer size.
    const auto inner_w = inner(k.width, px);
    const auto inner_h = inner(k.height, py);
    inner_main_ = row_ ? inner_w : inner_h;
    inner_cross_ = row_ ? inner_h : inner_w;
    const auto min_w = inner_limit(resolve(style_.min_width, parent.width), px);
    const auto max_w = inner_limit(resolve(style_.max_width, parent.width), px);
    const auto min_h = inner_limit(resolve(style_.min_height, parent.height), py);
    const auto max_h = inner_limit(resolve(style_.max_height, parent.height), py);
    min_main_ = row_ ? min_w : min_h;
    max_main_ = row_ ? max_w : max_h;
    min_cross_ = row_ ? min_h : min_w;
    max_cross_ = row_ ? max_h : max_w;
    const AvailableSize& a = request_.available;
    avail_main_ =
        inner_main_ ? AvailableSpace::definite(*inner_main_) : shrink_space(row_ ? a.width : a.height, pad_main_);
    avail_cross_ =
        inner_cross_ ? AvailableSpace::definite(*inner_cross_) : shrink_space(row_ ? a.height : a.width, pad_cross_);
    child_parent_ = {inner_w, inner_h};

    collect_items();
    size_items();
    // A row needs its width before lines can break. A column with an open height is settled
    // further down from the sum of its items.
    if (inner_main_) {
        main_size_ = *inner_main_;
    } else if (row_) {
        main_size_ = clamp_size(intrinsic_main(), min_main_, max_main_);
    }
    collect_lines();
    // The single line's clamped sizes plus gaps give the height. If the container's limits change
    // that sum, the flexing below makes the items grow or shrink to match.
    if (!inner_main_ && !row_) {
        float sum = items_.empty() ? 0.0f : gap_main_ * static_cast<float>(items_.size() - 1);
        for (const Item& item : items_) sum += item.hyp;
        main_size_ = clamp_size(sum, min_main_, max_main_);
    }
    for (const Line& line : lines_) resolve_flexible_lengths(line);

    // Must follow flexing: the cross size is asked for at the item's target size, since the width
    // of a row item can decide how tall its text is.
    for (Item& item : items_) {
        if (item.cross_definite && (item.specified_cross || item.align == Align::Stretch)) {
            item.hyp_cross = *item.cross_definite;
            continue;
        }
        const AvailableSpace cross_space = inner_cross_ ? AvailableSpace::definite(*inner_cross_) : avail_cross_;
        const Size size =
            solver_.compute(item.id, {known(item.target, std::nullopt), child_parent_,
                                      space(AvailableSpace::definite(item.target), cross_space), Mode::Size, true});
        item.hyp_cross = cross_of(size);
    }
    float lines_cross = lines_.empty() ? 0.0f : gap_cross_ * static_cast<float>(lines_.size() - 1);
    for (Line& line : lines_) {
        // A single line fills a fixed cross size, so center and end alignment refer to the
        // container and not to the tallest item.
        if (!style_.wrap && inner_cross_) {
            line.cross = *inner_cross_;
        } else {
            for (std::size_t i = line.begin; i < line.end; ++i) line.cross = std::max(line.cross, items_[i].hyp_cross);
            // A single line also follows the container's minimum and maximum, so items align
            // within the size the container ends up with.
            if (!style_.wrap) line.cross = clamp_size(line.cross, min_cross_, max_cross_);
        }
        lines_cross += line.cross;
    }
    cross_size_ = inner_cross_ ? *inner_cross_ : clamp_size(lines_cross, min_cross_, max_cross_);
    if (style_.wrap && cross_size_ > lines_cross && !lines_.empty()) {
        // align-content: normal stretches the lines of a multi-line container.
        const float extra = (cross_size_ - lines_cross) / static_cast<float>(lines_.size());
        for (Line& line : lines_) line.cross += extra;
    }
    for (const Line& line : lines_) {
        for (std::size_t i = line.begin; i < line.end; ++i) {
            Item& item = items_[i];
            // Stretching replaces the measured size with the line's, within the item's own limits.
            // An item with a specified cross size keeps it.
            if (item.align == Align::Stretch && !item.specified_cross) {
                item.cross = std::max(item.pad_cross, clamp_size(line.cross, item.min_cross, item.max_cross));
            } else {
                item.cross = item.hyp_cross;
            }
        }
    }
    if (request_.mode == Mode::Layout) place_items();

    Size outer = row_ ? Size{main_size_ + pad_main_, cross_size_ + pad_cross_}
                      : Size{cross_size_ + pad_cross_, main_size_ + pad_main_};
    // A size the caller fixed is returned exactly as given instead of being rebuilt from the inner
    // size plus padding.
    if (k.width) outer.width = *k.width;
    if (k.height) outer.height = *k.height;
    return outer;
}

} // namespace

Size compute_flex(Solver& solver, std::uint32_t index, const Request& request)
{
    return FlexLayout(solver, index, request).run();
}

} // namespace layout
