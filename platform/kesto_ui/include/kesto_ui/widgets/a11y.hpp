#pragma once

#include "kesto_ui/paint/geometry.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace kesto_ui::a11y {

enum class Role : std::uint8_t { Generic, Button, Image, Text, Switch, TextInput, ScrollArea, Window };

// Actions an assistive tool asks a widget to perform.
enum class Action : std::uint8_t { Default = 0, Focus = 1, Activate = 2 };

struct AccessNode {
    Role role = Role::Generic;
    std::optional<std::string> name;
    Rect bounds;
    bool focusable = false;
    bool focused = false;
    // On or off, for switches and other two-state controls.
    std::optional<bool> checked;
    bool disabled = false;
    // The editable value of an input; masked for sensitive ones.
    std::optional<std::string> value;
    std::optional<std::string> description;
    // Announced politely when it changes (the newest notice).
    std::optional<std::string> status;
    bool busy = false;

    static AccessNode with_optional_name(Role role, std::optional<std::string> name, const Rect& bounds)
    {
        AccessNode node;
        node.role = role;
        node.name = std::move(name);
        node.bounds = bounds;
        return node;
    }

    friend bool operator==(const AccessNode&, const AccessNode&) = default;
};

} // namespace kesto_ui::a11y
