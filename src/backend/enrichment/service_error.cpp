/*
 * Turns a ServiceError into one line of text, adding a prefix for status and JSON failures and
 * passing other details through.
 */
#include "backend/enrichment/service_error.hpp"

#include <fmt/format.h>

namespace ambro::backend::enrichment {

std::string ServiceError::text() const
{
    switch (kind) {
    case Kind::Status: return fmt::format("HTTP status {}", detail);
    case Kind::Json: return fmt::format("invalid JSON: {}", detail);
    case Kind::Transport:
    case Kind::Message: return detail;
    }
    return detail;
}

} // namespace ambro::backend::enrichment
