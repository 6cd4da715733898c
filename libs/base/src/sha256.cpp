/*
 * Hashes with libsodium, either piece by piece through a hasher or in one call. Both ways
 * initialise the library first, and the hasher keeps libsodium's state inside its own byte array.
 */
#include "base/sha256.hpp"

#include <sodium.h>

#include <stdexcept>

namespace base {
namespace {

// The header reserves plain bytes without including libsodium; this stops the build if the real
// state would outgrow them or need stricter alignment.
static_assert(sizeof(crypto_hash_sha256_state) <= 112 && alignof(crypto_hash_sha256_state) <= 16);

crypto_hash_sha256_state* state_in(std::array<std::uint8_t, 112>& storage)
{
    return reinterpret_cast<crypto_hash_sha256_state*>(storage.data());
}

// The library asks to be initialised before use; it is once per process, from any thread.
void ensure_ready()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw std::runtime_error("libsodium could not be initialised");
}

} // namespace

Sha256::Sha256() : state_{}
{
    ensure_ready();
    crypto_hash_sha256_init(state_in(state_));
}

void Sha256::update(ByteView bytes) { crypto_hash_sha256_update(state_in(state_), bytes.data(), bytes.size()); }

Sha256Digest Sha256::finish()
{
    Sha256Digest digest{};
    crypto_hash_sha256_final(state_in(state_), digest.data());
    // Finalising uses up the state, so it is set up anew for the next message.
    crypto_hash_sha256_init(state_in(state_));
    return digest;
}

Sha256Digest sha256(ByteView bytes)
{
    ensure_ready();
    Sha256Digest digest{};
    crypto_hash_sha256(digest.data(), bytes.data(), bytes.size());
    return digest;
}

} // namespace base
