#pragma once

#include "kesto_ui/widgets/local_state.hpp"

#include <functional>

// How worker threads get the UI loop to run a frame: the loop sleeps on window events and the
// launcher installs a waker that posts one. Safe from any thread.
namespace kesto_ui::wake {

// The launcher's waker; replacing it with an empty function turns waking off.
void set_loop_waker(std::function<void()> waker);
void wake_loop();

// A publisher's link to the loop: it may publish until closed, and each publication wakes the loop.
class WakeHandle {
public:
    bool authorize_publication() const { return gate_.authorize_publication(); }
    void close() const { gate_.close(); }
    void wake() const
    {
        if (authorize_publication()) wake_loop();
    }

private:
    state::PublicationGate gate_;
};

} // namespace kesto_ui::wake
