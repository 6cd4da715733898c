#pragma once

#include <array>
#include <cstddef>
#include <cstdlib>
#include <malloc.h>

namespace alloc {

// Freed small blocks kept for the next allocation of their size class, in front of malloc.
// Decoding a reply makes hundreds of small strings and vectors, and the page it replaces frees
// as many; past its few blocks per size, malloc sends those through its slower shared bins.
// A cache belongs to one thread and keeps at most `kept_limit` bytes.
class BlockCache {
public:
    static constexpr std::size_t granule = 16;
    static constexpr std::size_t largest = 512;
    static constexpr std::size_t kept_limit = 256 * 1024;

    // A block of at least `size` bytes, from the cache or from malloc; null when malloc fails.
    void* take(std::size_t size)
    {
        if (size > largest) return std::malloc(size);
        std::size_t index = class_of(size);
        if (FreeBlock* block = lists_[index]) {
            lists_[index] = block->next;
            kept_ -= index * granule;
            return block;
        }
        // Whole granules, so that the size a block comes back with names its class.
        return std::malloc(index * granule);
    }

    // Keeps a block from `take` or malloc, or frees it when the cache is full or closed. Its
    // usable size names its class, which holds whatever gave the block.
    void give(void* block)
    {
        if (block) keep(block, malloc_usable_size(block) / granule);
    }

    // The same for a block that `take` gave for `size` bytes.
    void give(void* block, std::size_t size)
    {
        if (block) keep(block, size > largest ? classes : class_of(size));
    }

    // Frees every kept block; later blocks go straight back to malloc.
    void close();

    std::size_t kept_bytes() const { return kept_; }

private:
    static constexpr std::size_t classes = largest / granule + 1;

    struct FreeBlock {
        FreeBlock* next;
    };

    // A zero-byte request still takes a granule, as every block must hold a list link.
    static std::size_t class_of(std::size_t size) { return size == 0 ? 1 : (size + granule - 1) / granule; }

    void keep(void* block, std::size_t index)
    {
        std::size_t bytes = index * granule;
        if (closed_ || index == 0 || index >= classes || kept_ + bytes > kept_limit) {
            std::free(block);
            return;
        }
        auto* kept = static_cast<FreeBlock*>(block);
        kept->next = lists_[index];
        lists_[index] = kept;
        kept_ += bytes;
    }

    std::array<FreeBlock*, classes> lists_{};
    std::size_t kept_ = 0;
    bool closed_ = false;
};

} // namespace alloc
