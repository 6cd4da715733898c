/*
 * Converts actions, operations, routes and settings enums to compact JSON, and decodes actions and
 * operations from it. Encoding first builds a json::Tree, choosing a tree_of overload by field
 * type, and then writes it out. Decoding runs through a holder type whose value is the result, and
 * reports either a located error or just its text.
 */
#include "actions/action_json.hpp"

#include "actions/action_schema.hpp"
#include "actions/device_sync.hpp"

#include "json/json.hpp"
#include "json/locate.hpp"

#include <type_traits>

namespace ambro {

namespace {

json::Tree tree_of(const std::string& text) { return json::Tree{text}; }
json::Tree tree_of(bool flag) { return json::Tree{flag}; }
json::Tree tree_of(std::uint64_t number) { return json::Tree{number}; }
// Declared ahead because record_tree meets routes as fields, while the definition needs
// variant_tree, which comes further down.
json::Tree tree_of(const ViewRoute& route);

template <class E>
    requires std::is_enum_v<E>
json::Tree tree_of(E value)
{
    return json::Tree{std::string(json::schema<E>.name_of(value))};
}

// Members come in the order in which for_each_field visits them, so the schema decides the field
// order of the JSON.
template <class T>
json::Tree record_tree(const T& payload)
{
    json::Tree::Object fields;
    for_each_field(payload, [&](std::string_view name, const auto& value) {
        fields.push_back(json::TreeMember{std::string(name), tree_of(value)});
    });
    return json::Tree{std::move(fields)};
}

// The tree of a variant: its name alone, or its name over its payload.
template <class Held>
json::Tree variant_tree(const Held& held)
{
    std::string name(name_of(held));
    std::optional<json::Tree> payload = std::visit(
        [](const auto& alternative) -> std::optional<json::Tree> {
            using A = std::remove_cvref_t<decltype(alternative)>;
            // Three shapes are possible: a payload with a schema becomes an object, a route
            // alternative with data becomes its text, and the rest have no payload. The second
            // relies on route_text giving a value for any non-empty route alternative.
            if constexpr (HasPayloadSchema<A>) {
                return record_tree(alternative);
            } else if constexpr (std::is_constructible_v<ViewRoute, A> && !std::is_empty_v<A>) {
                return json::Tree{std::string(*route_text(ViewRoute{alternative}))};
            } else {
                return std::nullopt;
            }
        },
        held);
    // Without a payload the result is a bare string such as "Name"; with one it is an object with
    // that name as its single key.
    if (!payload) return json::Tree{std::move(name)};
    json::Tree::Object object;
    object.push_back(json::TreeMember{std::move(name), std::move(*payload)});
    return json::Tree{std::move(object)};
}

json::Tree tree_of(const ViewRoute& route) { return variant_tree(route); }

// The return type follows the holder's value member, so one template serves both actions and
// operations.
template <class Holder>
std::expected<decltype(Holder::value), json::Error> decode_payload(std::string_view text)
{
    auto decoded = json::decode_document_located<Holder>(text);
    if (!decoded) return std::unexpected(std::move(decoded.error()));
    return std::move(decoded->value);
}

// Keeps the message and drops the path and position, for callers that just show text.
template <class Holder>
std::expected<decltype(Holder::value), std::string> decode_text(std::string_view text)
{
    auto decoded = decode_payload<Holder>(text);
    if (!decoded) return std::unexpected(decoded.error().text());
    return std::move(*decoded);
}

// Clears every string of a tree that held a secret before its memory is released.
void wipe_strings(json::Tree& tree)
{
    // Goes down through arrays and objects and clears string values. Member names are left alone,
    // as they come from the schema and variant names.
    if (auto* text = std::get_if<std::string>(&tree.value)) {
        wipe_text(*text);
    } else if (auto* items = std::get_if<json::Tree::Array>(&tree.value)) {
        for (auto& item : *items) wipe_strings(item);
    } else if (auto* members = std::get_if<json::Tree::Object>(&tree.value)) {
        for (auto& member : *members) wipe_strings(member.value);
    }
}

} // namespace

std::string to_json(const AmbroAction& action) { return json::write_compact(variant_tree(action)); }

std::string to_json(const AmbroOperation& operation)
{
    // Kept in a variable so that it can be wiped after writing. The returned text still contains
    // the invite, since that is the payload to deliver.
    json::Tree tree = variant_tree(operation);
    std::string text = json::write_compact(tree);
    if (std::holds_alternative<operation::PairDevice>(operation)) wipe_strings(tree); // the invite
    return text;
}

std::string to_json(const ViewRoute& route) { return json::write_compact(tree_of(route)); }

std::string to_json(SponsorCategory category) { return json::write_compact(tree_of(category)); }

std::string to_json(SponsorMode mode) { return json::write_compact(tree_of(mode)); }

std::string to_json(SettingFlag flag) { return json::write_compact(tree_of(flag)); }

std::expected<AmbroAction, std::string> action_from_json(std::string_view text)
{
    return decode_text<ActionHolder>(text);
}

// Keeps the full error, because the registered decoder reports the path and position from it.
std::expected<AmbroAction, json::Error> decode_action_payload(std::string_view text)
{
    return decode_payload<ActionHolder>(text);
}

std::expected<AmbroOperation, std::string> operation_from_json(std::string_view text)
{
    return decode_text<OperationHolder>(text);
}

std::optional<std::expected<AmbroOperation, std::string>> decode_operation(std::string_view contract,
                                                                           std::string_view text)
{
    // No value means the contract is a different one, so the caller can try elsewhere. An
    // operation payload that fails to decode gives an error inside the optional instead.
    if (contract != operation_contract) return std::nullopt;
    return operation_from_json(text);
}

} // namespace ambro
