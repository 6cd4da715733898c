#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace json {

enum class Kind : std::uint8_t { null, boolean, integer, floating, string, array, object };

class Value;
struct ValueAccess;

namespace detail {
// The parsed document as the reader lays it out: one 64-bit word per node with its kind in the
// top byte; numbers take the next word too; an array or object holds the index past its end and
// its element count; a string holds the offset of its 32-bit length and bytes in `strings`.
// Walking it inline keeps the per-field cost of decoding to a few loads.
struct Tape {
    const std::uint64_t* words = nullptr;
    const std::uint8_t* strings = nullptr;

    static constexpr std::uint64_t payload_mask = 0x00FFFFFFFFFFFFFF;

    char type(std::size_t at) const { return static_cast<char>(words[at] >> 56); }

    // The few-load helpers that run for every member read are inlined by force: g++ at -O2
    // leaves them out of line, and the calls took about 5 % of the instructions of a page's walk.

    // Index of the node after the one at `at`, its children skipped.
    [[gnu::always_inline]] std::size_t after(std::size_t at) const
    {
        switch (type(at)) {
        case '[':
        case '{': return static_cast<std::uint32_t>(words[at]);
        case 'l':
        case 'u':
        case 'd': return at + 2;
        default: return at + 1;
        }
    }

    [[gnu::always_inline]] std::string_view string(std::size_t at) const
    {
        const std::uint8_t* entry = strings + (words[at] & payload_mask);
        std::uint32_t length = 0;
        std::memcpy(&length, entry, sizeof length);
        return {reinterpret_cast<const char*>(entry + sizeof length), length};
    }

    template <class T>
    T next_word(std::size_t at) const
    {
        static_assert(sizeof(T) == sizeof(std::uint64_t));
        T out;
        std::memcpy(&out, &words[at + 1], sizeof out);
        return out;
    }
};
} // namespace detail

class ArrayIterator {
public:
    Value operator*() const;
    [[gnu::always_inline]] ArrayIterator& operator++()
    {
        index_ = tape_->after(index_);
        return *this;
    }
    bool operator==(const ArrayIterator& other) const { return index_ == other.index_; }

private:
    friend class Value;
    ArrayIterator(const detail::Tape* tape, std::size_t index) : tape_(tape), index_(index) {}
    const detail::Tape* tape_ = nullptr;
    std::size_t index_ = 0;
};

struct Member;

class ObjectIterator {
public:
    Member operator*() const;
    // The parts of the member, without building one.
    [[gnu::always_inline]] std::string_view key() const { return tape_->string(index_); }
    Value value() const;
    [[gnu::always_inline]] ObjectIterator& operator++()
    {
        index_ = tape_->after(index_ + 1);
        return *this;
    }
    bool operator==(const ObjectIterator& other) const { return index_ == other.index_; }

private:
    friend class Value;
    ObjectIterator(const detail::Tape* tape, std::size_t index) : tape_(tape), index_(index) {}
    const detail::Tape* tape_ = nullptr;
    std::size_t index_ = 0;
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
    [[gnu::always_inline]] Kind kind() const
    {
        switch (type()) {
        case '[': return Kind::array;
        case '{': return Kind::object;
        case 'l':
        case 'u': return Kind::integer;
        case 'd': return Kind::floating;
        case '"': return Kind::string;
        case 't':
        case 'f': return Kind::boolean;
        default: return Kind::null;
        }
    }
    bool is_null() const { return kind() == Kind::null; }

    // Accessors of another kind than the value's give the empty value (false, 0, "").
    bool boolean() const { return type() == 't'; }
    // A JSON integer is held either as signed (fits i64) or unsigned (above i64's range).
    bool is_negative() const { return type() == 'l' && int64() < 0; }
    std::int64_t int64() const { return is_integer() ? tape_->next_word<std::int64_t>(index_) : 0; }
    std::uint64_t uint64() const { return is_integer() ? tape_->next_word<std::uint64_t>(index_) : 0; }
    bool is_unsigned_only() const { return type() == 'u'; }
    double number() const // any integer or float
    {
        switch (type()) {
        case 'l': return static_cast<double>(int64());
        case 'u': return static_cast<double>(uint64());
        case 'd': return tape_->next_word<double>(index_);
        default: return 0;
        }
    }
    [[gnu::always_inline]] std::string_view string() const
    {
        return type() == '"' ? tape_->string(index_) : std::string_view();
    }

    // Element or member count of an array or object.
    [[gnu::always_inline]] std::size_t size() const
    {
        char t = type();
        if (t != '[' && t != '{') return 0;
        std::uint64_t count = (tape_->words[index_] >> 32) & saturated_count;
        return count < saturated_count ? static_cast<std::size_t>(count) : walked_size();
    }
    [[gnu::always_inline]] Range<ArrayIterator> items() const
    {
        if (type() != '[') return {{tape_, index_}, {tape_, index_}};
        return {{tape_, index_ + 1}, {tape_, tape_->after(index_) - 1}};
    }
    [[gnu::always_inline]] Range<ObjectIterator> members() const
    {
        if (type() != '{') return {{tape_, index_}, {tape_, index_}};
        return {{tape_, index_ + 1}, {tape_, tape_->after(index_) - 1}};
    }

private:
    // Values come only from a document being decoded.
    Value(const detail::Tape* tape, std::size_t index) : tape_(tape), index_(index) {}

    char type() const { return tape_->type(index_); }
    // The count saturates for a container of 2^24 or more children; those are walked instead.
    static constexpr std::uint64_t saturated_count = 0xFFFFFF;
    std::size_t walked_size() const;
    bool is_integer() const
    {
        char t = type();
        return t == 'l' || t == 'u';
    }

    friend class ArrayIterator;
    friend class ObjectIterator;
    friend struct ValueAccess;
    const detail::Tape* tape_;
    std::size_t index_;
};

struct Member {
    std::string_view key;
    Value value;
};

inline Value ArrayIterator::operator*() const { return Value(tape_, index_); }

inline Member ObjectIterator::operator*() const { return Member{tape_->string(index_), Value(tape_, index_ + 1)}; }

inline Value ObjectIterator::value() const { return Value(tape_, index_ + 1); }

} // namespace json
