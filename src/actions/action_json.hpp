#pragma once

#include "actions/action.hpp"
#include "library/vocabulary.hpp"

#include "json/error.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace ambro {

// Compact JSON: a variant without fields is the string of its name; a variant with fields is an
// object with one member named after the variant whose value holds the fields in order.
std::string to_json(const AmbroAction& action);
std::string to_json(const AmbroOperation& operation);
std::string to_json(const ViewRoute& route);
std::string to_json(SponsorCategory category);
std::string to_json(SponsorMode mode);
std::string to_json(SettingFlag flag);

// Decoding accepts fields as an object in any order or as an array in order, a unit variant
// also as {"Name":null}, and ignores unknown members. Errors are the reader's texts with
// " at line {} column {}" appended.
std::expected<AmbroAction, std::string> action_from_json(std::string_view text);
// The same with the error as the JSON library gives it: message, path and position apart.
std::expected<AmbroAction, json::Error> decode_action_payload(std::string_view text);
std::expected<AmbroOperation, std::string> operation_from_json(std::string_view text);

// Nothing unless the contract is exactly "ambro.operation"; then the decoded operation or the
// decoding error's text.
std::optional<std::expected<AmbroOperation, std::string>> decode_operation(std::string_view contract,
                                                                           std::string_view text);

} // namespace ambro
