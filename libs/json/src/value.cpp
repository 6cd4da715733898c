#include "json/value.hpp"

#include "dom_access.hpp"

namespace json {

using simdjson::dom::element_type;

namespace {
simdjson::dom::element element_of(const Value& value) { return ValueAccess::element(value); }

template <class Iterator>
void advance(detail::Handle& handle)
{
    auto it = ValueAccess::load<Iterator>(handle);
    ++it;
    ValueAccess::store(handle, it);
}

template <class Iterator>
bool same_position(const detail::Handle& a, const detail::Handle& b)
{
    return !(ValueAccess::load<Iterator>(a) != ValueAccess::load<Iterator>(b));
}
} // namespace

Kind Value::kind() const
{
    switch (element_of(*this).type()) {
    case element_type::ARRAY: return Kind::array;
    case element_type::OBJECT: return Kind::object;
    case element_type::INT64:
    case element_type::UINT64: return Kind::integer;
    case element_type::DOUBLE: return Kind::floating;
    case element_type::STRING: return Kind::string;
    case element_type::BOOL: return Kind::boolean;
    case element_type::NULL_VALUE: return Kind::null;
    }
    return Kind::null;
}

bool Value::boolean() const { return element_of(*this).get_bool().value_unsafe(); }

bool Value::is_negative() const
{
    auto element = element_of(*this);
    return element.type() == element_type::INT64 && element.get_int64().value_unsafe() < 0;
}

bool Value::is_unsigned_only() const { return element_of(*this).type() == element_type::UINT64; }

std::int64_t Value::int64() const { return element_of(*this).get_int64().value_unsafe(); }

std::uint64_t Value::uint64() const
{
    auto element = element_of(*this);
    if (element.type() == element_type::UINT64) return element.get_uint64().value_unsafe();
    return static_cast<std::uint64_t>(element.get_int64().value_unsafe());
}

double Value::number() const
{
    auto element = element_of(*this);
    switch (element.type()) {
    case element_type::INT64: return static_cast<double>(element.get_int64().value_unsafe());
    case element_type::UINT64: return static_cast<double>(element.get_uint64().value_unsafe());
    default: return element.get_double().value_unsafe();
    }
}

std::string_view Value::string() const { return element_of(*this).get_string().value_unsafe(); }

std::size_t Value::size() const
{
    auto element = element_of(*this);
    if (element.type() == element_type::ARRAY) return element.get_array().value_unsafe().size();
    if (element.type() == element_type::OBJECT) return element.get_object().value_unsafe().size();
    return 0;
}

Range<ArrayIterator> Value::items() const
{
    auto array = element_of(*this).get_array().value_unsafe();
    Range<ArrayIterator> range;
    ValueAccess::store(ValueAccess::storage(range.first), array.begin());
    ValueAccess::store(ValueAccess::storage(range.last), array.end());
    return range;
}

Range<ObjectIterator> Value::members() const
{
    auto object = element_of(*this).get_object().value_unsafe();
    Range<ObjectIterator> range;
    ValueAccess::store(ValueAccess::storage(range.first), object.begin());
    ValueAccess::store(ValueAccess::storage(range.last), object.end());
    return range;
}

Value ArrayIterator::operator*() const
{
    return ValueAccess::wrap(*ValueAccess::load<simdjson::dom::array::iterator>(handle_));
}

ArrayIterator& ArrayIterator::operator++()
{
    advance<simdjson::dom::array::iterator>(handle_);
    return *this;
}

bool ArrayIterator::operator==(const ArrayIterator& other) const
{
    return same_position<simdjson::dom::array::iterator>(handle_, other.handle_);
}

Member ObjectIterator::operator*() const
{
    auto it = ValueAccess::load<simdjson::dom::object::iterator>(handle_);
    return Member{it.key(), ValueAccess::wrap(it.value())};
}

ObjectIterator& ObjectIterator::operator++()
{
    advance<simdjson::dom::object::iterator>(handle_);
    return *this;
}

bool ObjectIterator::operator==(const ObjectIterator& other) const
{
    return same_position<simdjson::dom::object::iterator>(handle_, other.handle_);
}

} // namespace json
