#pragma once

#include "kesto_ui/paint/geometry.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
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

enum class NamedKey : std::uint8_t {
    Enter,
    Space,
    Escape,
    Tab,
    Backspace,
    ArrowLeft,
    ArrowRight,
    ArrowUp,
    ArrowDown,
    Other,
    Delete,
    Home,
    End,
    BrowserBack,
    PageUp,
    PageDown
};

struct KeyInput {
    NamedKey key = NamedKey::Other;
    bool pressed = true; // false for the release
    bool repeat = false;
    // The key's own text, lower case, for keys that are not named ("k" for Control + K).
    std::string character = {};
};

// Text committed by the keyboard or the input method, as opposed to the keys that produced it.
struct TextEntered {
    std::string text;
};

// The input method's uncommitted composition; an empty text ends it.
struct ImePreedit {
    std::string text;
    std::size_t cursor = 0; // byte offset in `text`
};

using InputEvent =
    std::variant<PointerMoved, PointerPressed, PointerReleased, WheelScrolled, KeyInput, TextEntered, ImePreedit>;

struct Modifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool super = false;
};

} // namespace kesto_ui
