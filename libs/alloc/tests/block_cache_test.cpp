#include "alloc/block_cache.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

namespace alloc {
namespace {

// Fills the whole request: a block handed out for more than it holds is an overflow that the
// sanitizer build reports.
void* take_filled(BlockCache& cache, std::size_t size)
{
    void* block = cache.take(size);
    EXPECT_NE(block, nullptr);
    std::memset(block, 0xA5, size);
    return block;
}

TEST(BlockCache, AGivenBlockServesOnlyRequestsItHolds)
{
    struct Case {
        std::size_t taken;
        std::size_t asked;
        bool reused;
    };
    const Case cases[] = {
        {40, 40, true},   {40, 33, true},   {40, 48, true}, {40, 49, false},
        {40, 32, false},  {0, 1, true},     {1, 16, true},  {512, 497, true},
        {513, 513, false}, // above the cached sizes: straight to malloc
    };
    for (const Case& c : cases) {
        BlockCache cache;
        void* block = take_filled(cache, c.taken);
        cache.give(block, c.taken);
        void* again = take_filled(cache, c.asked);
        EXPECT_EQ(again == block, c.reused) << c.taken << " then " << c.asked;
        cache.give(again, c.asked);
        cache.close();
    }
}

TEST(BlockCache, ABlockGivenWithoutItsSizeIsClassedByWhatItHolds)
{
    // Blocks of any size from malloc: the class must never promise more than the block holds.
    for (std::size_t size : {17u, 40u, 100u, 250u, 511u}) {
        BlockCache cache;
        cache.give(std::malloc(size));
        for (std::size_t asked = 1; asked <= BlockCache::largest; ++asked) cache.give(take_filled(cache, asked), asked);
        cache.close();
    }
}

TEST(BlockCache, KeepsNoMoreThanItsLimitAndFreesTheRestWhenClosed)
{
    BlockCache cache;
    std::vector<void*> blocks;
    for (std::size_t i = 0; i < 2 * BlockCache::kept_limit / 256; ++i) blocks.push_back(take_filled(cache, 256));
    for (void* block : blocks) cache.give(block, 256);
    EXPECT_EQ(cache.kept_bytes(), BlockCache::kept_limit);

    // The kept blocks come back, each once, before malloc gives new ones.
    std::set<void*> handed;
    for (std::size_t i = 0; i < BlockCache::kept_limit / 256; ++i) handed.insert(take_filled(cache, 256));
    EXPECT_EQ(handed.size(), BlockCache::kept_limit / 256);
    EXPECT_EQ(cache.kept_bytes(), 0u);
    for (void* block : handed) cache.give(block);

    // After close nothing stays kept; the leak check of the sanitizer build sees every block freed.
    cache.close();
    EXPECT_EQ(cache.kept_bytes(), 0u);
    cache.give(take_filled(cache, 64), 64);
    EXPECT_EQ(cache.kept_bytes(), 0u);
}

} // namespace
} // namespace alloc
