#pragma once

#include "json/value.hpp"

#include <simdjson.h>

#include <cstring>
#include <type_traits>

namespace json {

// Moves the reader's handles in and out of the opaque storage of the public types.
struct ValueAccess {
    template <class Handle>
    static Handle load(const detail::Handle& storage)
    {
        static_assert(sizeof(Handle) <= sizeof(storage.bytes) && std::is_trivially_copyable_v<Handle>);
        Handle handle;
        std::memcpy(static_cast<void*>(&handle), storage.bytes, sizeof(Handle));
        return handle;
    }

    template <class Handle>
    static void store(detail::Handle& storage, const Handle& handle)
    {
        static_assert(sizeof(Handle) <= sizeof(storage.bytes) && std::is_trivially_copyable_v<Handle>);
        std::memcpy(storage.bytes, static_cast<const void*>(&handle), sizeof(Handle));
    }

    static simdjson::dom::element element(const Value& value) { return load<simdjson::dom::element>(value.handle_); }

    static Value wrap(simdjson::dom::element element)
    {
        Value value;
        store(value.handle_, element);
        return value;
    }

    static detail::Handle& storage(ArrayIterator& it) { return it.handle_; }
    static const detail::Handle& storage(const ArrayIterator& it) { return it.handle_; }
    static detail::Handle& storage(ObjectIterator& it) { return it.handle_; }
    static const detail::Handle& storage(const ObjectIterator& it) { return it.handle_; }
};

} // namespace json
