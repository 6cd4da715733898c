#pragma once

#include "json/decode.hpp"

#include <memory>

namespace skelda::response {

// A value held on the heap so that a record can contain its own type; copies are deep.
template <class T>
class Box {
public:
    Box() : value_(std::make_unique<T>()) {}
    Box(T value) : value_(std::make_unique<T>(std::move(value))) {}
    Box(const Box& other) : value_(std::make_unique<T>(*other.value_)) {}
    Box(Box&&) noexcept = default;
    Box& operator=(const Box& other)
    {
        if (this != &other) value_ = std::make_unique<T>(*other.value_);
        return *this;
    }
    Box& operator=(Box&&) noexcept = default;
    ~Box() = default;

    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return value_.get(); }
    const T* operator->() const { return value_.get(); }

    friend bool operator==(const Box& a, const Box& b) { return *a.value_ == *b.value_; }

private:
    // Never null: a moved-from Box is only assigned to or destroyed.
    std::unique_ptr<T> value_;
};

} // namespace skelda::response

// Decoded in place: a fresh Box already holds a value-initialised T, and building the value
// beside it to move it in cost a second allocation and a walk of every member.
template <class T>
struct json::Decoder<skelda::response::Box<T>> {
    static Status decode(const Value& value, skelda::response::Box<T>& out) { return decode_into(value, *out); }
};
