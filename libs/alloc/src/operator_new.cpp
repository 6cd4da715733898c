// The program's C++ allocations go through a per-thread BlockCache. Left out of sanitizer
// builds, whose own allocator must see every block to find misuse.

#include "alloc/block_cache.hpp"

#include <new>
#include <optional>
#include <pthread.h>

namespace {

constinit thread_local alloc::BlockCache thread_blocks;
constinit thread_local bool closer_armed = false;

void close_thread_blocks(void*) { thread_blocks.close(); }

// The blocks a thread keeps are freed when it ends; the main thread's go with the process.
// Without a key to hear of a thread's end (the process ran out of them) nothing is kept.
alloc::BlockCache& blocks()
{
    if (!closer_armed) [[unlikely]] {
        closer_armed = true;
        static const std::optional<pthread_key_t> closer = []() -> std::optional<pthread_key_t> {
            pthread_key_t key{};
            if (pthread_key_create(&key, close_thread_blocks) != 0) return std::nullopt;
            return key;
        }();
        if (!closer || pthread_setspecific(*closer, &thread_blocks) != 0) thread_blocks.close();
    }
    return thread_blocks;
}

void* allocate(std::size_t size)
{
    for (;;) {
        if (void* block = blocks().take(size)) return block;
        std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}

} // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }

void operator delete(void* block) noexcept { blocks().give(block); }
void operator delete[](void* block) noexcept { blocks().give(block); }
void operator delete(void* block, std::size_t size) noexcept { blocks().give(block, size); }
void operator delete[](void* block, std::size_t size) noexcept { blocks().give(block, size); }
void operator delete(void* block, const std::nothrow_t&) noexcept { blocks().give(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { blocks().give(block); }
