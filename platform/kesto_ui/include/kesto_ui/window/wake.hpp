#pragma once

#include <atomic>
#include <functional>
#include <memory>

// How worker threads get the UI loop to run a frame: the loop sleeps on window events and the
// launcher installs a waker that posts one. Safe from any thread.
namespace kesto_ui::wake {

// The launcher's waker; replacing it with an empty function turns waking off.
void set_loop_waker(std::function<void()> waker);
void wake_loop();

// A publisher's link to the loop: it may publish until closed, and each publication wakes the loop.
class WakeHandle {
public:
    WakeHandle() : closed_(std::make_shared<std::atomic<bool>>(false)) {}

    bool authorize_publication() const { return !closed_->load(std::memory_order_acquire); }
    void close() const { closed_->store(true, std::memory_order_release); }
    void wake() const
    {
        if (authorize_publication()) wake_loop();
    }

private:
    std::shared_ptr<std::atomic<bool>> closed_;
};

} // namespace kesto_ui::wake
