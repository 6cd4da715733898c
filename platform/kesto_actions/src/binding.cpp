/*
 * Builds what a control sends on activation by running the binding's encoder, and checks bindings
 * against the set of offered actions.
 */
#include "kesto_actions/binding.hpp"

namespace kesto_actions {

ActionBinding ActionBinding::unit_for(std::string resource_id, std::string action, std::string json)
{
    // The closure owns the JSON and returns a copy, so the binding can be invoked repeatedly.
    return {std::move(resource_id), std::move(action),
            [json = std::move(json)]() -> std::expected<std::string, std::string> { return json; }};
}

std::expected<ControlInvocation, std::string> ActionBinding::build_invocation() const
{
    if (!encode) return std::unexpected("action binding has no encoder");
    auto json = encode();
    if (!json) return std::unexpected(json.error());
    return ControlInvocation{resource_id, action, std::move(*json)};
}

bool AvailableActions::contains(const ActionBinding& binding) const
{
    return keys_.contains(std::pair{binding.resource_id, binding.action});
}

} // namespace kesto_actions
