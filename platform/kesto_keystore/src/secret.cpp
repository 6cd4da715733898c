/*
 * Zeroes secret bytes before their buffer is emptied or replaced, and routes the static retrieve
 * through a portal made for that one call.
 */
#include "kesto_keystore/secret.hpp"

#include <sodium.h>

namespace kesto_keystore {

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept
{
    // Without this test, a self-assignment would wipe the secret it is meant to keep.
    if (this != &other) {
        wipe();
        bytes_ = std::move(other.bytes_);
        other.bytes_.clear();
    }
    return *this;
}

void SecretBytes::wipe()
{
    if (!bytes_.empty()) sodium_memzero(bytes_.data(), bytes_.size());
    bytes_.clear();
}

std::expected<SecretBytes, std::string> Secret::retrieve(std::string_view application_name)
{
    return secret_service_portal()->retrieve(application_name);
}

} // namespace kesto_keystore
