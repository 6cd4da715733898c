#include "quit_signals.hpp"

#include "kesto_runtime/thread.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <utility>

namespace kesto_ui::launch {
namespace {

constexpr std::array quit_signals{SIGINT, SIGTERM};
// Written by the destructor, never by a signal: the watcher ends.
constexpr unsigned char stop_byte = 0;

struct SignalPipe {
    int read_end = -1;
    int write_end = -1;
};

// Made once and never closed: a handler still running on another thread as the watcher goes can
// then never write into a descriptor number that was meanwhile reused.
const SignalPipe& signal_pipe()
{
    static const SignalPipe made = [] {
        SignalPipe pipe;
        std::array<int, 2> fds{-1, -1};
        if (::pipe2(fds.data(), O_CLOEXEC) != 0) return pipe;
        // A full pipe must never block a handler; a quit already queued says the same.
        ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
        pipe.read_end = fds[0];
        pipe.write_end = fds[1];
        return pipe;
    }();
    return made;
}

std::atomic<int> handler_fd{-1};
static_assert(std::atomic<int>::is_always_lock_free, "the handler reads it");

// The signals taken over, each from its default handling: one the parent left ignored (a job
// started in the background) or that the program handles itself is left alone.
std::array<bool, quit_signals.size()> taken{};

extern "C" void on_quit_signal(int signal)
{
    const int saved = errno;
    if (int fd = handler_fd.load(std::memory_order_relaxed); fd >= 0) {
        const auto byte = static_cast<unsigned char>(signal);
        [[maybe_unused]] auto written = ::write(fd, &byte, 1);
    }
    errno = saved;
}

} // namespace

QuitSignals::QuitSignals(std::function<void()> on_quit)
{
    const auto& pipe = signal_pipe();
    if (pipe.read_end < 0) return;
    watcher_ = kesto_runtime::spawn_named("kesto-signals", [read_end = pipe.read_end, on_quit = std::move(on_quit)] {
        for (;;) {
            unsigned char byte = stop_byte;
            auto got = ::read(read_end, &byte, 1);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0 || byte == stop_byte) return;
            on_quit();
        }
    });
    handler_fd.store(pipe.write_end);
    struct sigaction action {};
    action.sa_handler = on_quit_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < quit_signals.size(); ++i) {
        struct sigaction earlier {};
        ::sigaction(quit_signals[i], nullptr, &earlier);
        taken[i] = earlier.sa_handler == SIG_DFL && (earlier.sa_flags & SA_SIGINFO) == 0;
        if (taken[i]) ::sigaction(quit_signals[i], &action, nullptr);
    }
}

QuitSignals::~QuitSignals()
{
    if (!watcher_.joinable()) return;
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    for (std::size_t i = 0; i < quit_signals.size(); ++i) {
        if (std::exchange(taken[i], false)) ::sigaction(quit_signals[i], &fallback, nullptr);
    }
    handler_fd.store(-1);
    // A pipe full of quits not read yet takes the stop once the watcher has read some.
    auto byte = stop_byte;
    while (::write(signal_pipe().write_end, &byte, 1) < 0 && (errno == EINTR || errno == EAGAIN))
        std::this_thread::yield();
    watcher_.join();
}

} // namespace kesto_ui::launch
