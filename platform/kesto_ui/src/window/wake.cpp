/*
 * Holds one process-wide callback for waking the loop. It runs under the mutex, so it must not
 * call back into this namespace.
 */
#include "kesto_ui/window/wake.hpp"

#include <mutex>

namespace kesto_ui::wake {
namespace {

std::mutex waker_mutex;
std::function<void()>& loop_waker()
{
    static std::function<void()> waker;
    return waker;
}

} // namespace

void set_loop_waker(std::function<void()> waker)
{
    std::lock_guard lock(waker_mutex);
    loop_waker() = std::move(waker);
}

void wake_loop()
{
    std::lock_guard lock(waker_mutex);
    if (loop_waker()) loop_waker()();
}

} // namespace kesto_ui::wake
