#pragma once

#include "kesto_keystore/secret.hpp"

#include <kesto_runtime/shared_library.hpp>
#include <libsecret/secret.h>

#include <expected>
#include <memory>
#include <string>

namespace kesto_keystore {

// libsecret's entry points, opened when the key material is first asked for rather than when the
// program starts (device sync asks after the window's first frame). `SECRET_TYPE_SERVICE` of the
// headers calls into the library: `service_get_type` stands for it.
#define KESTO_SECRET_ENTRY_POINTS(X)                                                                                   \
    X(service_get_type, secret_service_get_type)                                                                       \
    X(service_open_sync, secret_service_open_sync)                                                                     \
    X(service_lookup_sync, secret_service_lookup_sync)                                                                 \
    X(service_store_sync, secret_service_store_sync)                                                                   \
    X(attributes_build, secret_attributes_build)                                                                       \
    X(value_new, secret_value_new)                                                                                     \
    X(value_get_text, secret_value_get_text)                                                                           \
    X(value_unref, secret_value_unref)

struct SecretLibrary {
    KESTO_ENTRY_POINTS(KESTO_SECRET_ENTRY_POINTS)
};

constexpr const char* libsecret_name = "libsecret-1.so.0";

// The entry points of `library`, or which of them it lacks, or why it could not be opened.
std::expected<SecretLibrary, std::string> load_libsecret(const char* library);

// The session's Secret Service through the libsecret named `library`: when it cannot be used, each
// retrieve answers the reason as a secret service failure.
std::unique_ptr<SecretPortal> secret_service_portal(const char* library);

} // namespace kesto_keystore
