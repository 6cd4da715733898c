/*
 * Stores a short list with its first element inside the object itself and moves to a heap block
 * once a second one arrives. `capacity_` doubles as the tag for which union member is in use, so
 * it must change together with the storage. Growth, moves and destruction all go through grow,
 * take and release, which keep the two in step.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <new>
#include <type_traits>

namespace automerge::detail {

// A list that holds one element in place and more on the heap: nearly every operation has no
// predecessor or successor, or exactly one, and a document holds one list per operation.
template <typename T>
class SmallList {
    // Elements are overwritten and dropped without running destructors, which is sound only for
    // such types.
    static_assert(std::is_trivially_copyable_v<T>);

public:
    SmallList() = default;
    SmallList(const SmallList& other) { append(other); }
    SmallList(SmallList&& other) noexcept { take(other); }
    SmallList& operator=(const SmallList& other)
    {
        if (this != &other) {
            clear();
            append(other);
        }
        return *this;
    }
    // The old block is released first, because take overwrites the pointer to it.
    SmallList& operator=(SmallList&& other) noexcept
    {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }
    ~SmallList() { release(); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T* begin() { return data(); }
    T* end() { return data() + size_; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size_; }

    void clear() { size_ = 0; }
    void push_back(const T& value)
    {
        if (size_ == capacity_) {
            grow();
        }
        data()[size_++] = value;
    }
    // Appends, then rotates the new element into place: 2 put at position 1 of [1, 3] goes through
    // [1, 3, 2] to [1, 2, 3]. The offset is taken first because growing moves the elements.
    void insert(const T* at, const T& value)
    {
        auto offset = at - begin();
        push_back(value);
        std::rotate(begin() + offset, end() - 1, end());
    }
    void erase(const T* at) { erase_to_end(std::copy(at + 1, static_cast<const T*>(end()), begin() + (at - begin()))); }
    // Drops the elements from `from` to the end, as after std::remove.
    void erase_to_end(const T* from) { size_ = static_cast<std::uint32_t>(from - begin()); }

    bool operator==(const SmallList& other) const { return std::equal(begin(), end(), other.begin(), other.end()); }

private:
    bool on_heap() const { return capacity_ > 1; }
    T* data() { return on_heap() ? heap_ : &inline_; }
    const T* data() const { return on_heap() ? heap_ : &inline_; }

    void grow()
    {
        // Doubling a larger capacity would overflow 32 bits.
        if (capacity_ > UINT32_MAX / 2) {
            throw std::bad_alloc();
        }
        std::uint32_t capacity = capacity_ * 2;
        T* block = new T[capacity];
        std::copy(begin(), end(), block);
        // Must follow the copy, since it frees the old block. It leaves `size_` alone, so the
        // elements still count.
        release();
        heap_ = block;
        capacity_ = capacity;
    }
    void release()
    {
        if (on_heap()) {
            delete[] heap_;
        }
        capacity_ = 1;
    }
    // Expects that this list owns no block. The other is left empty and in place, so its
    // destructor does not free the block handed over.
    void take(SmallList& other)
    {
        size_ = other.size_;
        capacity_ = other.capacity_;
        if (other.on_heap()) {
            heap_ = other.heap_;
        } else {
            inline_ = other.inline_;
        }
        other.size_ = 0;
        other.capacity_ = 1;
    }
    void append(const SmallList& other)
    {
        for (const T& value : other) {
            push_back(value);
        }
    }

    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = 1;
    union {
        T inline_{};
        T* heap_;
    };
};

} // namespace automerge::detail
