/*
 * Makes, parses, orders and prints the identifiers of actors and objects.
 */
#include "automerge/actor_id.hpp"
#include "automerge/value.hpp"

#include "base/hex.hpp"
#include "base/uuid.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

namespace automerge {

ActorId ActorId::random()
{
    // A version 4 UUID, as the reference library makes its actor ids.
    return ActorId(*base::from_hex(base::uuid::v4_simple()));
}

// Empty input is refused as well as bad hex, so no actor id parsed here has zero bytes.
std::expected<ActorId, Error> ActorId::from_hex(std::string_view hex)
{
    auto bytes = base::from_hex(hex);
    if (!bytes || bytes->empty()) {
        return std::unexpected(Error{ErrorCode::Malformed, fmt::format("invalid actor id: {}", hex)});
    }
    return ActorId(std::move(*bytes));
}

// Bytes compare as unsigned values and a prefix sorts before its extensions: 01, then 0102, then
// 02. With no common bytes `memcmp` is skipped, as an empty vector's data pointer may be null.
std::strong_ordering ActorId::operator<=>(const ActorId& other) const
{
    std::size_t common = std::min(bytes_.size(), other.bytes_.size());
    int order = common == 0 ? 0 : std::memcmp(bytes_.data(), other.bytes_.data(), common);
    if (order != 0) {
        return order < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
    }
    return bytes_.size() <=> other.bytes_.size();
}

std::string ActorId::to_hex() const { return base::to_hex(bytes_); }

std::string ObjId::to_string() const
{
    if (is_root()) {
        return "_root";
    }
    return fmt::format("{}@{}", counter_, actor_.to_hex());
}

} // namespace automerge
