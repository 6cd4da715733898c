#pragma once

// Looks an action up by its address in a resource tree.

#include "kesto_actions/resource.hpp"

#include <string_view>
#include <vector>

namespace kesto_actions {

// The action `action` of the resource `resource_id`, searched depth first; none when absent.
const ActionSpec* find_action(const std::vector<Resource>& resources, std::string_view resource_id,
                              std::string_view action);

} // namespace kesto_actions
