/*
 * Locks memory pages by address range and keeps one count per page behind a single mutex.
 * `lock_pages` widens the range to whole pages, raises each count and asks the system only for a
 * page whose count was zero. `unlock_pages` walks the same pages and releases those whose count
 * falls back to zero.
 */
#include "actions/locked_pages.hpp"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <mutex>

namespace ambro {
namespace {

struct PageCounts {
    std::mutex mutex;
    std::map<std::uintptr_t, std::size_t> locks;
};

PageCounts& page_counts()
{
    static PageCounts counts;
    return counts;
}

std::uintptr_t page_size()
{
    static const auto size = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

// The system calls themselves: sanitizer runtimes turn the library's mlock into nothing.
bool lock_page(std::uintptr_t page) { return ::syscall(SYS_mlock, page, page_size()) == 0; }

void unlock_page(std::uintptr_t page) { (void)::syscall(SYS_munlock, page, page_size()); }

struct PageRange {
    std::uintptr_t first = 0;
    std::uintptr_t end = 0;
};

PageRange pages_of(const void* at, std::size_t size)
{
    auto start = reinterpret_cast<std::uintptr_t>(at);
    std::uintptr_t page = page_size();
    // Rounds the start down and the end up: with 4096-byte pages, 10 bytes at 4090 give 0 to 8192,
    // two pages.
    return {start / page * page, (start + size + page - 1) / page * page};
}

} // namespace

bool lock_pages(const void* at, std::size_t size)
{
    if (size == 0) return false;
    PageRange range = pages_of(at, size);
    PageCounts& counts = page_counts();
    std::lock_guard lock(counts.mutex);
    for (std::uintptr_t page = range.first; page < range.end; page += page_size()) {
        // The count rises before the system is asked, so a page that is already held skips the
        // call.
        if (counts.locks[page]++ > 0 || lock_page(page)) continue;
        // Refused: give back what this call took, this page included.
        for (std::uintptr_t taken = range.first; taken <= page; taken += page_size())
            if (--counts.locks[taken] == 0) {
                counts.locks.erase(taken);
                // The refused page was never locked, so only its count goes.
                if (taken != page) unlock_page(taken);
            }
        return false;
    }
    return true;
}

void unlock_pages(const void* at, std::size_t size)
{
    if (size == 0) return;
    PageRange range = pages_of(at, size);
    PageCounts& counts = page_counts();
    std::lock_guard lock(counts.mutex);
    for (std::uintptr_t page = range.first; page < range.end; page += page_size()) {
        auto found = counts.locks.find(page);
        // A page another holder still counts stays locked.
        if (found == counts.locks.end() || --found->second > 0) continue;
        counts.locks.erase(found);
        unlock_page(page);
    }
}

} // namespace ambro
