#pragma once

#include "kesto_ui/paint/geometry.hpp"
#include "kesto_ui/widgets/node_registry.hpp"

#include <optional>
#include <string>
#include <vector>

namespace kesto_ui::launch {

// Where the pointer is and which controls hold the primary press, kept by the launcher rather
// than by the controls: a rebuild replaces every control, and a click that spans one must still
// land. Positions are logical pixels.
class PointerMemory {
public:
    void moved(Point position) { position_ = position; }
    void left() { position_.reset(); }
    // After a primary press went through the tree: the controls it pressed, by id; those
    // without one are found again by the press position.
    void pressed(Point position, const widget::NodeRegistry& registry);
    void released();
    // Hands the remembered state to the widgets of a tree that was just built and placed.
    void restore(const widget::NodeRegistry& registry) const;

private:
    std::optional<Point> position_;
    std::optional<Point> press_;
    std::vector<std::string> holders_;
    bool anonymous_holder_ = false;
};

} // namespace kesto_ui::launch
