#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace kesto_signing {

struct SigningIdentity {
    std::array<std::uint8_t, 32> public_key;
};

namespace host {
// The runtime's signing identity. This runtime has none of its own, so the answer is an error
// unless a test has injected a key.
std::expected<SigningIdentity, std::string> load();
} // namespace host

namespace testing {
void inject_public_key(std::optional<std::array<std::uint8_t, 32>> key);
} // namespace testing

} // namespace kesto_signing
