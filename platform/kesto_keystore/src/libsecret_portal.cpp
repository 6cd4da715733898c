#include "kesto_keystore/secret.hpp"

#include "base/base64.hpp"

#include <libsecret/secret.h>
#include <sodium.h>

#include <string>

namespace kesto_keystore {
namespace {

constexpr std::size_t material_size = 32;

const SecretSchema* schema()
{
    static const SecretSchema instance = {"org.kesto.DeviceKey",
                                          SECRET_SCHEMA_NONE,
                                          {{"application", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                          0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &instance;
}

std::string failure(GError* error)
{
    std::string text = error && error->message ? error->message : "the secret service gave no answer";
    if (error) g_error_free(error);
    return "secret service: " + text;
}

std::expected<SecretBytes, std::string> decode_stored(gchar* stored)
{
    std::string_view text(stored);
    auto bytes = base::base64::decode(text);
    secret_password_free(stored);
    if (!bytes) return std::unexpected(std::string("secret service: stored key material is unreadable"));
    return SecretBytes(std::move(*bytes));
}

class SecretServicePortal final : public SecretPortal {
public:
    std::expected<SecretBytes, std::string> retrieve(std::string_view application_name) override
    {
        std::string name(application_name);
        GError* error = nullptr;
        gchar* stored = secret_password_lookup_sync(schema(), nullptr, &error, "application", name.c_str(), nullptr);
        if (error) return std::unexpected(failure(error));
        if (stored) return decode_stored(stored);

        base::Bytes fresh(material_size);
        randombytes_buf(fresh.data(), fresh.size());
        std::string text = base::base64::encode(fresh);
        std::string label = name + " device key";
        gboolean saved = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), text.c_str(),
                                                    nullptr, &error, "application", name.c_str(), nullptr);
        sodium_memzero(text.data(), text.size());
        if (!saved || error) {
            sodium_memzero(fresh.data(), fresh.size());
            return std::unexpected(failure(error));
        }
        return SecretBytes(std::move(fresh));
    }
};

} // namespace

std::unique_ptr<SecretPortal> secret_service_portal()
{
    return std::make_unique<SecretServicePortal>();
}

} // namespace kesto_keystore
