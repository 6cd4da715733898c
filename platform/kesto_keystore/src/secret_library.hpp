#pragma once

#include "kesto_keystore/secret.hpp"

#include <libsecret/secret.h>

#include <expected>
#include <memory>
#include <string>

namespace kesto_keystore {

// libsecret's entry points, opened when the key material is first asked for rather than when the
// program starts (device sync asks after the window's first frame). `SECRET_TYPE_SERVICE` of the
// headers calls into the library: `service_get_type` stands for it.
struct SecretLibrary {
    decltype(&::secret_service_get_type) service_get_type;
    decltype(&::secret_service_open_sync) service_open_sync;
    decltype(&::secret_service_lookup_sync) service_lookup_sync;
    decltype(&::secret_service_store_sync) service_store_sync;
    decltype(&::secret_attributes_build) attributes_build;
    decltype(&::secret_value_new) value_new;
    decltype(&::secret_value_get_text) value_get_text;
    decltype(&::secret_value_unref) value_unref;
};

constexpr const char* libsecret_name = "libsecret-1.so.0";

// The entry points of `library`, or which of them it lacks, or why it could not be opened.
std::expected<SecretLibrary, std::string> load_libsecret(const char* library);

// The session's Secret Service through the libsecret named `library`: when it cannot be used, each
// retrieve answers the reason as a secret service failure.
std::unique_ptr<SecretPortal> secret_service_portal(const char* library);

} // namespace kesto_keystore
