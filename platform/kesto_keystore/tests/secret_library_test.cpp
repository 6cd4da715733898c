// libsecret is opened when key material is first asked for rather than at start: a library that is
// missing or lacks an entry point is refused with its name, as a secret service that cannot be used.
#include "secret_library.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kesto_keystore {
namespace {

TEST(SecretLibrary, OpensEveryEntryPointOrSaysWhatIsWrong)
{
    struct Case {
        const char* library;
        std::string error; // empty when the library opens
    };
    const Case cases[] = {
        {libsecret_name, ""},
        {"libsecret-absent.so.0", "libsecret-absent.so.0 could not be loaded: "},
        // A real library without libsecret's functions.
        {"libz.so.1", "libz.so.1 lacks secret_service_get_type, secret_service_open_sync"},
    };
    for (const Case& c : cases) {
        auto secret = load_libsecret(c.library);
        ASSERT_EQ(secret.has_value(), c.error.empty()) << c.library;
        if (secret) {
            secret->for_each_entry_point([](auto& slot, const char* symbol) { EXPECT_NE(slot, nullptr) << symbol; });
        } else {
            EXPECT_EQ(secret.error().rfind(c.error, 0), 0u) << secret.error();
        }
    }
}

TEST(SecretLibrary, WithoutLibsecretTheSecretServiceIsUnavailable)
{
    auto portal = secret_service_portal("libsecret-absent.so.0");
    for (int ask = 0; ask < 2; ++ask) {
        auto material = portal->retrieve("Kesto Ambro test");
        ASSERT_FALSE(material);
        EXPECT_EQ(material.error().rfind("secret service: libsecret-absent.so.0 could not be loaded: ", 0), 0u)
            << material.error();
    }
}

} // namespace
} // namespace kesto_keystore
