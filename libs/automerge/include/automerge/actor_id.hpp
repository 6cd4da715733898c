#pragma once

#include "automerge/error.hpp"

#include "base/bytes.hpp"

#include <compare>
#include <expected>
#include <string>
#include <string_view>

namespace automerge {

// The author of changes. Random 16 bytes by default; any non-empty byte string is valid.
class ActorId {
public:
    ActorId() = default;
    explicit ActorId(base::Bytes bytes) : bytes_(std::move(bytes)) {}

    static ActorId random();
    static std::expected<ActorId, Error> from_hex(std::string_view hex);

    const base::Bytes& bytes() const { return bytes_; }
    std::string to_hex() const;

    // Byte order, shorter first on a common prefix.
    std::strong_ordering operator<=>(const ActorId& other) const;
    bool operator==(const ActorId&) const = default;

private:
    base::Bytes bytes_;
};

} // namespace automerge
