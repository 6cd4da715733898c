// The window's queued events taken a bounded batch at a time, with a quit seen behind a flood.
#include "event_batch.hpp"

#include "sdl_input.hpp"

namespace kesto_ui::launch {
namespace {

bool is_quit_request(const SDL_Event& event)
{
    return event.type == SDL_QUIT || (event.type == SDL_KEYDOWN && is_quit_chord(event.key));
}

// SDL's filter callback: drops every quit request, counting it.
int keep_unless_quit(void* found, SDL_Event* event)
{
    if (!is_quit_request(*event)) return 1;
    *static_cast<bool*>(found) = true;
    return 0;
}

} // namespace

EventBatch take_event_batch(const SDL_Event& first, std::size_t limit)
{
    EventBatch batch;
    batch.events.push_back(first);
    SDL_Event next;
    while (batch.events.size() < limit && SDL_PollEvent(&next)) batch.events.push_back(next);
    // Only a full batch can leave input queued. A quit behind it is the user's last word on the
    // whole backlog; several count as one, as they would one after another.
    if (batch.events.size() >= limit && SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT))
        SDL_FilterEvents(keep_unless_quit, &batch.quit_behind);
    return batch;
}

} // namespace kesto_ui::launch
