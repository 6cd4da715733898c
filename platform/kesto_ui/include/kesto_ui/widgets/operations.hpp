#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace kesto_ui::widget {

// An operation the platform asks a widget to perform: the payload of an operation contract.
struct OperationInvocation {
    std::string contract;
    std::string json;

    friend bool operator==(const OperationInvocation&, const OperationInvocation&) = default;
};

// Declared operation class of the invocation; none means the binding declared none.
using OperationKind = std::optional<std::uint8_t>;

enum class OperationOutcome : std::uint8_t { NotHandled, Handled };

// An error is the text the platform reports for a handled but failed operation.
using OperationResult = std::expected<OperationOutcome, std::string>;

// A library action a widget produced but did not dispatch itself; the launcher dispatches it onto
// the shared document.
struct PendingDispatch {
    std::string contract;
    std::string json;

    friend bool operator==(const PendingDispatch&, const PendingDispatch&) = default;
};

// Text a widget offers for review before it is committed (spelling, sensitive content checks).
struct TextReview {
    std::string text;

    friend bool operator==(const TextReview&, const TextReview&) = default;
};

} // namespace kesto_ui::widget
