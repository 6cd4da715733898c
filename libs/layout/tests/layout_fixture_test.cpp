/*
 * Checks the layout engine against rectangles taken from Chromium, with one test instance per
 * fixture tree. Each test builds its own Tree from the fixture and computes it at the fixture's
 * available size. One test compares the result with the expected boxes of the same name, the other
 * repeats the computation and compares the engine with itself.
 */
#include "fixture_trees.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace layout::testing {
namespace {

const std::string kOracle = std::string(AMBRO_SOURCE_DIR) + "/tools/layout_oracle/";

class LayoutChromium : public ::testing::TestWithParam<FixtureTree> {
protected:
    // Loaded on first use and then shared by the test instances, so a missing file fails a running
    // test and not the registration.
    static const std::map<std::string, std::vector<ExpectedBox>>& expected()
    {
        static const auto boxes = load_expected_boxes(kOracle + "expected.txt");
        return boxes;
    }
};

std::string describe_box(const Layout& l)
{
    return fmt::format("({}, {}) {}x{} content {}x{}", l.location.x, l.location.y, l.size.width, l.size.height,
                       l.content_size.width, l.content_size.height);
}

// Chromium works in 1/64 px and rounds scroll sizes to whole pixels.
constexpr float kTolerance = 0.5f;

// Only nodes listed in the expectations are compared. The ASSERT leaves just this helper, not the
// calling test.
void expect_matches(const Tree& tree, const std::vector<NodeId>& nodes, const std::vector<ExpectedBox>& boxes)
{
    for (const ExpectedBox& box : boxes) {
        ASSERT_LT(box.node, nodes.size());
        const Layout l = tree.layout_of(nodes[box.node]).value();
        SCOPED_TRACE(fmt::format("node {}: engine {}", box.node, describe_box(l)));
        if (box.content) {
            // Chromium's scroll size never falls below the client size.
            EXPECT_NEAR(std::max(l.size.width, l.content_size.width), box.width, kTolerance);
            EXPECT_NEAR(std::max(l.size.height, l.content_size.height), box.height, kTolerance);
            continue;
        }
        EXPECT_NEAR(l.location.x, box.x, kTolerance);
        EXPECT_NEAR(l.location.y, box.y, kTolerance);
        EXPECT_NEAR(l.size.width, box.width, kTolerance);
        EXPECT_NEAR(l.size.height, box.height, kTolerance);
    }
}

TEST_P(LayoutChromium, MatchesChromiumRectangles)
{
    const FixtureTree& fixture = GetParam();
    const auto found = expected().find(fixture.name);
    ASSERT_NE(found, expected().end()) << "no expected rectangles; run tools/layout_oracle/generate.py";
    Tree tree;
    std::vector<NodeId> nodes;
    const NodeId root = build_fixture(tree, fixture.root, nodes);
    ASSERT_TRUE(tree.compute(root, fixture.available));
    expect_matches(tree, nodes, found->second);
}

// Laying the same tree out again from its caches, or after forgetting them, changes nothing.
TEST_P(LayoutChromium, CachedAndFreshSolvesAgree)
{
    const FixtureTree& fixture = GetParam();
    Tree tree;
    std::vector<NodeId> nodes;
    const NodeId root = build_fixture(tree, fixture.root, nodes);
    ASSERT_TRUE(tree.compute(root, fixture.available));
    std::vector<Layout> first;
    // Copies the layouts, as the later solves overwrite those in the tree.
    for (NodeId id : nodes) first.push_back(tree.layout_of(id).value());
    for (NodeId id : nodes) ASSERT_TRUE(tree.mark_dirty(id));
    ASSERT_TRUE(tree.compute(root, fixture.available));
    tree.invalidate_all();
    ASSERT_TRUE(tree.compute(root, fixture.available));
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        // Compared exactly, without the tolerance: the same input to the same engine has to give
        // the same floats.
        EXPECT_EQ(tree.layout_of(nodes[i]).value(), first[i]) << "node " << i;
    }
}

// The tree name becomes part of the test name, so GoogleTest needs it to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Trees, LayoutChromium, ::testing::ValuesIn(load_fixture_trees(kOracle + "trees.txt")),
                         [](const auto& info) { return info.param.name; });

} // namespace
} // namespace layout::testing
