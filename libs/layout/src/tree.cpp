/*
 * Keeps the nodes of a layout tree in reusable slots and hands out handles made of a slot index
 * and a generation. Calls that take a handle resolve it through find and refuse with an Error
 * before changing anything. Child lists and parent indices describe the same edges, so edits write
 * both sides, and an edit to an existing node then drops the cached results from there up to the
 * root. compute hands a node to Solver, which leaves its results in the nodes for layout_of to
 * read.
 */
#include "layout/tree.hpp"

#include "node.hpp"
#include "solver.hpp"

#include <utility>

namespace layout {

std::string_view describe(Error error)
{
    // Without a default case a compiler can warn when a new Error value has no text here; the
    // return after the switch serves values outside the enum.
    switch (error) {
    case Error::UnknownNode: return "layout: unknown node";
    case Error::InvalidChild: return "layout: child already has a parent or would form a cycle";
    }
    return "layout: error";
}

// The special members are defaulted here, where node.hpp is included, because destroying or moving
// the stored nodes needs their complete type.
Tree::Tree() = default;
Tree::~Tree() = default;
Tree::Tree(Tree&&) noexcept = default;
Tree& Tree::operator=(Tree&&) noexcept = default;

// A handle matches only if its slot exists, is in use and has the same generation. Once slot 3 is
// released at generation 0 its generation is 1, so the handle {3, 0} gives null even after the
// slot is reused.
const detail::Node* Tree::find(NodeId id) const
{
    if (id.index >= nodes_.size()) return nullptr;
    const Node& node = nodes_[id.index];
    if (!node.alive || node.generation != id.generation) return nullptr;
    return &node;
}

// Casting const away is allowed because this overload runs on a non-const tree, which owns the
// node.
detail::Node* Tree::find(NodeId id) { return const_cast<Node*>(std::as_const(*this).find(id)); }

NodeId Tree::new_leaf(Style style) { return new_leaf_with_measure(std::move(style), nullptr); }

NodeId Tree::new_leaf_with_measure(Style style, MeasureFn measure)
{
    std::uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(nodes_.size());
        nodes_.emplace_back();
    }
    Node& node = nodes_[index];
    const std::uint32_t generation = node.generation;
    // Wipes what the slot's last occupant left, including its old parent index. The generation is
    // carried across, since starting it again would let old handles match the new node.
    node = Node{};
    node.generation = generation;
    node.alive = true;
    node.style = std::move(style);
    node.measure = std::move(measure);
    ++live_;
    return {index, generation};
}

std::expected<NodeId, Error> Tree::new_node(Style style, std::span<const NodeId> children)
{
    // Every child is checked before anything is created, so a refusal leaves the tree as it was.
    // Duplicates need their own loop: parents are written only at the end, so the parent test
    // cannot notice a child listed twice.
    for (std::size_t i = 0; i < children.size(); ++i) {
        const Node* child = find(children[i]);
        if (child == nullptr) return std::unexpected(Error::UnknownNode);
        if (child->parent != kNoParent) return std::unexpected(Error::InvalidChild);
        for (std::size_t j = 0; j < i; ++j) {
            if (children[j] == children[i]) return std::unexpected(Error::InvalidChild);
        }
    }
    // Adding a leaf may grow nodes_ and move its elements, so the reference to the new node is
    // taken only afterwards.
    const NodeId id = new_leaf(std::move(style));
    Node& node = nodes_[id.index];
    node.children.assign(children.begin(), children.end());
    for (NodeId child : children) nodes_[child.index].parent = id.index;
    return id;
}

void Tree::release_subtree(std::uint32_t index)
{
    // Iterative so that a deep tree cannot exhaust the stack.
    std::vector<std::uint32_t> pending{index};
    while (!pending.empty()) {
        const std::uint32_t current = pending.back();
        pending.pop_back();
        Node& node = nodes_[current];
        for (NodeId child : node.children) pending.push_back(child.index);
        node.children.clear();
        node.measure = nullptr;
        node.alive = false;
        // Raising the generation at release, not at reuse, leaves the slot ready for its next
        // occupant with old handles already outdated.
        ++node.generation;
        free_.push_back(current);
        --live_;
    }
}

std::expected<void, Error> Tree::remove(NodeId id)
{
    Node* node = find(id);
    if (node == nullptr) return std::unexpected(Error::UnknownNode);
    if (node->parent != kNoParent) {
        Node& parent = nodes_[node->parent];
        // release_subtree does not touch the parent, so the child has to be unlinked here or the
        // parent would keep the index of a freed slot.
        std::erase(parent.children, id);
        mark_dirty_upwards(node->parent);
    }
    release_subtree(id.index);
    return {};
}

void Tree::clear()
{
    // Generations keep growing so that handles from before the clear stay refused.
    free_.clear();
    for (std::uint32_t i = 0; i < nodes_.size(); ++i) {
        Node& node = nodes_[i];
        // Free slots had their generation raised when they were released, so only the live ones
        // need it now.
        if (node.alive) ++node.generation;
        node.alive = false;
        node.children.clear();
        node.measure = nullptr;
        // Slots are taken from the back of the list: after clearing three slots, the next leaf
        // gets index 2.
        free_.push_back(i);
    }
    live_ = 0;
}

