/*
 * Keeps the decoders in a map and returns pointers into it.
 */
#include "kesto_actions/registry.hpp"

namespace kesto_actions {

void ActionRegistry::register_contract(std::string contract, ActionDecoder decoder)
{
    decoders_.insert_or_assign(std::move(contract), std::move(decoder));
}

const ActionDecoder* ActionRegistry::find(std::string_view contract) const
{
    auto found = decoders_.find(contract);
    // Registering the same key again assigns over the decoder this pointer refers to.
    return found == decoders_.end() ? nullptr : &found->second;
}

} // namespace kesto_actions
