/*
 * Holds the per-node state of the solver together with its caches. A CacheKey captures the
 * question put to a node, SizeCache remembers the sizes of several such questions, and layout_key
 * records the one question whose full layout the node currently stores. The keys leave out the
 * subtree's contents, so a change there must go through forget_results.
 */
#pragma once

#include "layout/tree.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <type_traits>
#include <vector>

namespace layout {

// Everything a result depends on besides the subtree itself, packed so that lookups compare
// plain bytes (an absent size is a fixed NaN pattern, never produced by arithmetic here).
struct CacheKey {
    float known_width;
    float known_height;
    float parent_width;
    float parent_height;
    float available_width;
    float available_height;
    std::uint8_t available_width_kind;
    std::uint8_t available_height_kind;
    std::uint8_t own_size;
    // Takes part in the byte comparison, so it needs a fixed value; left unset, equal keys could
    // differ.
    std::uint8_t unused = 0;

    CacheKey() = default;
    CacheKey(const KnownDimensions& known, const KnownDimensions& parent, const AvailableSize& available, bool own)
        : known_width(pack(known.width)), known_height(pack(known.height)), parent_width(pack(parent.width)),
          parent_height(pack(parent.height)), available_width(available.width.value),
          available_height(available.height.value),
          available_width_kind(static_cast<std::uint8_t>(available.width.kind)),
          available_height_kind(static_cast<std::uint8_t>(available.height.kind)), own_size(own ? 1 : 0)
    {
    }

    // Bytewise equality lets the NaN for an absent size match itself, which a float comparison
    // would not.
    friend bool operator==(const CacheKey& a, const CacheKey& b) { return std::memcmp(&a, &b, sizeof(CacheKey)) == 0; }

private:
    static float pack(std::optional<float> v) { return v ? *v : std::bit_cast<float>(std::uint32_t{0x7fc0dead}); }
};
static_assert(sizeof(CacheKey) == 6 * sizeof(float) + 4, "no padding: keys compare as bytes");

// Least-recently-used answers of one node; a few entries cover the questions a parent asks
// (content sizes, minimum sizes, final sizes) across frames.
struct SizeCache {
    struct Entry {
        CacheKey key;
        Size size;
        // Clock value of the last hit or store; the lowest one is evicted first.
        std::uint32_t used = 0;
    };
    std::array<Entry, 8> entries{};
    std::uint8_t count = 0;
    std::uint32_t clock = 0;

    // A hit also renews the entry's age. The pointer leads into the array and may show another
    // answer after the next store.
    const Size* find(const CacheKey& key)
    {
        for (std::uint8_t i = 0; i < count; ++i) {
            if (entries[i].key == key) {
                entries[i].used = ++clock;
                return &entries[i].size;
            }
        }
        return nullptr;
    }
    void store(const CacheKey& key, Size size)
    {
        // While there is room the next free slot is taken. After that the scan picks the entry
        // with the smallest used value, so one last used at 3 goes before one used at 7.
        std::uint8_t slot = count;
        if (count < entries.size()) {
            ++count;
        } else {
            slot = 0;
            for (std::uint8_t i = 1; i < count; ++i) {
                if (entries[i].used < entries[slot].used) slot = i;
            }
        }
        entries[slot] = {key, size, ++clock};
    }
};

inline constexpr std::uint32_t kNoParent = UINT32_MAX;

namespace detail {

struct Node {
    Style style;
    MeasureFn measure;
    std::vector<NodeId> children;
    std::uint32_t parent = kNoParent;
    std::uint32_t generation = 0;
    bool alive = false;
    bool dirty = true;
    Layout layout;
    SizeCache sizes;
    // Set only while layout holds the result of a full layout pass; empty means the stored layout
    // must not be reused.
    std::optional<CacheKey> layout_key;

    void forget_results()
    {
        // Resetting the count is enough, because lookups never read past it.
        sizes.count = 0;
        layout_key.reset();
        dirty = true;
    }
};

} // namespace detail

} // namespace layout
