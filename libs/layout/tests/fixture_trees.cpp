/*
 * Reads the layout fixtures and their expected boxes from text files and turns a fixture into a
 * real Tree. load_fixture_trees only parses, keeping properties as strings; build_fixture converts
 * them later through style_of, so a bad value shows up when a tree is built, not when the file is
 * loaded. Expected boxes are keyed by tree name and refer to nodes by number, which matches the
 * order in which build_fixture fills its handle list.
 */
#include "fixture_trees.hpp"

#include "word_boxes.hpp"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace layout::testing {
namespace {

// Splits at commas, so "10,20" gives two values and an empty text gives none. An empty part
// between two commas makes std::stof throw.
std::vector<float> numbers(const std::string& text)
{
    std::vector<float> out;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) out.push_back(std::stof(part));
    return out;
}

Dimension dimension(const std::string& text)
{
    if (text == "auto") return Dimension::automatic();
    // std::stof stops at the percent sign, so "50%" becomes the fraction 0.5, the form that
    // resolve multiplies by the base size.
    if (!text.empty() && text.back() == '%') return Dimension::percent(std::stof(text) / 100.0f);
    return Dimension::points(std::stof(text));
}

Align align(const std::string& text)
{
    if (text == "start") return Align::Start;
    if (text == "center") return Align::Center;
    if (text == "end") return Align::End;
    if (text == "stretch") return Align::Stretch;
    // Throwing makes a misspelt value fail the test instead of quietly testing the default
    // alignment.
    throw std::runtime_error("unknown alignment " + text);
}

Justify justify(const std::string& text)
{
    if (text == "start") return Justify::Start;
    if (text == "center") return Justify::Center;
    if (text == "end") return Justify::End;
    if (text == "between") return Justify::SpaceBetween;
    throw std::runtime_error("unknown justification " + text);
}

Style style_of(const FixtureNode& node)
{
    Style s;
    // Any other display word leaves the default of Style in place.
    if (node.display == "block") s.display = Display::Block;
    if (node.display == "grid") s.display = Display::Grid;
    if (node.display == "none") s.display = Display::None;
    // The map yields keys in sorted order, not file order, and where two keys set the same field
    // the later one wins: left=10 overrides inset=0 however the line was written. Keys without a
    // match here are ignored, among them words and line, which build_fixture reads. The keys wrap,
    // abs and overflow count by being present, whatever their value.
    for (const auto& [key, value] : node.props) {
        if (key == "dir") s.direction = value == "column" ? FlexDirection::Column : FlexDirection::Row;
        if (key == "wrap") s.wrap = true;
        if (key == "grow") s.grow = std::stof(value);
        if (key == "shrink") s.shrink = std::stof(value);
        if (key == "basis") s.basis = dimension(value);
        if (key == "w") s.width = dimension(value);
        if (key == "h") s.height = dimension(value);
        if (key == "minw") s.min_width = dimension(value);
        if (key == "minh") s.min_height = dimension(value);
        if (key == "maxw") s.max_width = dimension(value);
        if (key == "maxh") s.max_height = dimension(value);
        if (key == "pad") {
            const auto p = numbers(value);
            // One value fills all four edges, and two alternate between them. Other counts go
            // through at(), so a list of three throws instead of reading past its end.
            s.padding = p.size() == 1   ? Edges{p[0], p[0], p[0], p[0]}
                        : p.size() == 2 ? Edges{p[0], p[1], p[0], p[1]}
                                        : Edges{p.at(0), p.at(1), p.at(2), p.at(3)};
        }
        if (key == "gap") s.column_gap = s.row_gap = std::stof(value);
        if (key == "cgap") s.column_gap = std::stof(value);
        if (key == "rgap") s.row_gap = std::stof(value);
        if (key == "align") s.align_items = align(value);
        if (key == "self") s.align_self = align(value);
        if (key == "justify") s.justify_content = justify(value);
        if (key == "abs") s.position = Position::Absolute;
        if (key == "inset") s.inset = {dimension(value), dimension(value), dimension(value), dimension(value)};
        if (key == "left") s.inset.left = dimension(value);
        if (key == "top") s.inset.top = dimension(value);
        if (key == "right") s.inset.right = dimension(value);
        if (key == "bottom") s.inset.bottom = dimension(value);
        if (key == "overflow") s.overflow_x = s.overflow_y = Overflow::Hidden;
        if (key == "cols") s.grid_columns = AutoFillColumns{std::stof(value)};
    }
    return s;
}

} // namespace

