#pragma once

// The program's action contracts as the platform's action system sees them: encoding, dispatch
// labels and the decoders registered with the executor.

#include "actions/action.hpp"
#include "actions/document_writer.hpp"
#include "actions/owner_history_action.hpp"

#include "kesto_actions/encoded_action.hpp"
#include "kesto_actions/registry.hpp"

#include <string_view>

namespace ambro {

inline constexpr std::string_view own_actor = "Ambro";
inline constexpr std::string_view device_sync_actor = "Ambro device sync import";
inline constexpr std::string_view owner_history_actor = "Ambro owner-local history";

kesto_actions::EncodedAction encode_action(const AmbroAction& action);
kesto_actions::EncodedAction encode_operation(const AmbroOperation& operation);
kesto_actions::EncodedAction encode_owner_history_action(const OwnerHistoryAction& action);

// The dispatch context: the label is the humanized variant name ("Set video liked").
kesto_actions::ActionContext action_label(std::string_view app_id, std::string_view actor, const AmbroAction& action);
kesto_actions::ActionContext owner_history_label(std::string_view app_id, const OwnerHistoryAction& action);

// "ambro.action" only: operations never reach a document. The writers are held by reference and
// must outlive the registry and every host built from it.
void register_action_contracts(kesto_actions::ActionRegistry& registry, const DocumentWriter<AmbroAction>& library);
// "ambro.owner-history.action", for the history store's own host.
void register_owner_history_contract(kesto_actions::ActionRegistry& registry,
                                     const DocumentWriter<OwnerHistoryAction>& history);

} // namespace ambro
