/*
 * Makes a P-256 certificate for localhost that signs itself, valid for a day, and returns it with
 * its private key as PEM text. The key comes first, signing comes after all fields are set, and
 * memory BIOs turn both into strings that outlive the OpenSSL objects. Failures are returned as
 * messages. A separate step writes just the certificate to disk.
 */
#include "loopback/tls_identity.hpp"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <ctime>
#include <fstream>
#include <memory>

namespace loopback {
namespace {

// The deleter is an empty type that converts to Free, so no function pointer is stored.
template <class T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, std::integral_constant<decltype(Free), Free>>;

std::string pem_of(BIO* bio)
{
    char* data = nullptr;
    // The data carries no promise of a terminating zero, so its size has to go into the copy.
    long size = BIO_get_mem_data(bio, &data);
    return std::string(data, static_cast<std::size_t>(size));
}

// Both context roles point at cert, since it is its own issuer. X509_add_ext stores a duplicate,
// so the local extension is still ours to free.
bool add_extension(X509* cert, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
    Owned<X509_EXTENSION, X509_EXTENSION_free> extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    return extension && X509_add_ext(cert, extension.get(), -1) == 1;
}

} // namespace

std::expected<TlsIdentity, std::string> TlsIdentity::self_signed()
{
    Owned<EVP_PKEY, EVP_PKEY_free> key(EVP_EC_gen("P-256"));
    Owned<X509, X509_free> cert(X509_new());
    if (!key || !cert) return std::unexpected("key generation failed");

    // Versions count from zero: 2 means X.509 v3, which extensions need.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), static_cast<long>(std::time(nullptr)));
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    // Must precede the extensions: the key identifier "hash" is computed from this public key.
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1,
                               0);
    X509_set_issuer_name(cert.get(), name);
    bool extended = add_extension(cert.get(), NID_basic_constraints, "critical,CA:TRUE") &&
                    add_extension(cert.get(), NID_key_usage, "critical,digitalSignature,keyCertSign") &&
                    add_extension(cert.get(), NID_subject_key_identifier, "hash") &&
                    add_extension(cert.get(), NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
    if (!extended || X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) {
        return std::unexpected("certificate signing failed");
    }

    Owned<BIO, BIO_free_all> cert_bio(BIO_new(BIO_s_mem()));
    Owned<BIO, BIO_free_all> key_bio(BIO_new(BIO_s_mem()));
    if (PEM_write_bio_X509(cert_bio.get(), cert.get()) != 1 ||
        PEM_write_bio_PrivateKey(key_bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
        return std::unexpected("PEM encoding failed");
    }
    return TlsIdentity{pem_of(cert_bio.get()), pem_of(key_bio.get())};
}

std::expected<void, std::string> TlsIdentity::write_certificate(const std::filesystem::path& path) const
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << certificate_pem;
    // Buffered bytes may fail only when flushed, so the flush comes before the check.
    if (!out.flush()) return std::unexpected("cannot write " + path.string());
    return {};
}

} // namespace loopback