std::vector<FixtureTree> load_fixture_trees(const std::string& path)
{
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::vector<FixtureTree> trees;
    // Holds the chain of ancestors of the latest node. The pointers stay valid because a vector of
    // children grows only after the earlier siblings in it have been popped.
    std::vector<std::pair<std::size_t, FixtureNode*>> stack; // depth, node
    std::string raw;
    while (std::getline(in, raw)) {
        // Drops a trailing comment; without a '#', find returns npos and substr keeps the whole
        // line.
        const std::string line = raw.substr(0, raw.find('#'));
        std::stringstream tokens(line);
        std::string first;
        if (!(tokens >> first)) continue;
        if (first == "tree") {
            FixtureTree tree;
            float w = 0;
            float h = 0;
            tokens >> tree.name >> w >> h;
            tree.available = {AvailableSpace::definite(w), AvailableSpace::definite(h)};
            trees.push_back(std::move(tree));
            // The push above may have moved the earlier trees, and the stack still points into
            // them.
            stack.clear();
            continue;
        }
        // Two leading spaces make one level. With depths 0, 1, 2, 1 the fourth line pops the third
        // and second nodes and becomes another child of the first.
        const std::size_t depth = line.find_first_not_of(' ') / 2;
        FixtureNode node{first, {}, {}};
        std::string token;
        while (tokens >> token) {
            const auto eq = token.find('=');
            // A bare word such as wrap is stored as a key with an empty value; a repeated key
            // keeps its last value.
            node.props[token.substr(0, eq)] = eq == std::string::npos ? "" : token.substr(eq + 1);
        }
        while (!stack.empty() && stack.back().first >= depth) stack.pop_back();
        FixtureNode* placed = nullptr;
        if (stack.empty()) {
            trees.back().root = std::move(node);
            placed = &trees.back().root;
        } else {
            stack.back().second->children.push_back(std::move(node));
            placed = &stack.back().second->children.back();
        }
        stack.emplace_back(depth, placed);
    }
    return trees;
}

std::map<std::string, std::vector<ExpectedBox>> load_expected_boxes(const std::string& path)
{
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::map<std::string, std::vector<ExpectedBox>> boxes;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::stringstream tokens(line);
        std::string tree;
        std::string next;
        ExpectedBox box;
        // The third field is read as text because it decides the layout of the line: "row 2
        // content 300 120" gives a content size, "row 2 10 0 90 40" a position and a size.
        tokens >> tree >> box.node >> next;
        if (next == "content") {
            box.content = true;
            tokens >> box.width >> box.height;
        } else {
            box.x = std::stof(next);
            tokens >> box.y >> box.width >> box.height;
        }
        boxes[tree].push_back(box);
    }
    return boxes;
}

NodeId build_fixture(Tree& tree, const FixtureNode& root, std::vector<NodeId>& nodes)
{
    // The slot is reserved before the children are built, since new_node needs finished children
    // and so creates the parent last. For a root with two leaves the leaves are created first, yet
    // the root's handle lands in slot 0. An index is kept because the recursion may reallocate the
    // list.
    const std::size_t slot = nodes.size();
    nodes.emplace_back();
    std::vector<NodeId> children;
    for (const FixtureNode& child : root.children) children.push_back(build_fixture(tree, child, nodes));
    NodeId id;
    if (const auto words = root.props.find("words"); words != root.props.end()) {
        const auto line = root.props.find("line");
        id = tree.new_leaf_with_measure(
            style_of(root),
            word_boxes(numbers(words->second), line == root.props.end() ? 20.0f : std::stof(line->second)));
    } else {
        // value() throws if the tree refuses the children, so a broken fixture cannot pass
        // unnoticed.
        id = tree.new_node(style_of(root), children).value();
    }
    nodes[slot] = id;
    return id;
}

} // namespace layout::testing
