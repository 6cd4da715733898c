#pragma once

#include "layout/tree.hpp"

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace layout::testing {

// One node of tools/layout_oracle/trees.txt, the description shared with the Chromium generator.
struct FixtureNode {
    std::string display;
    std::map<std::string, std::string> props;
    std::vector<FixtureNode> children;
};

struct FixtureTree {
    std::string name;
    AvailableSize available;
    FixtureNode root;
};

// Names the tree in test output instead of dumping its bytes.
inline void PrintTo(const FixtureTree& tree, std::ostream* out) { *out << tree.name; }

struct ExpectedBox {
    std::size_t node = 0;
    bool content = false; // a content (scroll) size rather than a border box
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
};

std::vector<FixtureTree> load_fixture_trees(const std::string& path);
std::map<std::string, std::vector<ExpectedBox>> load_expected_boxes(const std::string& path);

// Builds the tree; `nodes` receives the handles in pre-order (the fixture's node numbering).
NodeId build_fixture(Tree& tree, const FixtureNode& root, std::vector<NodeId>& nodes);

} // namespace layout::testing
