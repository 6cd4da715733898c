/*
 * Checks the layout tree through its public calls: what it recomputes, which handles it refuses,
 * and how it treats odd sizes. Most cases build a small tree, call compute() on the root with a
 * viewport, change something and compute again, then read layout_of() or the dirty flags.
 * CountedTree adds a call counter per leaf, so a cached answer can be told from a fresh
 * measurement. ASSERT is used for steps that later lines depend on.
 */
#include "layout/tree.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace layout {
namespace {

// Expected positions follow from the width of 400: two leaves with equal grow get 200 each, and
// grow 3 against 1 gives 300 and 100.
constexpr AvailableSize kViewport{AvailableSpace::definite(400), AvailableSpace::definite(300)};

Style sized(float w, float h)
{
    Style s;
    s.width = Dimension::points(w);
    s.height = Dimension::points(h);
    return s;
}

// A row of two counted text-like leaves inside a column, so that changes can be traced per leaf.
struct CountedTree {
    Tree tree;
    // The measure callbacks keep references to these counters, so a CountedTree has to stay where
    // it was built; callbacks in a copy would still count in the original.
    int left_calls = 0;
    int right_calls = 0;
    NodeId left, right, row, root;

    CountedTree()
    {
        auto counted = [](int& calls) {
            return [&calls](KnownDimensions known, AvailableSize) {
                ++calls;
                // A width already decided by the solver is taken over; otherwise the leaf reports
                // 50. The height is 20 either way.
                return Size{known.width.value_or(50), 20};
            };
        };
        Style grow;
        grow.grow = 1;
        // A zero basis lets the grow factors share the whole 400. If each leaf started at its
        // content width of 50, grow 3 against 1 would share only the remaining 300 and give the
        // left leaf 50 + 225 = 275, not 300.
        grow.basis = Dimension::points(0);
        left = tree.new_leaf_with_measure(grow, counted(left_calls));
        right = tree.new_leaf_with_measure(grow, counted(right_calls));
        row = tree.new_node(Style{}, std::vector{left, right}).value();
        Style column;
        column.direction = FlexDirection::Column;
        root = tree.new_node(column, std::vector{row}).value();
    }
    bool dirty(NodeId id) const { return tree.is_dirty(id).value(); }
};

TEST(LayoutTree, UnchangedTreeIsNotSolvedAgain)
{
    CountedTree t;
    ASSERT_TRUE(t.tree.compute(t.root, kViewport));
    // Without this check, equal counts further down could also mean that the callbacks never ran.
    ASSERT_GT(t.left_calls, 0);
    const int left = t.left_calls;
    const int right = t.right_calls;

    ASSERT_TRUE(t.tree.set_style(t.row, Style{})); // equal style
    EXPECT_FALSE(t.dirty(t.row));
    EXPECT_FALSE(t.dirty(t.root));
    ASSERT_TRUE(t.tree.compute(t.root, kViewport));
    EXPECT_EQ(t.left_calls, left);
    EXPECT_EQ(t.right_calls, right);

    // A new viewport is a new question.
    ASSERT_TRUE(t.tree.compute(t.root, {AvailableSpace::definite(500), AvailableSpace::definite(300)}));
    EXPECT_GT(t.left_calls, left);
    // The new width of 500 splits evenly, so the right leaf starts at 250. This shows that the new
    // viewport reached the positions, not just the measure calls.
    EXPECT_EQ(t.tree.layout_of(t.right).value().location.x, 250);
}

TEST(LayoutTree, ChangeDirtiesOnlyTheNodeAndItsAncestors)
{
    CountedTree t;
    ASSERT_TRUE(t.tree.compute(t.root, kViewport));

    Style grow_more;
    grow_more.grow = 3;
    grow_more.basis = Dimension::points(0);
    // Only the left leaf's style changes, but the sizes of its row and root may depend on it, so
    // the flag has to climb. The sibling's own inputs are the same, so it stays clean.
    ASSERT_TRUE(t.tree.set_style(t.left, grow_more));
    EXPECT_TRUE(t.dirty(t.left));
    EXPECT_TRUE(t.dirty(t.row));
    EXPECT_TRUE(t.dirty(t.root));
    EXPECT_FALSE(t.dirty(t.right));

    ASSERT_TRUE(t.tree.compute(t.root, kViewport));
    EXPECT_FALSE(t.dirty(t.root));
    EXPECT_EQ(t.tree.layout_of(t.left).value().size.width, 300);
    EXPECT_EQ(t.tree.layout_of(t.right).value().location.x, 300);

    // Text changed inside a leaf: only that leaf is measured again.
    const int left = t.left_calls;
    const int right = t.right_calls;
    // The style is unchanged here, so the tree can't notice new content by itself; mark_dirty() is
    // how the owner of a measure callback reports it.
    ASSERT_TRUE(t.tree.mark_dirty(t.left));
    ASSERT_TRUE(t.tree.compute(t.root, kViewport));
    EXPECT_GT(t.left_calls, left);
    EXPECT_EQ(t.right_calls, right) << "the unchanged sibling is answered from its cache";
}

TEST(LayoutTree, StructureChangesRelayoutTheParent)
{
    CountedTree t;
    ASSERT_TRUE(t.tree.compute(t.root, kViewport));
    ASSERT_TRUE(t.tree.remove(t.right));
    ASSERT_TRUE(t.tree.compute(t.root, kViewport));
    // With its sibling gone, the left leaf is the only one growing and takes all 400.
    EXPECT_EQ(t.tree.layout_of(t.left).value().size.width, 400);

    const NodeId extra = t.tree.new_leaf(sized(100, 10));
    ASSERT_TRUE(t.tree.add_child(t.row, extra));
    ASSERT_TRUE(t.tree.compute(t.root, kViewport));
    // The new leaf keeps its fixed 100, which leaves 400 - 100 = 300 for the growing one and puts
    // the new leaf at x = 300.
    EXPECT_EQ(t.tree.layout_of(t.left).value().size.width, 300);
    EXPECT_EQ(t.tree.layout_of(extra).value().location.x, 300);
}

TEST(LayoutTree, LayingOutASubtreeAloneKeepsTheWholeTreeRight)
{
    CountedTree t;
    ASSERT_TRUE(t.tree.compute(t.root, kViewport));
    const Layout before = t.tree.layout_of(t.right).value();
    // Solving the leaf as a root of its own overwrites its stored layout with a width of 50. The
    // next compute() of the real root has to restore the old one, though no style changed and the
    // viewport is one it has already answered.
    ASSERT_TRUE(t.tree.compute(t.right, {AvailableSpace::definite(50), AvailableSpace::definite(50)}));
    EXPECT_EQ(t.tree.layout_of(t.right).value().size.width, 50);
    ASSERT_TRUE(t.tree.compute(t.root, kViewport));
    EXPECT_EQ(t.tree.layout_of(t.right).value(), before);
}

TEST(LayoutTree, RefusesUnknownStaleAndMisplacedNodes)
{
    Tree tree;
    const NodeId a = tree.new_leaf(Style{});
    const NodeId b = tree.new_leaf(Style{});
    const NodeId parent = tree.new_node(Style{}, std::vector{a}).value();

    EXPECT_EQ(tree.new_node(Style{}, std::vector{a}).error(), Error::InvalidChild); // a has a parent
    // The same node twice in one child list would give it two places under one parent.
    EXPECT_EQ(tree.new_node(Style{}, std::vector{b, b}).error(), Error::InvalidChild);
    EXPECT_EQ(tree.add_child(a, parent).error(), Error::InvalidChild); // cycle
    EXPECT_EQ(tree.set_children(a, std::vector{parent}).error(), Error::InvalidChild);
    EXPECT_EQ(tree.add_child(parent, NodeId{99, 0}).error(), Error::UnknownNode);

    ASSERT_TRUE(tree.remove(parent)); // takes a along
    // The one node left is b, so the count also shows that the refused new_node() calls above left
    // nothing behind.
    EXPECT_EQ(tree.node_count(), 1u);
    EXPECT_EQ(tree.layout_of(a).error(), Error::UnknownNode);
    const NodeId reused = tree.new_leaf(Style{});
    EXPECT_EQ(tree.layout_of(parent).error(), Error::UnknownNode) << "a reused slot refuses the old handle";
    EXPECT_TRUE(tree.layout_of(reused));

    tree.clear();
    EXPECT_EQ(tree.compute(b, kViewport).error(), Error::UnknownNode);
    EXPECT_EQ(tree.style(reused).error(), Error::UnknownNode);
    const NodeId fresh = tree.new_leaf(Style{});
    // Handles given out before clear() must not come back to life, so a new node may not repeat
    // either of them.
    EXPECT_NE(fresh, b);
    EXPECT_NE(fresh, reused);
    EXPECT_EQ(describe(Error::UnknownNode), "layout: unknown node");
}

TEST(LayoutTree, HostileSizesStayFiniteAndBounded)
{
    constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        Size measured;
        float min_column;
        float available;
    };
    // Each row puts one hard value into the grid's arithmetic. A zero column minimum invites a
    // division by zero, and 3e38 / 1e-30 is far beyond the largest float, so a column count taken
    // straight from the quotient would be infinite.
    const Case cases[] = {
        {"nan measure", {kNan, kNan}, 300, 1280},
        {"infinite measure", {kInf, -kInf}, 300, 1280},
        {"negative measure", {-5, -7}, 300, 1280},
        {"zero column minimum", {10, 10}, 0, 1e9f},
        {"tiny column minimum, huge width", {10, 10}, 1e-30f, 3e38f},
        {"negative column minimum", {10, 10}, -50, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree tree;
        const NodeId leaf =
            tree.new_leaf_with_measure(Style{}, [&](KnownDimensions, AvailableSize) { return c.measured; });
        Style grid;
        grid.display = Display::Grid;
        grid.grid_columns = AutoFillColumns{c.min_column};
        const NodeId root = tree.new_node(grid, std::vector{leaf}).value();
        ASSERT_TRUE(tree.compute(root, {AvailableSpace::definite(c.available), AvailableSpace::definite(900)}));
        const Layout l = tree.layout_of(leaf).value();
        EXPECT_TRUE(std::isfinite(l.size.height));
        EXPECT_GE(l.size.height, 0);
    }
}

TEST(LayoutTree, DisplayNoneHidesTheWholeSubtree)
{
    Tree tree;
    const NodeId inner = tree.new_leaf(sized(30, 30));
    const NodeId hidden = tree.new_node(sized(50, 50), std::vector{inner}).value();
    const NodeId root = tree.new_node(Style{}, std::vector{hidden}).value();
    ASSERT_TRUE(tree.compute(root, kViewport));
    // A real size is established first, so that the empty layouts expected below can't be mere
    // defaults that were never written.
    EXPECT_EQ(tree.layout_of(inner).value().size.width, 30);

    // The 50 by 50 size stays in the style, so the empty result can only come from the display
    // value.
    Style none = sized(50, 50);
    none.display = Display::None;
    ASSERT_TRUE(tree.set_style(hidden, none));
    ASSERT_TRUE(tree.compute(root, kViewport));
    EXPECT_EQ(tree.layout_of(hidden).value(), Layout{});
    EXPECT_EQ(tree.layout_of(inner).value(), Layout{});
}

} // namespace
} // namespace layout
