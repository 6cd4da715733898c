#pragma once

#include <string>

namespace kesto_actions {

// Why a dispatched action was not applied. `text()` is the display text.
struct ActionError {
    enum class Kind {
        Refused,         // the action itself declined (its message says why)
        UnknownContract, // nothing is registered under the contract key
        Decode,          // the payload does not decode for its contract
        Document,        // the document reported an error
    };

    Kind kind = Kind::Refused;
    std::string message;

    static ActionError refused(std::string message) { return {Kind::Refused, std::move(message)}; }
    static ActionError document(std::string message) { return {Kind::Document, std::move(message)}; }

    std::string text() const;

    friend bool operator==(const ActionError&, const ActionError&) = default;
};

} // namespace kesto_actions
