#pragma once

#include "kesto_ui/geometry.hpp"

#include <cstdint>
#include <variant>

namespace kesto_ui {

enum class PointerButton : std::uint8_t { Primary, Secondary, Middle, Other };

// Positions are in window pixels; widgets divide them by the window's scale factor.
struct PointerMoved {
    Point position;
};

struct PointerPressed {
    Point position;
    PointerButton button = PointerButton::Primary;
};

struct PointerReleased {
    Point position;
    PointerButton button = PointerButton::Primary;
};

// `lines` true: the deltas count text lines rather than pixels.
struct WheelScrolled {
    double dx = 0;
    double dy = 0;
    bool lines = true;
};

enum class NamedKey : std::uint8_t { Enter, Space, Escape, Tab, Backspace, ArrowLeft, ArrowRight, ArrowUp, ArrowDown, Other };

struct KeyInput {
    NamedKey key = NamedKey::Other;
    bool pressed = true; // false for the release
    bool repeat = false;
};

using InputEvent = std::variant<PointerMoved, PointerPressed, PointerReleased, WheelScrolled, KeyInput>;

struct Modifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool super = false;
};

} // namespace kesto_ui
