/*
 * Keeps one optional public key for the whole process; `inject_public_key` replaces or clears it
 * and `load` copies it out, both under one mutex.
 */
#include "kesto_signing/signing.hpp"

#include <mutex>

namespace kesto_signing {
namespace {
std::mutex injected_mutex;
std::optional<std::array<std::uint8_t, 32>> injected;
} // namespace

std::expected<SigningIdentity, std::string> host::load()
{
    std::lock_guard lock(injected_mutex);
    if (!injected) return std::unexpected("no signing identity is available in this runtime");
    return SigningIdentity{*injected};
}

void testing::inject_public_key(std::optional<std::array<std::uint8_t, 32>> key)
{
    std::lock_guard lock(injected_mutex);
    injected = key;
}

} // namespace kesto_signing
