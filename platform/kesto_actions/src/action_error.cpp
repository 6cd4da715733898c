/*
 * Turns an error into display text and into a fixed name for its kind that carries none of the
 * message.
 */
#include "kesto_actions/action_error.hpp"

#include <fmt/format.h>

namespace kesto_actions {

std::string ActionError::text() const
{
    switch (kind) {
    case Kind::Refused: return message;
    case Kind::UnknownContract: return fmt::format("no action contract registered under {}", message);
    case Kind::Decode: return fmt::format("could not decode action: {}", message);
    case Kind::Document: return fmt::format("document error: {}", message);
    }
    // Reached only when `kind` holds a value outside the enumerators, since each case above
    // returns.
    return message;
}

std::string_view ActionError::kind_name() const
{
    switch (kind) {
    case Kind::Refused: return "refused";
    case Kind::UnknownContract: return "unknown contract";
    case Kind::Decode: return "decode";
    case Kind::Document: return "document";
    }
    return "unknown";
}

} // namespace kesto_actions
