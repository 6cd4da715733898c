/*
 * Sends HTTPS requests to a loopback TLS server through a local CONNECT proxy, and checks whose
 * status the client reports and where it takes its proxy from. The fixture writes the server's
 * certificate to a file before a test builds a client, because trusting() points the client at
 * that file. The proxy's tunnel count tells a proxied request from a direct one.
 */
#include "built_client.hpp"
#include "connect_proxy.hpp"

#include "kesto_net/http/client.hpp"
#include "test_support/scoped_env.hpp"

#include <loopback/server.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

namespace kesto_net::http {
namespace {

class HttpProxy : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto identity = loopback::TlsIdentity::self_signed();
        ASSERT_TRUE(identity) << identity.error();
        loopback::ServerOptions options;
        options.tls = *identity;
        server = std::make_unique<loopback::Server>(options);
        ASSERT_TRUE(server->ok()) << server->error();
        server->route("/gone", loopback::Reply::text(404, "not here"));
        ASSERT_TRUE(identity->write_certificate(ca));
        ASSERT_TRUE(proxy.ok());
    }
    void TearDown() override { std::filesystem::remove(ca); }

    ClientBuilder trusting() { return blocking_client().ca_file(ca.string()); }

    // The process id keeps test processes that run side by side from overwriting or removing each
    // other's file.
    std::filesystem::path ca =
        std::filesystem::temp_directory_path() / fmt::format("kesto-net-proxy-ca-{}.pem", ::getpid());
    std::unique_ptr<loopback::Server> server;
    ConnectProxy proxy;
};

TEST_F(HttpProxy, HeadersOnlyRequestGetsTheServersStatusNotTheTunnels)
{
    Request request = Request::get(server->url("/gone"));
    // The proxy's own 200 is the first header block to arrive; a client that stopped there would
    // report 200 instead of 404.
    request.stop_after_headers = true;
    auto response = built(trusting().proxy(proxy.url())).send(request);
    ASSERT_TRUE(response) << response.error().text();
    EXPECT_EQ(response->status, 404);
    EXPECT_EQ(proxy.tunnels(), 1);
}

TEST_F(HttpProxy, TheEnvironmentsProxyIsTheDefaultAndAnEmptySettingIgnoresIt)
{
    test_support::ScopedEnv env("https_proxy", proxy.url());
    // Either spelling could exempt the loopback address and bypass the proxy.
    test_support::ScopedEnv no_proxy("no_proxy", std::nullopt);
    test_support::ScopedEnv upper_no_proxy("NO_PROXY", std::nullopt);
    auto through_env = built(trusting()).get(server->url("/gone"));
    ASSERT_TRUE(through_env) << through_env.error().text();
    EXPECT_EQ(through_env->status, 404);
    EXPECT_EQ(proxy.tunnels(), 1);

    auto direct = built(trusting().proxy("")).get(server->url("/gone"));
    ASSERT_TRUE(direct) << direct.error().text();
    EXPECT_EQ(direct->status, 404);
    // Still 1: the second request went direct although https_proxy was set.
    EXPECT_EQ(proxy.tunnels(), 1);
}

} // namespace
} // namespace kesto_net::http
