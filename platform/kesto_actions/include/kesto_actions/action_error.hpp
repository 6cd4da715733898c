#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kesto_actions {

// Why a dispatched action was not applied. `text()` is the display text.
struct ActionError {
    enum class Kind {
        Refused,         // the action itself declined (its message says why)
        UnknownContract, // nothing is registered under the contract key
        Decode,          // the payload does not decode for its contract
        Document,        // the document reported an error
    };

    // Where a decode error lies in the payload: what a log may say about it, since the message
    // can quote payload values.
    struct PayloadPosition {
        std::size_t line = 0;
        std::size_t column = 0;
        friend bool operator==(const PayloadPosition&, const PayloadPosition&) = default;
    };

    ActionError() = default;
    ActionError(Kind kind, std::string message) : kind(kind), message(std::move(message)) {}

    Kind kind = Kind::Refused;
    std::string message;
    std::string path; // "SetEntry.watched_at_ms", "items.2"; empty at the root or when unknown
    std::optional<PayloadPosition> position;

    static ActionError refused(std::string message) { return {Kind::Refused, std::move(message)}; }
    static ActionError document(std::string message) { return {Kind::Document, std::move(message)}; }

    std::string text() const;
    // "refused", "unknown contract", "decode", "document".
    std::string_view kind_name() const;

    friend bool operator==(const ActionError&, const ActionError&) = default;
};

} // namespace kesto_actions
