#pragma once

// How a decoded action changes the document it is dispatched into. The stores own the documents'
// layout and implement this; the contracts hold it, so actions never name a store.

#include "kesto_actions/action_error.hpp"

#include <expected>

namespace automerge {
class Transaction;
}

namespace ambro {

template <class Action>
class DocumentWriter {
public:
    virtual ~DocumentWriter() = default;
    virtual std::expected<void, kesto_actions::ActionError> apply(const Action& action,
                                                                  automerge::Transaction& transaction) const = 0;
};

} // namespace ambro
