/*
 * Builds the errors for a value that fits no keyed form, and looks up a tag among an object's
 * members.
 */
#include "json/enums.hpp"

namespace json::detail {

Error keyed_form_error(const Value& value)
{
    if (value.kind() != Kind::object) return invalid_type(value, "string or map");
    return invalid_value(value, "map with a single key");
}

std::expected<Value, Error> find_tag(const Value& object, std::string_view tag)
{
    std::optional<Value> found;
    // The scan goes on after a match, because a second member with the same key must be refused.
    for (Member member : object.members()) {
        if (member.key != tag) continue;
        if (found) return std::unexpected(duplicate_field(tag));
        found = member.value;
    }
    if (!found) return std::unexpected(missing_field(tag));
    return *found;
}

} // namespace json::detail
