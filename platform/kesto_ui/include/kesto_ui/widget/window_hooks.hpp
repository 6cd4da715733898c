#pragma once

#include <cstdint>
#include <optional>

namespace kesto_ui::widget {

// The intrinsic size a player asks the window for: the kind and value words as the player keeps
// them, and whether the window should follow them.
struct ContentSize {
    std::uint32_t kind = 0;
    std::uint32_t value = 0;
    bool follow = false;

    friend bool operator==(const ContentSize&, const ContentSize&) = default;
};

// How a video player and the window agree on fullscreen. The launcher asks the root widget for
// these hooks every frame.
class PlayerWindowHooks {
public:
    virtual ~PlayerWindowHooks() = default;
    // The fullscreen state the player asks for, once per change; none when nothing changed.
    virtual std::optional<bool> requested_window_state() = 0;
    virtual ContentSize content_size() const = 0;
    // What the window actually became (the user may leave fullscreen by other means).
    virtual void set_window_state(bool fullscreen) = 0;
};

} // namespace kesto_ui::widget
