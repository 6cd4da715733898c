#pragma once

// What a text-input action accepts, read from its parameters' schemas, and the checks an
// invocation passes before its payload is built.

#include "kesto_actions/encoded_action.hpp"
#include "kesto_actions/resource.hpp"

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kesto_actions {

// One text input and its length bounds in code points.
struct InputField {
    std::string name;
    std::size_t min_length = 0;
    std::optional<std::size_t> max_length;
    friend bool operator==(const InputField&, const InputField&) = default;
};

struct InputDescription {
    std::vector<InputField> fields;
    friend bool operator==(const InputDescription&, const InputDescription&) = default;
};

// The input of an action from its parameters. A schema that cannot be read is an error: an
// unreadable bound must not become no bound.
std::expected<InputDescription, std::string> derive_input(std::span<const ActionParam> params);

// Every field's text (absent counts as empty) within its bounds, or the first that is not.
std::expected<void, std::string> check_input(const InputDescription& input, const ActionArgs& args);

// The encoded payload when it is of the declared operation type, else why not.
std::expected<EncodedAction, std::string> enforce_operation_type(std::expected<EncodedAction, std::string> encoded,
                                                                 std::string_view operation_type);

} // namespace kesto_actions
