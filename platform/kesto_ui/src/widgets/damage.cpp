#include "kesto_ui/widgets/damage.hpp"

#include "kesto_ui/widgets/scrollable.hpp"
#include "kesto_ui/widgets/widget.hpp"

#include <algorithm>
#include <cmath>

namespace kesto_ui::damage {

Rect union_of(const Rect& a, const Rect& b)
{
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

Rect intersection(const Rect& a, const Rect& b)
{
    Rect r{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
    if (r.x1 < r.x0) r.x1 = r.x0;
    if (r.y1 < r.y0) r.y1 = r.y0;
    return r;
}

namespace {

void collect_from(const widget::Widget& w, Damage& damage);

// Rows scrolled beneath something drawn over them cannot be moved as pixels, which would carry it
// along: the scrolled area is painted again instead.
void keep_overlays_in_place(const widget::Widget& w, Damage& damage, std::size_t first_blit)
{
    for (const auto& child : w.children_in_view()) {
        if (!child->is_overlay()) continue;
        Rect over = child->bounds();
        auto kept = damage.blits.begin() + std::ptrdiff_t(first_blit);
        for (auto it = kept; it != damage.blits.end(); ++it) {
            if (it->area.overlap_area(over) > 0)
                damage.areas.push_back(it->area);
            else
                *kept++ = *it;
        }
        damage.blits.erase(kept, damage.blits.end());
    }
}

// A clean widget has no dirty widget below it (a container is dirty when a child is), so its subtree
// is not walked.
void collect_from(const widget::Widget& w, Damage& damage)
{
    if (!w.needs_redraw()) return;
    // Overlays are drawn over their siblings, so they are gathered after them.
    std::size_t first_blit = damage.blits.size();
    for (const auto& child : w.children_in_view()) {
        if (!child->is_overlay()) collect_from(*child, damage);
    }
    keep_overlays_in_place(w, damage, first_blit);
    for (const auto& child : w.children_in_view()) {
        if (child->is_overlay()) collect_from(*child, damage);
    }
    if (const auto* scroll = dynamic_cast<const widget::scrollable::Scrollable*>(&w)) {
        auto repaint = scroll->repaint();
        if (!repaint) return;
        Rect area = scroll->bounds();
        double dy = repaint->dy;
        if (repaint->whole || std::abs(dy) >= area.height()) {
            damage.areas.push_back(area);
            return;
        }
        damage.blits.push_back({area, dy});
        damage.areas.push_back(dy > 0 ? Rect{area.x0, area.y1 - dy, area.x1, area.y1}
                                      : Rect{area.x0, area.y0, area.x1, area.y0 - dy});
        // The scrollbar is drawn over the content: its thumb moved with the rows, and stands elsewhere now.
        if (auto thumb = scroll->scrollbar_after_move(dy)) damage.areas.push_back(*thumb);
        return;
    }
    bool child_dirty =
        std::ranges::any_of(w.children_in_view(), [](const widget::WidgetBox& c) { return c->needs_redraw(); });
    if (child_dirty && !w.child_clip_rect()) return;
    damage.areas.push_back(w.child_clip_rect().value_or(w.bounds()));
}

} // namespace

Damage collect(const widget::Widget& root)
{
    Damage damage;
    collect_from(root, damage);
    return damage;
}

} // namespace kesto_ui::damage
