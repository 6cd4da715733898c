#pragma once

// Worker events handed to the UI thread with a wake of the loop after each, so that a loop with
// nothing else to do sleeps until one arrives instead of polling for it.

#include <kesto_runtime/channel.hpp>
#include <kesto_runtime/workers.hpp>
#include <kesto_ui/window/wake.hpp>

#include <memory>
#include <string>
#include <utility>

namespace ambro::app {

// Forwards what `from` receives to `to` on a thread named `name`, until either side is gone; a last
// wake lets the application see the closed channel. Throws std::system_error when the thread
// cannot start.
template <class T>
void relay_with_wakes(std::string name, kesto_runtime::Receiver<T> from, kesto_runtime::Sender<T> to)
{
    auto relay = [from = std::make_shared<kesto_runtime::Receiver<T>>(std::move(from)),
                  to = std::make_shared<kesto_runtime::Sender<T>>(std::move(to))] {
        kesto_ui::wake::WakeHandle wake;
        while (auto event = from->recv()) {
            if (!to->send(std::move(*event))) return;
            wake.wake();
        }
        wake.wake();
    };
    kesto_runtime::workers::spawn(std::move(name), std::move(relay));
}

} // namespace ambro::app
