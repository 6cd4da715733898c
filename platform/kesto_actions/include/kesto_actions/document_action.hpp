#pragma once

#include "kesto_actions/action_error.hpp"

#include <expected>
#include <string>

namespace automerge {
class Transaction;
}

namespace kesto_actions {

// A decoded typed action that the executor applies inside a transaction on a document.
class DocumentAction {
public:
    virtual ~DocumentAction() = default;
    // Debug rendering of the action.
    virtual std::string fmt() const = 0;
    virtual std::expected<void, ActionError> apply(automerge::Transaction& transaction) const = 0;
    // Whether the change travels to collaborators.
    virtual bool is_collaborative() const = 0;
};

} // namespace kesto_actions
