// The window's queued events taken a bounded batch at a time, with a quit seen behind a flood.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <vector>

namespace kesto_ui::launch {

// Events one frame takes at most: a flood of input is handled a batch a frame, each batch drawn.
inline constexpr std::size_t event_batch_limit = 64;

struct EventBatch {
    // In the order they were queued.
    std::vector<SDL_Event> events;
    // A quit request (the window closed, Ctrl+Q) waited in the queue behind the batch; it was taken
    // out of it, so that it is honoured after this batch rather than after everything queued before it.
    bool quit_behind = false;
};

// `first`, already taken by the wait, and what is queued after it, up to `limit` events in all.
EventBatch take_event_batch(const SDL_Event& first, std::size_t limit = event_batch_limit);

} // namespace kesto_ui::launch
