/*
 * Maps layout nodes to widgets by packing a node's generation and index into one integer key,
 * which the visiting loop splits again.
 */
#pragma once

#include "kesto_ui/paint/forward.hpp"

#include <layout/tree.hpp>

#include <cstdint>
#include <unordered_map>

namespace kesto_ui::widget {

// Which widget built which layout node, so the kit can reach the widget of a node.
class NodeRegistry {
public:
    // A node inserted again gets the later widget.
    void insert(layout::NodeId node, Widget& widget) { widgets_[key(node)] = &widget; }
    Widget* find(layout::NodeId node) const
    {
        auto it = widgets_.find(key(node));
        return it == widgets_.end() ? nullptr : it->second;
    }
    std::size_t size() const { return widgets_.size(); }
    template <class F>
    void for_each(F&& visit) const
    {
        // The order is unspecified, and `visit` must not insert or clear, as that can invalidate
        // the iteration.
        for (const auto& [key, widget] : widgets_) {
            visit(layout::NodeId{std::uint32_t(key & 0xffffffffu), std::uint32_t(key >> 32)}, *widget);
        }
    }
    void clear() { widgets_.clear(); }

private:
    // Generation 2 with index 5 gives 0x200000005, so ids that share an index but differ in
    // generation stay apart.
    static std::uint64_t key(layout::NodeId node) { return std::uint64_t(node.generation) << 32 | node.index; }

    // Not owned: a widget must outlive its entry, and entries are dropped only all together, by
    // `clear`.
    std::unordered_map<std::uint64_t, Widget*> widgets_;
};

} // namespace kesto_ui::widget
