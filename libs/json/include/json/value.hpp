#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace json {

enum class Kind : std::uint8_t { null, boolean, integer, floating, string, array, object };

class Value;

namespace detail {
// Room for the reader's element and iterator handles, which stay private to the library.
struct alignas(8) Handle {
    unsigned char bytes[16];
};
} // namespace detail

class ArrayIterator {
public:
    Value operator*() const;
    ArrayIterator& operator++();
    bool operator==(const ArrayIterator& other) const;

private:
    friend class Value;
    friend struct ValueAccess;
    detail::Handle handle_{};
};

struct Member;
struct ValueAccess;

class ObjectIterator {
public:
    Member operator*() const;
    ObjectIterator& operator++();
    bool operator==(const ObjectIterator& other) const;

private:
    friend class Value;
    friend struct ValueAccess;
    detail::Handle handle_{};
};

template <class Iterator>
struct Range {
    Iterator first;
    Iterator last;
    Iterator begin() const { return first; }
    Iterator end() const { return last; }
};

// A view of one value of a parsed document. It refers into the parser's tree, so it is valid
// only while the decoding call that handed it out runs; decoders copy what records keep.
class Value {
public:
    Kind kind() const;
    bool is_null() const { return kind() == Kind::null; }

    // Accessors of another kind than the value's give the empty value (false, 0, "").
    bool boolean() const;
    // A JSON integer is held either as signed (fits i64) or unsigned (above i64's range).
    bool is_negative() const;
    std::int64_t int64() const;   // meaningful when !is_unsigned_only()
    std::uint64_t uint64() const; // meaningful when !is_negative()
    bool is_unsigned_only() const;
    double number() const; // any integer or float
    std::string_view string() const;

    // Element or member count of an array or object.
    std::size_t size() const;
    Range<ArrayIterator> items() const;
    Range<ObjectIterator> members() const;

private:
    // Values come only from a document being decoded.
    Value() = default;

    friend class ArrayIterator;
    friend class ObjectIterator;
    friend struct ValueAccess;
    detail::Handle handle_{};
};

struct Member {
    std::string_view key;
    Value value;
};

} // namespace json
