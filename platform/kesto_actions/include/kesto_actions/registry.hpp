#pragma once

#include "kesto_actions/action_error.hpp"
#include "kesto_actions/document_action.hpp"

#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace kesto_actions {

// Turns the JSON text of one contract into an action the executor can apply.
using ActionDecoder = std::function<std::expected<std::unique_ptr<DocumentAction>, ActionError>(std::string_view json)>;

// The decoders of the action contracts, by contract key.
class ActionRegistry {
public:
    // A second registration under the same key replaces the first.
    void register_contract(std::string contract, ActionDecoder decoder);
    const ActionDecoder* find(std::string_view contract) const;
    bool contains(std::string_view contract) const { return find(contract) != nullptr; }

private:
    std::map<std::string, ActionDecoder, std::less<>> decoders_;
};

} // namespace kesto_actions
