#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace kesto_actions {

// What a control hands to the action system when it is activated.
struct ControlInvocation {
    std::string resource_id;
    std::string action;
    std::string json;

    friend bool operator==(const ControlInvocation&, const ControlInvocation&) = default;
};

// A control's link to one action of a resource; `encode` builds the invocation's JSON and may
// refuse (the action's input could not be encoded).
struct ActionBinding {
    std::string resource_id;
    std::string action;
    std::function<std::expected<std::string, std::string>()> encode;

    // A binding whose invocation always carries `json`.
    static ActionBinding unit_for(std::string resource_id, std::string action, std::string json);

    std::expected<ControlInvocation, std::string> build_invocation() const;
};

// The actions the action system currently offers, by resource and action name.
class AvailableActions {
public:
    void insert(std::string resource_id, std::string action)
    {
        keys_.emplace(std::move(resource_id), std::move(action));
    }
    bool contains(const ActionBinding& binding) const;

private:
    std::set<std::pair<std::string, std::string>, std::less<>> keys_;
};

} // namespace kesto_actions