void Tree::mark_dirty_upwards(std::uint32_t index)
{
    // Climbs all the way to the root and does not stop at a node that is already dirty.
    while (index != kNoParent) {
        Node& node = nodes_[index];
        node.forget_results();
        index = node.parent;
    }
}

std::expected<void, Error> Tree::set_style(NodeId id, Style style)
{
    Node* node = find(id);
    if (node == nullptr) return std::unexpected(Error::UnknownNode);
    // Setting an equal style keeps the cached results of the node and its ancestors.
    if (node->style == style) return {};
    node->style = std::move(style);
    mark_dirty_upwards(id.index);
    return {};
}

std::expected<void, Error> Tree::set_measure(NodeId id, MeasureFn measure)
{
    Node* node = find(id);
    if (node == nullptr) return std::unexpected(Error::UnknownNode);
    node->measure = std::move(measure);
    mark_dirty_upwards(id.index);
    return {};
}

bool Tree::is_ancestor_or_self(std::uint32_t candidate, std::uint32_t node) const
{
    // Follows parent indices upwards, so the cost is the depth of the node, not the size of the
    // tree. It ends because the editing methods refuse edges that would close a cycle.
    for (std::uint32_t i = node; i != kNoParent; i = nodes_[i].parent) {
        if (i == candidate) return true;
    }
    return false;
}

std::expected<void, Error> Tree::set_children(NodeId id, std::span<const NodeId> children)
{
    Node* node = find(id);
    if (node == nullptr) return std::unexpected(Error::UnknownNode);
    for (std::size_t i = 0; i < children.size(); ++i) {
        const Node* child = find(children[i]);
        if (child == nullptr) return std::unexpected(Error::UnknownNode);
        // A child may already belong to this node, which permits reordering, but not to another
        // one. The ancestor test also catches the node itself and a parentless root above it.
        if ((child->parent != kNoParent && child->parent != id.index) ||
            is_ancestor_or_self(children[i].index, id.index)) {
            return std::unexpected(Error::InvalidChild);
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (children[j] == children[i]) return std::unexpected(Error::InvalidChild);
        }
    }
    // Old children are detached before the new ones are linked; in the reverse order a child
    // present in both lists would end up without a parent. Dropped children stay alive as roots of
    // their own.
    for (NodeId old : node->children) nodes_[old.index].parent = kNoParent;
    node->children.assign(children.begin(), children.end());
    for (NodeId child : children) nodes_[child.index].parent = id.index;
    mark_dirty_upwards(id.index);
    return {};
}

std::expected<void, Error> Tree::add_child(NodeId parent_id, NodeId child_id)
{
    Node* parent = find(parent_id);
    const Node* child = find(child_id);
    if (parent == nullptr || child == nullptr) return std::unexpected(Error::UnknownNode);
    // Unlike set_children, this also refuses a child that already belongs to the same parent.
    if (child->parent != kNoParent || is_ancestor_or_self(child_id.index, parent_id.index)) {
        return std::unexpected(Error::InvalidChild);
    }
    parent->children.push_back(child_id);
    nodes_[child_id.index].parent = parent_id.index;
    mark_dirty_upwards(parent_id.index);
    return {};
}

std::expected<void, Error> Tree::mark_dirty(NodeId id)
{
    if (find(id) == nullptr) return std::unexpected(Error::UnknownNode);
    mark_dirty_upwards(id.index);
    return {};
}

void Tree::invalidate_all()
{
    for (Node& node : nodes_) {
        if (node.alive) node.forget_results();
    }
}

std::expected<Style, Error> Tree::style(NodeId id) const
{
    const Node* node = find(id);
    if (node == nullptr) return std::unexpected(Error::UnknownNode);
    return node->style;
}

std::expected<std::span<const NodeId>, Error> Tree::children(NodeId id) const
{
    const Node* node = find(id);
    if (node == nullptr) return std::unexpected(Error::UnknownNode);
    // The span views the node's own list, so it must not be kept across a change to those
    // children.
    return std::span<const NodeId>(node->children);
}

std::expected<bool, Error> Tree::is_dirty(NodeId id) const
{
    const Node* node = find(id);
    if (node == nullptr) return std::unexpected(Error::UnknownNode);
    return node->dirty;
}

std::size_t Tree::node_count() const { return live_; }

std::expected<Layout, Error> Tree::layout_of(NodeId id) const
{
    const Node* node = find(id);
    if (node == nullptr) return std::unexpected(Error::UnknownNode);
    return node->layout;
}

std::expected<void, Error> Tree::compute(NodeId root, AvailableSize available)
{
    const Node* node = find(root);
    if (node == nullptr) return std::unexpected(Error::UnknownNode);
    Solver(*this).compute_root(root.index, available);
    // Laid out on its own, a subtree no longer matches what its ancestors cached about it.
    if (node->parent != kNoParent) mark_dirty_upwards(node->parent);
    return {};
}

} // namespace layout
