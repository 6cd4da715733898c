#pragma once

// SIGINT and SIGTERM end the window's loop as closing the window does.

#include <functional>
#include <thread>

namespace kesto_ui::launch {

// While alive, SIGINT and SIGTERM (where their handling is the default) call `on_quit` on a thread
// of its own. The handler only writes the signal to a pipe that thread reads, so `on_quit` may post
// an event that wakes the loop's wait. A flag raised by the handler and read at the loop's next pump
// (SDL's way) is missed by a loop that read it just before it went to sleep, or that sleeps while
// another thread takes the signal: the window then sleeps on until some other event comes. One at a
// time per process.
class QuitSignals {
public:
    explicit QuitSignals(std::function<void()> on_quit);
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // False when the pipe could not be made; the signals then keep their earlier handling.
    bool active() const { return watcher_.joinable(); }

private:
    std::thread watcher_;
};

} // namespace kesto_ui::launch
