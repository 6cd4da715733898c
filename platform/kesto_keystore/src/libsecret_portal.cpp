#include "kesto_keystore/secret.hpp"

#include "base/base64.hpp"

#include <libsecret/secret.h>
#include <sodium.h>

#include <memory>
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

std::expected<SecretBytes, std::string> decode_stored(SecretValue* stored)
{
    const gchar* text = secret_value_get_text(stored);
    auto bytes = base::base64::decode(text ? std::string_view(text) : std::string_view());
    if (!text || !bytes) return std::unexpected(std::string("secret service: stored key material is unreadable"));
    return SecretBytes(std::move(*bytes));
}

struct UnrefObject {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct UnrefTable {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct UnrefValue {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};

class SecretServicePortal final : public SecretPortal {
public:
    std::expected<SecretBytes, std::string> retrieve(std::string_view application_name) override
    {
        // A service of its own for each retrieve, released after: libsecret's shared one, and the
        // session bus connection under it, would keep every later retrieve of this process on the
        // first bus it met, answering "The connection is closed" once that bus is gone.
        GError* error = nullptr;
        std::unique_ptr<SecretService, UnrefObject> service(
            secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, nullptr, &error));
        if (!service) return std::unexpected(failure(error));
        std::string name(application_name);
        std::unique_ptr<GHashTable, UnrefTable> attributes(
            secret_attributes_build(schema(), "application", name.c_str(), nullptr));

        std::unique_ptr<SecretValue, UnrefValue> stored(
            secret_service_lookup_sync(service.get(), schema(), attributes.get(), nullptr, &error));
        if (error) return std::unexpected(failure(error));
        if (stored) return decode_stored(stored.get());

        base::Bytes fresh(material_size);
        randombytes_buf(fresh.data(), fresh.size());
        std::string text = base::base64::encode(fresh);
        std::string label = name + " device key";
        // The value copies the text into memory of its own, wiped when released.
        std::unique_ptr<SecretValue, UnrefValue> value(secret_value_new(text.c_str(), -1, "text/plain"));
        sodium_memzero(text.data(), text.size());
        gboolean saved = secret_service_store_sync(service.get(), schema(), attributes.get(), SECRET_COLLECTION_DEFAULT,
                                                   label.c_str(), value.get(), nullptr, &error);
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
