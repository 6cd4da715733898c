#pragma once

#include <cstdint>
#include <optional>

namespace kesto_ui::widget {

// What a window should know about the content that fills it: a kind word, a value word for the
// kind and a flag.
struct ContentSize {
    std::uint32_t kind = 0;
    std::uint32_t value = 0;
    bool flag = false;

    friend bool operator==(const ContentSize&, const ContentSize&) = default;
};

// How a player asks the window for full-screen and back. The launcher asks the root widget for
// these hooks every frame, reads `requested_window_state` (reading keeps the player's marker) and
// reports what the window became through `set_window_state`.
class PlayerWindowHooks {
public:
    virtual ~PlayerWindowHooks() = default;

    // The player's window mode when it changed since it was last applied; none otherwise.
    virtual std::optional<bool> requested_window_state() const = 0;
    virtual ContentSize content_size() const = 0;
    virtual void set_window_state(bool fullscreen) = 0;
};

} // namespace kesto_ui::widget
