#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace loopback {

// A self-signed certificate for 127.0.0.1 and localhost, made fresh for one test run.
struct TlsIdentity {
    std::string certificate_pem;
    std::string private_key_pem;

    static std::expected<TlsIdentity, std::string> self_signed();

    // Writes the certificate, for a client that should trust exactly this server.
    std::expected<void, std::string> write_certificate(const std::filesystem::path& path) const;
};

} // namespace loopback
