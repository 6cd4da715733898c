/*
 * Reads typed values from an automerge document and makes sure that child maps exist before they
 * are written to. The readers reduce a failed read, an absent key and a value of another type to
 * no value. ensure_child_map keeps these cases apart, because a write must not replace data it
 * does not understand, and it reports failures through write_error.
 */
#include "stores/document_maps.hpp"

#include <fmt/format.h>

namespace ambro {
namespace {

std::optional<automerge::ObjId> as_map(const automerge::Value& value)
{
    const auto* object = std::get_if<automerge::ObjectRef>(&value);
    if (object == nullptr || object->type != automerge::ObjType::Map) return std::nullopt;
    return object->id;
}

std::string_view object_type_name(automerge::ObjType type)
{
    switch (type) {
    case automerge::ObjType::Map: return "map";
    case automerge::ObjType::List: return "list";
    case automerge::ObjType::Text: return "text";
    case automerge::ObjType::Table: return "table";
    }
    // Reached for a value outside the four enumerators.
    return "object";
}

} // namespace

std::expected<automerge::ObjId, kesto_actions::ActionError>
ensure_child_map(automerge::Transaction& transaction, const automerge::ObjId& parent, std::string_view key)
{
    auto existing = transaction.get(parent, key);
    // The outer result tells whether the read worked, the inner one whether the key holds
    // anything.
    if (!existing) return std::unexpected(write_error(existing.error()));
    if (*existing) {
        // An existing map is reused, since putting a new one under the key would hide its
        // contents. An object of another type is refused for the same reason.
        if (auto map = as_map(**existing)) return *map;
        if (const auto* object = std::get_if<automerge::ObjectRef>(&**existing))
            return std::unexpected(kesto_actions::ActionError::refused(
                fmt::format("\"{}\" holds a {} saved by a newer version, which this version leaves as it is", key,
                            object_type_name(object->type))));
    }
    // Reached when the key is absent or holds a plain value, which the new map then replaces.
    auto made = transaction.put_object(parent, key, automerge::ObjType::Map);
    if (!made) return std::unexpected(write_error(made.error()));
    return *made;
}

kesto_actions::ActionError write_error(const automerge::Error& error)
{
    // This code becomes a refusal with a text for the user; other errors pass on their own
    // message.
    if (error.code == automerge::ErrorCode::ReadInPart)
        return kesto_actions::ActionError::refused("this library was saved by a newer version and is read-only here");
    return kesto_actions::ActionError::document(error.message);
}

std::optional<automerge::Value> value_at(const automerge::Document& document, const automerge::ObjId& parent,
                                         std::string_view key)
{
    auto value = document.get(parent, key);
    // A failed read and an absent key look the same to the caller.
    if (!value || !*value) return std::nullopt;
    return std::move(**value);
}

std::optional<automerge::ObjId> child_map(const automerge::Document& document, const automerge::ObjId& parent,
                                          std::string_view key)
{
    auto value = value_at(document, parent, key);
    return value ? as_map(*value) : std::nullopt;
}

std::optional<bool> bool_value(const automerge::Value& value)
{
    // The value must be a scalar and that scalar a bool. Nothing is converted, so a number 1 gives
    // no value.
    const auto* scalar = std::get_if<automerge::ScalarValue>(&value);
    const auto* flag = scalar ? std::get_if<bool>(scalar) : nullptr;
    return flag ? std::optional(*flag) : std::nullopt;
}

std::optional<std::string> text_value(const automerge::Value& value)
{
    const auto* scalar = std::get_if<automerge::ScalarValue>(&value);
    const auto* text = scalar ? std::get_if<std::string>(scalar) : nullptr;
    // Returns a copy, which stays valid after the value is gone. An empty text is still a value.
    return text ? std::optional(*text) : std::nullopt;
}

} // namespace ambro
