/*
 * Finds an action by recursing through the resource tree, parents before children.
 */
#include "kesto_actions/find_action.hpp"

namespace kesto_actions {

const ActionSpec* find_action(const std::vector<Resource>& resources, std::string_view resource_id,
                              std::string_view action)
{
    for (const auto& resource : resources) {
        if (resource.id == resource_id) {
            for (const auto& spec : resource.actions) {
                if (spec.name == action) return &spec;
            }
        }
        // Reached even when the id matched but lacked the action, so a duplicate id further on can
        // still supply it.
        if (const auto* found = find_action(resource.children, resource_id, action)) return found;
    }
    return nullptr;
}

} // namespace kesto_actions
