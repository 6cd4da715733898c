// The desktop against an independent peer written in Python, over 127.0.0.1.

#include "python_peer.hpp"

#include "grayjay_transport.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

namespace ambro::sync {
namespace {

using testing::PythonPeer;
using testing::find_event;
using testing::member;
using testing::number_of;
using testing::text_of;

TransportSettings quick_settings()
{
    TransportSettings settings;
    settings.connect_timeout = std::chrono::seconds(5);
    settings.io_timeout = std::chrono::seconds(5);
    settings.response_timeout = std::chrono::seconds(5);
    return settings;
}

// Channel ids are 22 random characters, so a real list compresses poorly and travels as a stream.
std::vector<std::string> channel_links(std::size_t count)
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::mt19937 random(18);
    std::vector<std::string> links;
    for (std::size_t i = 0; i < count; ++i) {
        std::string id = i == 0 ? std::string("push0") : std::string();
        while (id.size() < 22) id.push_back(alphabet[random() % 64]);
        links.push_back("https://www.youtube.com/channel/UC" + id);
    }
    return links;
}

TEST(GrayjayPeer, PairsPullsAndPushes)
{
    AMBRO_REQUIRE_PYTHON_PEER();
    PythonPeer peer({"--steps", "pair,pull,push", "--history", "3000"});
    ASSERT_TRUE(peer.ready()) << peer.diagnostics();
    auto keys = noise::generate_keypair();
    GrayjaySyncTransport transport(keys, "Kesto Ambro", quick_settings());

    auto paired = transport.pair_with_invite(peer.invite());
    ASSERT_TRUE(paired) << paired.error().text();
    EXPECT_EQ(*paired, peer.public_key());
    auto route = transport.peer_descriptor(*paired);
    ASSERT_TRUE(route);
    EXPECT_EQ(route->addresses, std::vector<std::string>{"127.0.0.1"});
    EXPECT_EQ(route->port, peer.port());

    auto pulled = transport.sync_with_peer(*paired);
    ASSERT_TRUE(pulled) << pulled.error().text();
    EXPECT_THAT(pulled->subscriptions,
                ::testing::ElementsAre("https://www.youtube.com/channel/UC000", "https://www.youtube.com/channel/UC001",
                                       "https://www.youtube.com/channel/UC002"));
    EXPECT_THAT(pulled->removed_subscriptions, ::testing::ElementsAre("https://www.youtube.com/channel/UCgone"));
    ASSERT_EQ(pulled->history.size(), 3000u); // two items without a link are skipped
    EXPECT_EQ(pulled->history.front(), "https://www.youtube.com/watch?v=v00000");
    EXPECT_EQ(pulled->history.back(), "https://www.youtube.com/watch?v=v02999");
    EXPECT_FALSE(pulled->settings);

    SyncSnapshot outgoing;
    outgoing.subscriptions = channel_links(4000);
    auto pushed = transport.push_subscriptions(*paired, outgoing);
    ASSERT_TRUE(pushed) << pushed.error().text();

    auto reports = peer.reports();
    const json::Tree* handshake = find_event(reports, "handshake");
    ASSERT_TRUE(handshake) << peer.diagnostics();
    EXPECT_EQ(member(*handshake, "code_ok")->value, json::Tree{true}.value);
    const json::Tree* desktop_key = find_event(reports, "desktop_key");
    ASSERT_TRUE(desktop_key);
    EXPECT_EQ(text_of(member(*desktop_key, "key")), transport.own_key_text());
    const json::Tree* authorized = find_event(reports, "desktop_authorized");
    ASSERT_TRUE(authorized);
    EXPECT_EQ(text_of(member(*authorized, "name")), "Kesto Ambro");
    EXPECT_EQ(text_of(member(*authorized, "id")).size(), 36u);

    const json::Tree* exchange = find_event(reports, "state_exchange");
    ASSERT_TRUE(exchange) << peer.diagnostics();
    EXPECT_EQ(number_of(member(*exchange, "encoding")), 1); // gzip
    EXPECT_EQ(json::write_compact(*member(*exchange, "state")),
              "{\"publicKey\":\"" + transport.own_key_text() + "\",\"lastHistory\":-1,\"lastSubscription\":-1}");
    const json::Tree* sent = find_event(reports, "pull_sent");
    ASSERT_TRUE(sent);
    EXPECT_EQ(member(*sent, "history_streamed")->value, json::Tree{true}.value);

    const json::Tree* push = find_event(reports, "pushed");
    ASSERT_TRUE(push) << peer.diagnostics();
    EXPECT_EQ(number_of(member(*push, "count")), 4000);
    EXPECT_EQ(number_of(member(*push, "encoding")), 1);
    bool streamed = false;
    for (const json::Tree& report : reports)
        streamed = streamed || (text_of(member(report, "event")) == "stream_received" && number_of(member(report, "sub")) == 202);
    EXPECT_TRUE(streamed) << "4000 subscriptions travel as a gzipped stream";
    EXPECT_EQ(json::write_compact(*member(*push, "removals")), "{}");
    const json::Tree* first = member(*push, "first");
    ASSERT_TRUE(first);
    std::string link = outgoing.subscriptions[0];
    std::string written = json::write_compact(*first);
    EXPECT_EQ(written.substr(0, written.find(",\"creationTime\"")),
              "{\"channel\":{\"id\":{\"platform\":\"YouTube\",\"value\":\"" + link +
                  "\",\"pluginId\":null,\"claimType\":0,\"claimFieldType\":-1},\"name\":\"" + link +
                  "\",\"thumbnail\":null,\"banner\":null,\"subscribers\":0,\"description\":null,\"url\":\"" + link +
                  "\",\"links\":{},\"urlAlternatives\":[]}");
    EXPECT_EQ(find_event(reports, "error"), nullptr) << peer.diagnostics();
}

struct RefusalCase {
    const char* name;
    std::vector<std::string> args;
    std::string error;
};

// Every way a peer can turn the desktop away ends in an error naming why, and in no session.
TEST(GrayjayPeer, RefusalsEndWithTheirErrors)
{
    AMBRO_REQUIRE_PYTHON_PEER();
    const RefusalCase cases[] = {
        {"refuses", {"--steps", "refuse"}, "pairing failed: peer refused authorization"},
        {"wrong key", {"--steps", "pair", "--advertise-other-key"}, "transport error: io: connection closed by peer"},
        {"only pings", {"--steps", "pings"}, "transport error: timed out waiting for peer authorization"},
        {"version 3", {"--steps", "pair", "--version", "3"}, "transport error: peer protocol version 3 < minimum 4"},
        {"bad tag", {"--steps", "garbage"}, "transport error: noise: decryption failed"},
    };
    for (const RefusalCase& each : cases) {
        SCOPED_TRACE(each.name);
        PythonPeer peer(each.args);
        ASSERT_TRUE(peer.ready()) << peer.diagnostics();
        TransportSettings settings = quick_settings();
        settings.response_timeout = std::chrono::seconds(1);
        GrayjaySyncTransport transport(noise::generate_keypair(), "Kesto Ambro", settings);
        auto paired = transport.pair_with_invite(peer.invite());
        ASSERT_FALSE(paired);
        EXPECT_EQ(paired.error().text(), each.error);
        auto reports = peer.reports();
        if (std::string(each.name) == "version 3") {
            const json::Tree* left = find_event(reports, "left_after_version");
            ASSERT_TRUE(left) << peer.diagnostics();
            EXPECT_EQ(number_of(member(*left, "sent_bytes")), 0);
        }
        if (std::string(each.name) == "only pings") {
            const json::Tree* pings = find_event(reports, "pings_done");
            ASSERT_TRUE(pings) << peer.diagnostics();
            EXPECT_GT(number_of(member(*pings, "pongs")), 0);
        }
        if (std::string(each.name) == "bad tag") {
            EXPECT_TRUE(find_event(reports, "garbage_sent"));
        }
    }
}

} // namespace
} // namespace ambro::sync
