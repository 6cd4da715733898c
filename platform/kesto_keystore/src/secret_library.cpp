#include "secret_library.hpp"

namespace kesto_keystore {

std::expected<SecretLibrary, std::string> load_libsecret(const char* library)
{
    // Kept open for the life of the process: GLib keeps the types it registered.
    return kesto_runtime::SharedLibrary::load<SecretLibrary>(library);
}

} // namespace kesto_keystore
