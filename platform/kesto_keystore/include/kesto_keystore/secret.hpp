#pragma once

// Key material kept by the desktop's secret service, one secret per application name.

#include "base/bytes.hpp"

#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace kesto_keystore {

// Bytes that are overwritten with zeros when released.
class SecretBytes {
public:
    SecretBytes() = default;
    explicit SecretBytes(base::Bytes bytes) : bytes_(std::move(bytes)) {}
    SecretBytes(SecretBytes&& other) noexcept : bytes_(std::move(other.bytes_)) { other.bytes_.clear(); }
    SecretBytes& operator=(SecretBytes&& other) noexcept;
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;
    ~SecretBytes() { wipe(); }

    base::ByteView view() const { return bytes_; }
    std::size_t size() const { return bytes_.size(); }
    void wipe();

private:
    base::Bytes bytes_;
};

// Where key material comes from; tests hand in their own.
class SecretPortal {
public:
    virtual ~SecretPortal() = default;
    // The same material at every call for the same name, created on first use. Errors are texts
    // for the user; they never hold the material.
    virtual std::expected<SecretBytes, std::string> retrieve(std::string_view application_name) = 0;
};

// The session's Secret Service (through libsecret): 32 random bytes stored under the name.
std::unique_ptr<SecretPortal> secret_service_portal();

struct Secret {
    static std::expected<SecretBytes, std::string> retrieve(std::string_view application_name);
};

} // namespace kesto_keystore
