/*
 * Renders actions, operations and routes as debug text and derives comment keys and reply ids. The
 * renderings share one template, which walks the payload fields through the schema and picks a
 * debug_value overload by field type.
 */
#include "actions/action.hpp"

#include "actions/action_schema.hpp"
#include "library/debug_text.hpp"

#include "base/fnv.hpp"

#include <fmt/format.h>

#include <type_traits>

namespace ambro {

namespace {

// Takes the name from the JSON schema, so debug text and JSON spell a value alike.
template <class E>
    requires std::is_enum_v<E>
std::string debug_value(E value)
{
    return std::string(json::schema<E>.name_of(value));
}
std::string debug_value(const std::string& text) { return quoted(text); }
std::string debug_value(bool flag) { return flag ? "true" : "false"; }
std::string debug_value(std::uint64_t number) { return fmt::format("{}", number); }
std::string debug_value(const ViewRoute& route) { return debug_text(route); }

template <class Held>
std::string variant_debug_text(const Held& held)
{
    DebugRecord record(name_of(held));
    std::visit(
        [&](const auto& alternative) {
            using Alternative = std::remove_cvref_t<decltype(alternative)>;
            if constexpr (std::is_same_v<Alternative, operation::PairDevice>) {
                record.raw("invite", "<redacted>"); // a pairing secret: never in logs or renderings
            } else if constexpr (HasPayloadSchema<Alternative>) {
                // An alternative without a payload schema adds no fields, leaving the bare variant
                // name.
                for_each_field(alternative,
                               [&](std::string_view name, const auto& value) { record.raw(name, debug_value(value)); });
            }
        },
        held);
    return record.finish();
}

} // namespace

std::string comment_key(std::string_view video_id, std::uint64_t index)
{
    return fmt::format("{}#{}", video_id, index);
}

std::string reply_id_for(std::string_view comment_key, std::string_view text)
{
    std::string bytes;
    bytes.reserve(comment_key.size() + 1 + text.size());
    bytes.append(comment_key);
    // The byte 0xFF never occurs in UTF-8, so it marks where the key ends: "a" with "bc" and "ab"
    // with "c" hash different bytes.
    bytes.push_back(static_cast<char>(0xFF));
    bytes.append(text);
    return fmt::format("reply-{:016x}", base::fnv1a_64(bytes));
}

std::string debug_text(const ViewRoute& route)
{
    // A route that carries text renders as Name("text"), others as the name alone.
    if (auto text = route_text(route)) return fmt::format("{}({})", name_of(route), quoted(*text));
    return std::string(name_of(route));
}

std::string debug_text(const AmbroAction& action) { return variant_debug_text(action); }

std::string debug_text(const AmbroOperation& operation) { return variant_debug_text(operation); }

} // namespace ambro
