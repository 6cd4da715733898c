/*
 * Notes the holders of a press by id and matches them against the new widgets after a rebuild, so
 * no pointer to a replaced widget is kept.
 */
#include "pointer_memory.hpp"

#include "kesto_ui/widgets/widget.hpp"

#include <algorithm>

namespace kesto_ui::launch {

void PointerMemory::pressed(Point position, const widget::NodeRegistry& registry)
{
    // Ids of an earlier press that was not released must not mix with this one's.
    released();
    press_ = position;
    position_ = position;
    registry.for_each([&](layout::NodeId, widget::Widget& w) {
        if (!w.holds_press()) return;
        if (auto id = w.id())
            holders_.emplace_back(*id);
        else
            anonymous_holder_ = true;
    });
}

void PointerMemory::released()
{
    press_.reset();
    holders_.clear();
    anonymous_holder_ = false;
}

void PointerMemory::restore(const widget::NodeRegistry& registry) const
{
    registry.for_each([&](layout::NodeId, widget::Widget& w) {
        bool held = false;
        if (press_) {
            auto id = w.id();
            // An id matches wherever the widget now lies; a widget without one must contain the
            // press point.
            held = id ? std::ranges::find(holders_, *id) != holders_.end()
                      : anonymous_holder_ && w.bounds().contains(press_->x, press_->y);
        }
        w.restore_pointer(position_, held);
    });
}

} // namespace kesto_ui::launch
