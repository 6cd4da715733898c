#pragma once

#include "kesto_actions/action_error.hpp"
#include "kesto_actions/encoded_action.hpp"
#include "kesto_actions/registry.hpp"

#include "automerge/change_hash.hpp"

#include <expected>

namespace automerge {
class Document;
}

namespace kesto_actions {

// What one successful dispatch did to the document.
struct DispatchReport {
    automerge::Heads heads_before;
    automerge::Heads heads_after;
    bool collaborative = false;
};

// Applies encoded actions to documents through the decoders of its registry.
class ActionHost {
public:
    explicit ActionHost(ActionRegistry registry) : registry_(std::move(registry)) {}

    // Decodes, applies in one transaction and commits; any error rolls the transaction back, so
    // the document is as before. Failures are logged at WARN without the payload, which may hold
    // secrets.
    std::expected<DispatchReport, ActionError> dispatch_with_context(automerge::Document& document,
                                                                     const ActionContext& context,
                                                                     const EncodedAction& action) const;

    const ActionRegistry& registry() const { return registry_; }

private:
    ActionRegistry registry_;
};

} // namespace kesto_actions
