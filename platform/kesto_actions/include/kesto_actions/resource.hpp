#pragma once

// The action resource tree that the application offers to assistive tools, the action search and
// its own controls.

#include "kesto_actions/encoded_action.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kesto_actions {

// Arguments of one invocation of a text-input action.
class ActionArgs {
public:
    ActionArgs() = default;
    explicit ActionArgs(std::map<std::string, std::string, std::less<>> values) : values_(std::move(values)) {}
    std::optional<std::string_view> text(std::string_view name) const;

private:
    std::map<std::string, std::string, std::less<>> values_;
};

// A named text input of an action.
struct ActionParam {
    std::string name;
    std::string label;
    std::string description;
    std::string placeholder;
    std::optional<std::string> schema_json;

    ActionParam with_schema(std::string schema) &&;
};

struct Unavailability {
    std::string reason_code;
    std::string message;
};

// What an action's payload may do beyond the document, as the platform declares it.
struct PayloadContract {
    std::vector<std::string> effects;
};

using InputEncoder = std::function<std::expected<EncodedAction, std::string>(const ActionArgs&)>;

struct ActionSpec {
    std::string name;
    std::string label;
    std::string contract;
    // A fixed payload, or an encoder that builds it from the invocation's arguments.
    std::optional<std::string> payload;
    InputEncoder encoder;
    std::vector<ActionParam> params;
    std::optional<std::string> description;
    std::optional<Unavailability> unavailable;
    bool is_destructive = false;
    bool is_privileged = false;
    bool collaborative = false;
    std::uint8_t operation_class = 0;
    std::optional<PayloadContract> payload_contract;

    static ActionSpec with_payload(std::string name, std::string label, EncodedAction payload);
    static ActionSpec with_input(std::string name, std::string label, std::string contract,
                                 std::vector<ActionParam> params, InputEncoder encoder);

    ActionSpec describe(std::string text) &&;
    ActionSpec unavailable_because(std::string reason_code, std::string message) &&;
    ActionSpec destructive() &&;
    ActionSpec privileged() &&;
    ActionSpec with_contract(PayloadContract contract) &&;

    // The invocation's JSON: the fixed payload, or the encoder's output for `args`.
    std::expected<std::string, std::string> build_json(const ActionArgs& args) const;
};

struct Resource {
    std::string id;
    std::string kind;
    std::string label;
    std::vector<ActionSpec> actions;
    std::vector<Resource> children;

    Resource(std::string id, std::string kind, std::string label)
        : id(std::move(id)), kind(std::move(kind)), label(std::move(label))
    {
    }
    Resource with_action(ActionSpec action) &&;
    Resource with_child(Resource child) &&;

    const ActionSpec* action(std::string_view name) const;
    const Resource* find(std::string_view resource_id) const;
};

// An indented text rendering of the tree: resources, their actions and every mark they carry.
std::string dump_resources(const std::vector<Resource>& resources);

} // namespace kesto_actions
