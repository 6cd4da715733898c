#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace automerge::detail {

// Maps op ids to small values in one open-addressed table: a document holds one entry per
// operation, and a node each would cost an allocation and a cache miss apiece. Counter 0 (the
// root) marks a free slot, so it is never a key.
template <typename Id, typename Value>
class OpIdMap {
public:
    struct Slot {
        Id id;
        Value value;
    };

    std::size_t size() const { return size_; }

    void reserve(std::size_t count)
    {
        std::size_t wanted = std::bit_ceil(std::max<std::size_t>(16, count + count / 4 + 1));
        if (wanted > slots_.size()) {
            rehash(wanted);
        }
    }

    void clear()
    {
        slots_.clear();
        size_ = 0;
    }

    Value* find(const Id& id)
    {
        if (slots_.empty()) {
            return nullptr;
        }
        for (std::size_t i = home(id);; i = (i + 1) & mask()) {
            Slot& slot = slots_[i];
            if (slot.id.counter == 0) {
                return nullptr;
            }
            if (slot.id == id) {
                return &slot.value;
            }
        }
    }
    const Value* find(const Id& id) const { return const_cast<OpIdMap*>(this)->find(id); }
    bool contains(const Id& id) const { return find(id) != nullptr; }

    // Inserts when `id` is new; returns the value under `id` and whether it was inserted.
    std::pair<Value*, bool> emplace(const Id& id, Value value)
    {
        if ((size_ + 1) * 8 > slots_.size() * 7) {
            rehash(std::max<std::size_t>(16, slots_.size() * 2));
        }
        std::size_t i = home(id);
        for (; slots_[i].id.counter != 0; i = (i + 1) & mask()) {
            if (slots_[i].id == id) {
                return {&slots_[i].value, false};
            }
        }
        slots_[i] = Slot{id, std::move(value)};
        ++size_;
        return {&slots_[i].value, true};
    }

    void erase(const Id& id)
    {
        if (slots_.empty()) {
            return;
        }
        std::size_t i = home(id);
        while (!(slots_[i].id == id)) {
            if (slots_[i].id.counter == 0) {
                return;
            }
            i = (i + 1) & mask();
        }
        // Backward shift: later slots of the probe run move up, so no tombstones are left.
        for (std::size_t j = (i + 1) & mask(); slots_[j].id.counter != 0; j = (j + 1) & mask()) {
            std::size_t k = home(slots_[j].id);
            if (((j - k) & mask()) >= ((j - i) & mask())) {
                slots_[i] = std::move(slots_[j]);
                i = j;
            }
        }
        slots_[i] = Slot{};
        --size_;
    }

    template <typename Visit>
    void for_each(Visit visit)
    {
        for (Slot& slot : slots_) {
            if (slot.id.counter != 0) {
                visit(slot.id, slot.value);
            }
        }
    }

private:
    std::size_t mask() const { return slots_.size() - 1; }
    std::size_t home(const Id& id) const
    {
        std::uint64_t h = (id.counter ^ (std::uint64_t{id.actor} << 40)) * 0x9e3779b97f4a7c15ull;
        return static_cast<std::size_t>(h >> (64 - std::countr_zero(slots_.size())));
    }

    void rehash(std::size_t capacity)
    {
        std::vector<Slot> old(capacity);
        old.swap(slots_);
        for (Slot& slot : old) {
            if (slot.id.counter != 0) {
                std::size_t i = home(slot.id);
                while (slots_[i].id.counter != 0) {
                    i = (i + 1) & mask();
                }
                slots_[i] = std::move(slot);
            }
        }
    }

    std::vector<Slot> slots_;
    std::size_t size_ = 0;
};

} // namespace automerge::detail
