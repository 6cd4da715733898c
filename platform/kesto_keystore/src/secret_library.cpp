#include "secret_library.hpp"

#include <kesto_runtime/shared_library.hpp>

namespace kesto_keystore {

std::expected<SecretLibrary, std::string> load_libsecret(const char* library)
{
    auto binder = kesto_runtime::SharedLibrary::open(library);
    if (!binder) return std::unexpected(binder.error());
    SecretLibrary s{};
    binder->bind(s.service_get_type, "secret_service_get_type");
    binder->bind(s.service_open_sync, "secret_service_open_sync");
    binder->bind(s.service_lookup_sync, "secret_service_lookup_sync");
    binder->bind(s.service_store_sync, "secret_service_store_sync");
    binder->bind(s.attributes_build, "secret_attributes_build");
    binder->bind(s.value_new, "secret_value_new");
    binder->bind(s.value_get_text, "secret_value_get_text");
    binder->bind(s.value_unref, "secret_value_unref");
    // Kept open for the life of the process: GLib keeps the types it registered.
    if (auto bound = binder->finish(); !bound) return std::unexpected(bound.error());
    return s;
}

} // namespace kesto_keystore
