/*
 * Takes the process-wide key through its states in order: absent, injected, then cleared, so that
 * no key is left for whatever runs next in this process.
 */
#include "kesto_signing/signing.hpp"

#include <gtest/gtest.h>

namespace kesto_signing {
namespace {

TEST(Signing, UnavailableUnlessInjected)
{
    auto missing = host::load();
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), "no signing identity is available in this runtime");

    std::array<std::uint8_t, 32> key{};
    key[0] = 0xab;
    testing::inject_public_key(key);
    EXPECT_EQ(host::load().value().public_key, key);
    testing::inject_public_key(std::nullopt);
    EXPECT_FALSE(host::load().has_value());
}

} // namespace
} // namespace kesto_signing
