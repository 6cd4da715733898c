#include "json/enums.hpp"

namespace json::detail {

std::expected<KeyedForm, Error> keyed_form(const Value& value)
{
    if (value.kind() == Kind::string) return KeyedForm{value.string(), std::nullopt};
    if (value.kind() != Kind::object) return std::unexpected(invalid_type(value, "string or map"));
    if (value.size() != 1) return std::unexpected(invalid_value(value, "map with a single key"));
    Member member = *value.members().begin();
    return KeyedForm{member.key, member.value};
}

std::expected<Value, Error> find_tag(const Value& object, std::string_view tag)
{
    std::optional<Value> found;
    for (Member member : object.members()) {
        if (member.key != tag) continue;
        if (found) return std::unexpected(duplicate_field(tag));
        found = member.value;
    }
    if (!found) return std::unexpected(missing_field(tag));
    return *found;
}

} // namespace json::detail
