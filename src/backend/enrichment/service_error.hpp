#pragma once

#include <string>

namespace ambro::backend::enrichment {

// A failure of one community-service call; its text fills the worker's note.
struct ServiceError {
    enum class Kind { Transport, Status, Json, Message };

    Kind kind = Kind::Message;
    std::string detail;

    // "could not connect: ...", "HTTP status 503 Service Unavailable", "invalid JSON: ...", or the message.
    std::string text() const;
};

} // namespace ambro::backend::enrichment
