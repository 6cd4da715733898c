#pragma once

#include "base/bytes.hpp"

#include <array>
#include <cstdint>

namespace base {

using Sha256Digest = std::array<std::uint8_t, 32>;

// libsodium's SHA-256: the documents are hashed as they load, before the window's first frame, and
// libsodium is mapped at start anyway where a second crypto library would cost more of the start
// than the hashing does.
class Sha256 {
public:
    Sha256();

    void update(ByteView bytes);
    // The digest of everything given; the hasher starts again empty.
    Sha256Digest finish();

private:
    // The library's state, kept here so that a hasher needs no allocation.
    alignas(16) std::array<std::uint8_t, 112> state_;
};

Sha256Digest sha256(ByteView bytes);
inline Sha256Digest sha256(std::string_view bytes) { return sha256(as_bytes(bytes)); }

} // namespace base
