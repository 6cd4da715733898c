/*
 * Checks that a self-signed server is refused by default and accepted once its certificate is
 * given as the CA file, and that an unusable CA file is reported when the client is built.
 */
#include "kesto_net/http/client.hpp"

#include <loopback/server.hpp>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <unistd.h>

#include <filesystem>

namespace kesto_net::http {
namespace {

TEST(HttpTls, TrustsASelfSignedServerOnlyThroughItsCaFile)
{
    auto identity = loopback::TlsIdentity::self_signed();
    ASSERT_TRUE(identity) << identity.error();
    loopback::ServerOptions options;
    options.tls = *identity;
    loopback::Server server(options);
    ASSERT_TRUE(server.ok()) << server.error();
    server.route("/secure", loopback::Reply::text(200, "secret handshake"));

    auto by_default = blocking_client().build()->get(server.url("/secure"));
    ASSERT_FALSE(by_default);
    EXPECT_EQ(by_default.error().kind, HttpError::Kind::Tls) << by_default.error().text();
    // The client gives up during the handshake, so no HTTP request reaches the server.
    EXPECT_TRUE(server.requests().empty());

    auto ca = std::filesystem::temp_directory_path() / fmt::format("kesto-net-ca-{}.pem", ::getpid());
    ASSERT_TRUE(identity->write_certificate(ca));
    auto trusting = blocking_client().ca_file(ca.string()).build();
    ASSERT_TRUE(trusting) << trusting.error().text();
    auto response = trusting->get(server.url("/secure"));
    // Removed after the request, which may still need the file, and before the assertion, so that
    // a failure leaves nothing behind.
    std::filesystem::remove(ca);
    ASSERT_TRUE(response) << response.error().text();
    EXPECT_EQ(response->text(), "secret handshake");

    // The missing file fails in build(), before any connection.
    auto missing = blocking_client().ca_file("/nonexistent/ca.pem").build();
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, HttpError::Kind::InvalidSettings);
}

} // namespace
} // namespace kesto_net::http
