/*
 * Gives a thread two names: the whole one in a thread_local string, which the new thread must set
 * itself before its body runs, and a cut one for the kernel.
 */
#include "kesto_runtime/thread.hpp"

#include <pthread.h>

namespace kesto_runtime {
namespace {
thread_local std::string logical_thread_name;
}

std::string os_thread_name(std::string_view logical_name)
{
    constexpr std::size_t limit = 15;
    if (logical_name.size() <= limit) return std::string(logical_name);
    // Moves back while the first dropped byte continues a character: after 14 letters and a
    // two-byte character, index 15 is a continuation byte, so the cut becomes 14.
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(logical_name[cut]) & 0xC0) == 0x80) --cut;
    return std::string(logical_name.substr(0, cut));
}

std::thread spawn_named(std::string name, std::function<void()> body)
{
    return std::thread([name = std::move(name), body = std::move(body)] {
        logical_thread_name = name;
        pthread_setname_np(pthread_self(), os_thread_name(name).c_str());
        body();
    });
}

const std::string& current_thread_name() { return logical_thread_name; }

} // namespace kesto_runtime
