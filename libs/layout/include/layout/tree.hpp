#pragma once

#include "layout/geometry.hpp"
#include "layout/style.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace layout {

namespace detail {
struct Node;
}

// Handle to a node of one Tree; stale handles (of removed nodes) are refused, not reused.
struct NodeId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    friend bool operator==(const NodeId&, const NodeId&) = default;
};

enum class Error {
    UnknownNode,  // the handle names no live node of this tree
    InvalidChild, // the child already has a parent, or adding it would make a cycle
};

std::string_view describe(Error error);

// Computed box of a node: location relative to the parent's border box, border-box size, and
// the extent of the node's content (children and their overflow, plus end padding) for scrolling.
struct Layout {
    Point location;
    Size size;
    Size content_size;
    friend bool operator==(const Layout&, const Layout&) = default;
};

// Sizes a leaf's content: `known` are fixed content-box sizes, `available` the offered content space
// (definite, min-content or max-content). Answers the content-box size; it runs inside compute
// and must not change the tree.
using MeasureFn = std::function<Size(KnownDimensions known, AvailableSize available)>;

class Tree {
public:
    Tree();
    ~Tree();
    Tree(Tree&&) noexcept;
    Tree& operator=(Tree&&) noexcept;
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    NodeId new_leaf(Style style);
    NodeId new_leaf_with_measure(Style style, MeasureFn measure);
    std::expected<NodeId, Error> new_node(Style style, std::span<const NodeId> children);

    // Removes the node and its whole subtree, detaching it from its parent.
    std::expected<void, Error> remove(NodeId node);
    void clear();

    // Setting a style equal to the current one keeps every cached result.
    std::expected<void, Error> set_style(NodeId node, Style style);
    std::expected<void, Error> set_measure(NodeId node, MeasureFn measure);
    std::expected<void, Error> set_children(NodeId node, std::span<const NodeId> children);
    std::expected<void, Error> add_child(NodeId parent, NodeId child);
    // For content a measure function reads (text changed): forgets the node's and its ancestors' results.
    std::expected<void, Error> mark_dirty(NodeId node);
    // Forgets every cached result, so the next compute re-solves the whole tree.
    void invalidate_all();

    std::expected<Style, Error> style(NodeId node) const;
    // The span stays valid until the tree changes.
    std::expected<std::span<const NodeId>, Error> children(NodeId node) const;
    std::expected<bool, Error> is_dirty(NodeId node) const;
    std::size_t node_count() const;

    // Lays the root out as a block-level box in a containing block of `available`: an auto width
    // fills a definite available width, an auto height follows the content.
    std::expected<void, Error> compute(NodeId root, AvailableSize available);
    std::expected<Layout, Error> layout_of(NodeId node) const;

private:
    using Node = detail::Node;
    friend class Solver;

    const Node* find(NodeId id) const;
    Node* find(NodeId id);
    void mark_dirty_upwards(std::uint32_t index);
    void release_subtree(std::uint32_t index);
    bool is_ancestor_or_self(std::uint32_t candidate, std::uint32_t node) const;

    std::vector<Node> nodes_;
    std::vector<std::uint32_t> free_;
    std::size_t live_ = 0;
};

} // namespace layout
