/*
 * Fetches an application's key material from the desktop's secret store, creating it when a lookup
 * finds none. Each retrieve loads libsecret, opens a service, looks the name up and either decodes
 * the stored text or draws random bytes, stores them as base64 and answers those same bytes. GLib
 * errors become texts behind a "secret service: " prefix, and handles are released by smart
 * pointers on each way out.
 */
#include "kesto_keystore/secret.hpp"

#include "base/base64.hpp"
#include "secret_library.hpp"

#include <sodium.h>

#include <memory>
#include <string>

namespace kesto_keystore {
namespace {

constexpr std::size_t material_size = 32;

const SecretSchema* schema()
{
    // Lookup and store must use the same schema: with SECRET_SCHEMA_NONE the schema name is
    // matched too, so changing it or the attribute name would leave earlier keys unfound. The
    // entry with a null name ends the attribute list.
    static const SecretSchema instance = {
        "org.kesto.DeviceKey",
        SECRET_SCHEMA_NONE,
        {{"application", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &instance;
}

// Takes ownership of the error: the message is copied before the error is freed, so callers must
// not touch it afterwards. A null error gets the generic text.
std::string failure(GError* error)
{
    std::string text = error && error->message ? error->message : "the secret service gave no answer";
    if (error) g_error_free(error);
    return "secret service: " + text;
}

std::expected<SecretBytes, std::string> decode_stored(const SecretLibrary& secret, SecretValue* stored)
{
    const gchar* text = secret.value_get_text(stored);
    auto bytes = base::base64::decode(text ? std::string_view(text) : std::string_view());
    // Text is tested again because a null one was decoded as an empty view, which alone doesn't
    // tell whether the value held text.
    if (!text || !bytes) return std::unexpected(std::string("secret service: stored key material is unreadable"));
    return SecretBytes(std::move(*bytes));
}

struct UnrefObject {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct UnrefTable {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
// The release function comes from the library opened at run time, so it is carried as a pointer;
// decltype only borrows its type and needs no link to libsecret.
struct UnrefValue {
    decltype(&::secret_value_unref) unref;
    void operator()(SecretValue* value) const { unref(value); }
};

class SecretServicePortal final : public SecretPortal {
public:
    explicit SecretServicePortal(std::string library) : library_(std::move(library)) {}

    std::expected<SecretBytes, std::string> retrieve(std::string_view application_name) override
    {
        auto secret = load_libsecret(library_.c_str());
        if (!secret) return std::unexpected("secret service: " + secret.error());
        // A service of its own for each retrieve, released after: libsecret's shared one, and the
        // session bus connection under it, would keep every later retrieve of this process on the
        // first bus it met, answering "The connection is closed" once that bus is gone.
        GError* error = nullptr;
        std::unique_ptr<SecretService, UnrefObject> service(secret->service_open_sync(
            secret->service_get_type(), nullptr, SECRET_SERVICE_OPEN_SESSION, nullptr, &error));
        if (!service) return std::unexpected(failure(error));
        std::string name(application_name);
        std::unique_ptr<GHashTable, UnrefTable> attributes(
            secret->attributes_build(schema(), "application", name.c_str(), nullptr));

        std::unique_ptr<SecretValue, UnrefValue> stored(
            secret->service_lookup_sync(service.get(), schema(), attributes.get(), nullptr, &error),
            UnrefValue{secret->value_unref});
        // The error must be looked at before the result: a null value without an error means
        // nothing is stored yet, while a failed lookup also gives null. Going on after a failure
        // could replace an existing key with a new one, since storing under equal attributes
        // overwrites.
        if (error) return std::unexpected(failure(error));
        if (stored) return decode_stored(*secret, stored.get());

        base::Bytes fresh(material_size);
        randombytes_buf(fresh.data(), fresh.size());
        std::string text = base::base64::encode(fresh);
        std::string label = name + " device key";
        // The value copies the text into memory of its own, wiped when released.
        std::unique_ptr<SecretValue, UnrefValue> value(secret->value_new(text.c_str(), -1, "text/plain"),
                                                       UnrefValue{secret->value_unref});
        // The encoded text is as sensitive as the bytes, so it is zeroed before the store call,
        // whose outcome then doesn't matter for it.
        sodium_memzero(text.data(), text.size());
        gboolean saved =
            secret->service_store_sync(service.get(), schema(), attributes.get(), SECRET_COLLECTION_DEFAULT,
                                       label.c_str(), value.get(), nullptr, &error);
        // Bytes that were not stored are never answered: the next retrieve would create different
        // ones, and whatever was encrypted with these would be lost.
        if (!saved || error) {
            sodium_memzero(fresh.data(), fresh.size());
            return std::unexpected(failure(error));
        }
        return SecretBytes(std::move(fresh));
    }

private:
    std::string library_;
};

} // namespace

std::unique_ptr<SecretPortal> secret_service_portal(const char* library)
{
    return std::make_unique<SecretServicePortal>(library);
}

std::unique_ptr<SecretPortal> secret_service_portal() { return secret_service_portal(libsecret_name); }

} // namespace kesto_keystore
