#pragma once

#include <string>

namespace kesto_actions {

// The transport form of one action: its contract key and its JSON text.
struct EncodedAction {
    std::string contract;
    std::string json;

    friend bool operator==(const EncodedAction&, const EncodedAction&) = default;
};

// Who asked for a dispatch and what it is called, for logs and change messages.
struct ActionContext {
    std::string app_id;
    std::string actor;
    std::string label;

    friend bool operator==(const ActionContext&, const ActionContext&) = default;
};

} // namespace kesto_actions
