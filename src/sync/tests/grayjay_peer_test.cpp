// The desktop against an independent peer written in Python, over 127.0.0.1.

#include "python_peer.hpp"

#include "desktop_subscriptions.hpp"
#include "grayjay_transport.hpp"
#include "peer_store.hpp"
#include "worker.hpp"

#include "kesto_runtime/channel.hpp"
#include "test_support/temp_dir.hpp"

#include "base/unique_fd.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <map>
#include <random>
#include <set>
#include <thread>

namespace ambro::sync {
namespace {

using testing::find_event;
using testing::member;
using testing::number_of;
using testing::PythonPeer;
using testing::text_of;

TransportSettings quick_settings()
{
    TransportSettings settings;
    settings.connect_timeout = std::chrono::seconds(5);
    settings.io_timeout = std::chrono::seconds(5);
    settings.response_timeout = std::chrono::seconds(5);
    // The peer sends its whole answer at once: a second of quiet means no history is coming.
    settings.history_wait = std::chrono::seconds(1);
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

    auto pull = transport.sync_with_peer(*paired);
    ASSERT_TRUE(pull) << pull.error().text();
    const SyncSnapshot* pulled = &pull->snapshot;
    EXPECT_THAT(pulled->subscriptions,
                ::testing::ElementsAre("https://www.youtube.com/channel/UC000", "https://www.youtube.com/channel/UC001",
                                       "https://www.youtube.com/channel/UC002"));
    EXPECT_THAT(pulled->removed_subscriptions,
                ::testing::ElementsAre(::testing::Pair("https://www.youtube.com/channel/UCgone", 1700000000)));
    ASSERT_EQ(pulled->history.size(), 3000u); // two items without a link are skipped
    EXPECT_EQ(pulled->history.front(), "https://www.youtube.com/watch?v=v00000");
    EXPECT_EQ(pulled->history.back(), "https://www.youtube.com/watch?v=v02999");
    ASSERT_EQ(pulled->watched_at.size(), 3000u);
    EXPECT_EQ(pulled->watched_at.at(pulled->history.front()), 1700000000);
    EXPECT_EQ(pulled->watched_at.at(pulled->history.back()), 1700000000 - 2999 * 60);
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
        streamed = streamed ||
                   (text_of(member(report, "event")) == "stream_received" && number_of(member(report, "sub")) == 202);
    EXPECT_TRUE(streamed) << "4000 subscriptions travel as a gzipped stream";
    EXPECT_EQ(json::write_compact(*member(*push, "removals")), "{}");
    const json::Tree* first = member(*push, "first");
    ASSERT_TRUE(first);
    std::string link = outgoing.subscriptions[0];
    std::string written = json::write_compact(*first);
    std::string rest = link.substr(std::string("https://www.youtube.com/").size());
    EXPECT_EQ(written.substr(0, written.find(",\"creationTime\"")),
              "{\"channel\":{\"id\":{\"platform\":\"YouTube\",\"value\":\"" + link +
                  "\",\"pluginId\":null,\"claimType\":0,\"claimFieldType\":-1},\"name\":\"" + link +
                  "\",\"thumbnail\":null,\"banner\":null,\"subscribers\":0,\"description\":null,\"url\":\"" + link +
                  "\",\"links\":{},\"urlAlternatives\":[\"https://youtube.com/" + rest + "\",\"https://m.youtube.com/" +
                  rest + "\"]}");
    EXPECT_EQ(find_event(reports, "error"), nullptr) << peer.diagnostics();
}

// The phone takes the newest creation time of a pushed list, so an empty list would make it fail:
// such a push is not sent, and the next push is the one the phone gets.
TEST(GrayjayPeer, AnEmptyPushIsNotSent)
{
    AMBRO_REQUIRE_PYTHON_PEER();
    PythonPeer peer({"--steps", "pair,push"});
    ASSERT_TRUE(peer.ready()) << peer.diagnostics();
    GrayjaySyncTransport transport(noise::generate_keypair(), "Kesto Ambro", quick_settings());
    auto paired = transport.pair_with_invite(peer.invite());
    ASSERT_TRUE(paired) << paired.error().text();
    SyncSnapshot nothing;
    nothing.removed_subscriptions["https://youtube.com/@gone"] = 5;
    ASSERT_TRUE(transport.push_subscriptions(*paired, nothing));
    SyncSnapshot one;
    one.subscriptions = {"https://youtube.com/@one"};
    ASSERT_TRUE(transport.push_subscriptions(*paired, one));
    auto reports = peer.reports();
    EXPECT_EQ(find_event(reports, "error"), nullptr) << peer.diagnostics();
    const json::Tree* pushed = find_event(reports, "pushed");
    ASSERT_TRUE(pushed) << peer.diagnostics();
    EXPECT_EQ(json::write_compact(*member(*pushed, "added")), R"(["https://www.youtube.com/@one"])");
}

std::vector<const json::Tree*> events_named(const std::vector<json::Tree>& reports, std::string_view event)
{
    std::vector<const json::Tree*> found;
    for (const json::Tree& report : reports)
        if (text_of(member(report, "event")) == event) found.push_back(&report);
    return found;
}

// The phone drops a session whose pings go unanswered, so pings are answered while a large
// package goes out and while the session closes; each session, the pairing's included, ends with
// the desktop's orderly close rather than a torn-down connection. 20,000 subscriptions are more
// than one payload holds: they go as several packages, and the phone gets every one.
TEST(GrayjayPeer, SessionsAnswerEveryPingAndCloseInOrder)
{
    AMBRO_REQUIRE_PYTHON_PEER();
    PythonPeer peer({"--steps", "pair,push", "--ping-interval", "0.2", "--ping-every-segments", "2"});
    ASSERT_TRUE(peer.ready()) << peer.diagnostics();
    GrayjaySyncTransport transport(noise::generate_keypair(), "Kesto Ambro", quick_settings());
    auto paired = transport.pair_with_invite(peer.invite());
    ASSERT_TRUE(paired) << paired.error().text();
    SyncSnapshot outgoing;
    outgoing.subscriptions = channel_links(20000);
    auto pushed = transport.push_subscriptions(*paired, outgoing);
    auto reports = peer.reports();
    ASSERT_TRUE(pushed) << pushed.error().text() << "\n" << peer.diagnostics();
    EXPECT_EQ(find_event(reports, "error"), nullptr) << peer.diagnostics();
    auto packages = events_named(reports, "pushed");
    ASSERT_GE(packages.size(), 2u) << peer.diagnostics();
    std::int64_t received = 0;
    std::int64_t added = 0;
    for (const json::Tree* package : packages) {
        received += number_of(member(*package, "count"));
        added += number_of(member(*package, "added_count"));
    }
    EXPECT_EQ(received, 20000);
    EXPECT_EQ(added, 20000);
    auto closes = events_named(reports, "desktop_closed");
    ASSERT_EQ(closes.size(), 2u) << peer.diagnostics();
    for (std::size_t i = 0; i < closes.size(); ++i) {
        SCOPED_TRACE(i == 0 ? "pairing" : "push");
        EXPECT_EQ(text_of(member(*closes[i], "how")), "orderly");
        EXPECT_EQ(number_of(member(*closes[i], "unanswered")), 0) << peer.diagnostics();
    }
    EXPECT_GE(number_of(member(*closes[1], "pings")), 3) << "pings landed during the push";
}

// A listener whose accept queue is full: connects to it neither succeed nor fail, they hang.
class FullListener {
public:
    FullListener(const char* address, std::int32_t port)
    {
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_port = htons(static_cast<std::uint16_t>(port));
        ::inet_pton(AF_INET, address, &where.sin_addr);
        listener_ = base::UniqueFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        ok_ = ::bind(listener_.get(), reinterpret_cast<sockaddr*>(&where), sizeof where) == 0 &&
              ::listen(listener_.get(), 0) == 0;
        filler_ = base::UniqueFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        ok_ = ok_ && ::connect(filler_.get(), reinterpret_cast<sockaddr*>(&where), sizeof where) == 0;
    }
    bool ok() const { return ok_; }

private:
    base::UniqueFd listener_;
    base::UniqueFd filler_;
    bool ok_ = false;
};

// Addresses are tried at once: two that hang cost nothing when a third answers, where one after
// the other would cost a connect time-out each.
TEST(GrayjayPeer, HangingAddressesDoNotHoldTheConnect)
{
    AMBRO_REQUIRE_PYTHON_PEER();
    PythonPeer peer({"--steps", "pair,pull", "--history", "20"});
    ASSERT_TRUE(peer.ready()) << peer.diagnostics();
    FullListener first("127.0.0.2", peer.port());
    FullListener second("127.0.0.3", peer.port());
    ASSERT_TRUE(first.ok() && second.ok());
    TransportSettings settings = quick_settings();
    settings.connect_timeout = std::chrono::seconds(4);
    GrayjaySyncTransport transport(noise::generate_keypair(), "Kesto Ambro", settings);
    auto paired = transport.pair_with_invite(peer.invite());
    ASSERT_TRUE(paired) << paired.error().text();
    ASSERT_TRUE(transport.restore_peer({*paired, {"127.0.0.2", "127.0.0.3", "127.0.0.1"}, peer.port()}));
    auto started = std::chrono::steady_clock::now();
    auto pulled = transport.sync_with_peer(*paired);
    ASSERT_TRUE(pulled) << pulled.error().text();
    EXPECT_LT(std::chrono::steady_clock::now() - started, settings.connect_timeout)
        << "the whole connect is bounded by one time-out";
}

struct RefusalCase {
    const char* name;
    std::vector<std::string> args;
    std::string error;
    bool paired_before = false; // a sync of a device that was paired, not a pairing
};

// Every way a peer can turn the desktop away ends in an error saying what it means and what to
// do, and in no session. The phone closes without a reply for a wrong or expired code, an invite
// with another key and a desktop it no longer knows.
TEST(GrayjayPeer, RefusalsEndWithTheirErrors)
{
    AMBRO_REQUIRE_PYTHON_PEER();
    const std::string closed_pairing =
        "pairing failed: the device closed the connection without answering: the pairing code is wrong or has "
        "expired, or the invite names another device. Open the pairing screen on the device and paste its new invite.";
    const RefusalCase cases[] = {
        {"pairing screen closed",
         {"--steps", "refuse"},
         "pairing failed: the device refused this desktop. Open the pairing screen on the device and paste its new "
         "invite."},
        {"expired code", {"--steps", "pair", "--invite-code", "271828"}, closed_pairing},
        {"wrong key", {"--steps", "pair", "--advertise-other-key"}, closed_pairing},
        {"unknown desktop",
         {"--steps", "pull"},
         "pairing failed: the device closed the connection without answering: it no longer knows this desktop. Pair "
         "it again with a new invite.",
         true},
        {"only pings", {"--steps", "pings"}, "transport error: timed out waiting for peer authorization"},
        {"version 3", {"--steps", "pair", "--version", "3"}, "transport error: peer protocol version 3 < minimum 5"},
        {"version 4", {"--steps", "pair", "--version", "4"}, "transport error: peer protocol version 4 < minimum 5"},
        {"bad tag", {"--steps", "garbage"}, "transport error: noise: decryption failed"},
    };
    for (const RefusalCase& each : cases) {
        SCOPED_TRACE(each.name);
        PythonPeer peer(each.args);
        ASSERT_TRUE(peer.ready()) << peer.diagnostics();
        TransportSettings settings = quick_settings();
        settings.response_timeout = std::chrono::seconds(1);
        GrayjaySyncTransport transport(noise::generate_keypair(), "Kesto Ambro", settings);
        SyncResult<std::string> outcome = std::string();
        if (each.paired_before) {
            ASSERT_TRUE(transport.restore_peer({peer.public_key(), {"127.0.0.1"}, peer.port()}));
            auto pulled = transport.sync_with_peer(peer.public_key());
            outcome = pulled ? SyncResult<std::string>(std::string()) : std::unexpected(pulled.error());
        } else {
            outcome = transport.pair_with_invite(peer.invite());
        }
        ASSERT_FALSE(outcome);
        EXPECT_EQ(outcome.error().text(), each.error);
        auto reports = peer.reports();
        if (std::string(each.name).starts_with("version")) {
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

// A phone that answers "unauthorized" and closes at once, before it reads the desktop's own
// notice: its answer arrived before the close, and it is what the desktop reports, every time.
TEST(GrayjayPeer, ARefusalFollowedByACloseIsReadAsARefusal)
{
    AMBRO_REQUIRE_PYTHON_PEER();
    for (int run = 0; run < 4; ++run) {
        SCOPED_TRACE(run);
        PythonPeer peer({"--steps", "refuse-close"});
        ASSERT_TRUE(peer.ready()) << peer.diagnostics();
        GrayjaySyncTransport transport(noise::generate_keypair(), "Kesto Ambro", quick_settings());
        auto paired = transport.pair_with_invite(peer.invite());
        ASSERT_FALSE(paired);
        EXPECT_EQ(
            paired.error().text(),
            "pairing failed: the device refused this desktop. Open the pairing screen on the device and paste its "
            "new invite.");
        EXPECT_TRUE(find_event(peer.reports(), "refused")) << peer.diagnostics();
    }
}

// A phone that is off: the error says what that means, with the address tried.
TEST(GrayjayPeer, APhoneThatIsOffIsSaidToNotAnswer)
{
    base::UniqueFd probe(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(probe.get(), reinterpret_cast<sockaddr*>(&where), sizeof where), 0);
    socklen_t length = sizeof where;
    ::getsockname(probe.get(), reinterpret_cast<sockaddr*>(&where), &length);
    int port = ntohs(where.sin_port);
    probe.reset(); // nothing listens there now
    GrayjaySyncTransport transport(noise::generate_keypair(), "Kesto Ambro", quick_settings());
    std::string key = encode_base64(noise::generate_keypair().public_key);
    ASSERT_TRUE(transport.restore_peer({key, {"127.0.0.1"}, port}));
    auto pulled = transport.sync_with_peer(key);
    ASSERT_FALSE(pulled);
    EXPECT_EQ(pulled.error().text(),
              fmt::format("did not answer at 127.0.0.1:{}: is Grayjay open on the same network?", port));
}

struct PullCase {
    const char* name;
    std::vector<std::string> args;
    std::optional<std::string> error; // none: the pull succeeds
    std::size_t history = 0;          // entries pulled
    bool history_arrived = true;
};

// A phone that pings and keeps its session open: the pull ends by itself once the answer is
// complete, waits for a slow phone as long as it keeps sending, and every broken answer is an
// error rather than a short list.
TEST(GrayjayPeer, PullEndings)
{
    AMBRO_REQUIRE_PYTHON_PEER();
    const PullCase cases[] = {
        {"complete with history", {"--history", "3000"}, std::nullopt, 3000},
        {"complete without history", {"--history", "0"}, std::nullopt, 0, false},
        // Weak Wi-Fi: a history stream of about 0.8 MB (3 MB inflated) that takes 2 s.
        {"a history stream over 2 s", {"--history", "20000", "--history-seconds", "2"}, std::nullopt, 20000},
        {"a phone that takes 2 s to start its history", {"--history", "20", "--history-pause", "2"}, std::nullopt, 20},
        {"cut in the subscriptions' stream",
         {"--pull-mode", "cut-202"},
         "transport error: pull broken off: io: connection closed by peer"},
        {"cut in the history's stream",
         {"--pull-mode", "cut-203"},
         "transport error: pull broken off: io: connection closed by peer"},
        {"an unreadable history",
         {"--pull-mode", "unreadable-203"},
         "transport error: pull broken off: unreadable history: invalid type: map, expected a sequence"},
        {"closed after the subscriptions",
         {"--pull-mode", "close"},
         "transport error: pull broken off: io: connection closed by peer"},
        {"over the inflate bound",
         {"--pull-mode", "bomb"},
         "transport error: pull broken off: decompressed sync payload exceeds resource bound"},
        {"a raw stream over the payload bound",
         {"--pull-mode", "raw-oversize"},
         "transport error: pull broken off: stream declaration exceeds resource bounds"},
        {"silent", {"--pull-mode", "silent"}, "transport error: pull broken off: the device sent no subscriptions"},
    };
    for (const PullCase& each : cases) {
        SCOPED_TRACE(each.name);
        std::vector<std::string> args{"--steps", "pair,pull", "--ping-interval", "0.5", "--unused-items", "3000"};
        args.insert(args.end(), each.args.begin(), each.args.end());
        PythonPeer peer(args);
        ASSERT_TRUE(peer.ready()) << peer.diagnostics();
        // The real time-outs: a pull that waited for the response time-out would take 20 s.
        TransportSettings settings = quick_settings();
        settings.response_timeout = std::chrono::seconds(std::string(each.name) == "silent" ? 3 : 20);
        settings.history_wait = TransportSettings{}.history_wait;
        GrayjaySyncTransport transport(noise::generate_keypair(), "Kesto Ambro", settings);
        auto paired = transport.pair_with_invite(peer.invite());
        ASSERT_TRUE(paired) << paired.error().text();
        auto pulled = transport.sync_with_peer(*paired);
        auto ended = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        if (each.error) {
            ASSERT_FALSE(pulled);
            EXPECT_EQ(pulled.error().text(), *each.error);
        } else {
            ASSERT_TRUE(pulled) << pulled.error().text();
            EXPECT_EQ(pulled->snapshot.subscriptions.size(), 3u);
            EXPECT_EQ(pulled->snapshot.history.size(), each.history);
            EXPECT_EQ(pulled->history_arrived, each.history_arrived);
            EXPECT_EQ(pulled->announced_name, "Python peer");
        }
        auto reports = peer.reports();
        EXPECT_EQ(find_event(reports, "error"), nullptr) << peer.diagnostics();
        if (std::string(each.name) == "a history stream over 2 s") {
            const json::Tree* stream = nullptr;
            for (const json::Tree& report : reports)
                if (text_of(member(report, "event")) == "stream_sent" && number_of(member(report, "sub")) == 203)
                    stream = &report;
            ASSERT_TRUE(stream) << peer.diagnostics();
            EXPECT_GE(number_of(member(*stream, "segments")), 10) << "a stream of many segments, each after a pause";
        }
        if (!each.error) {
            // Without history the phone has nothing more to send and pings while the pull waits; the
            // pull ends a quiet spell after its last payload all the same.
            if (!each.history_arrived) {
                EXPECT_TRUE(find_event(reports, "ping_sent")) << peer.diagnostics();
            }
            EXPECT_TRUE(find_event(reports, "desktop_closed")) << "the desktop, not the phone, closed";
            const json::Tree* sent = find_event(reports, "pull_sent");
            ASSERT_TRUE(sent);
            auto* at = std::get_if<double>(&member(*sent, "at")->value);
            ASSERT_TRUE(at);
            // Well inside the time-out the pull would otherwise have waited for, however loaded the machine.
            EXPECT_LT(ended - *at, 15.0) << "seconds from the phone's last payload to the pull's end";
        }
    }
}

// Later 202s are the phone's deltas: they add to what the pull has, with the newest removal times.
TEST(GrayjayPeer, BroadcastPackagesAreMerged)
{
    AMBRO_REQUIRE_PYTHON_PEER();
    std::string delta =
        R"({"subscriptions":[{"channel":{"id":{"platform":"YouTube","value":"x","pluginId":null,"claimType":0,)"
        R"("claimFieldType":-1},"name":"New","thumbnail":null,"banner":null,"subscribers":1,"description":null,)"
        R"("url":"https://www.youtube.com/channel/UCnew","links":{},"urlAlternatives":[]},"creationTime":1800000000}],)"
        R"("subscriptionRemovals":{"https://www.youtube.com/channel/UC000":1800000001}})";
    PythonPeer peer({"--steps", "pair,pull", "--history", "0", "--delta", delta, "--delta-after", "0.3"});
    ASSERT_TRUE(peer.ready()) << peer.diagnostics();
    GrayjaySyncTransport transport(noise::generate_keypair(), "Kesto Ambro", quick_settings());
    auto paired = transport.pair_with_invite(peer.invite());
    ASSERT_TRUE(paired) << paired.error().text();
    auto pull = transport.sync_with_peer(*paired);
    ASSERT_TRUE(pull) << pull.error().text();
    const SyncSnapshot* pulled = &pull->snapshot;
    EXPECT_THAT(pulled->subscriptions,
                ::testing::ElementsAre("https://www.youtube.com/channel/UC000", "https://www.youtube.com/channel/UC001",
                                       "https://www.youtube.com/channel/UC002",
                                       "https://www.youtube.com/channel/UCnew"));
    EXPECT_EQ(pulled->subscribed_at.at("https://www.youtube.com/channel/UCnew"), 1800000000);
    EXPECT_EQ(pulled->removed_subscriptions,
              (std::map<std::string, std::int64_t>{{"https://www.youtube.com/channel/UC000", 1800000001},
                                                   {"https://www.youtube.com/channel/UCgone", 1700000000}}));
    EXPECT_TRUE(find_event(peer.reports(), "delta_sent")) << peer.diagnostics();
}

// The worker on a thread of its own with the real transport, as the application runs it.
class PeerWorker {
public:
    explicit PeerWorker(const std::filesystem::path& dir, noise::KeyPair keys = noise::generate_keypair())
    {
        auto transport = std::make_unique<GrayjaySyncTransport>(keys, "Kesto Ambro", quick_settings());
        thread_ = std::thread([receiver = std::move(commands.receiver), sender = std::move(events_.sender),
                               path = peers_path(dir), transport = std::move(transport)]() mutable {
            device_sync_worker_main(std::move(receiver), std::move(sender), path, "OWN=", std::move(transport));
        });
    }
    static std::filesystem::path peers_path(const std::filesystem::path& dir)
    {
        return dir / "state" / "grayjay-peers.json";
    }
    ~PeerWorker() { stop(); }

    // The next status with this text or one that needs attention, collecting pulls on the way;
    // a status saying "<none>" when a minute passes without either.
    SyncStatus until(std::string_view text)
    {
        for (;;) {
            auto event = events_.receiver.recv_timeout(std::chrono::seconds(60));
            if (!event) return SyncStatus{SyncStatusKind::Unavailable, "<none>", {}, {}};
            if (auto* status = std::get_if<sync_event::Status>(&*event)) {
                if (status->status.text == text || status->status.kind == SyncStatusKind::NeedsAttention)
                    return status->status;
            } else if (auto* snapshot = std::get_if<sync_event::Pulled>(&*event)) {
                pulled.push_back(snapshot->snapshot);
            }
        }
    }

    // The status that ends the next pass, whatever it says.
    SyncStatus pass_end()
    {
        for (;;) {
            auto event = events_.receiver.recv_timeout(std::chrono::seconds(60));
            if (!event) return SyncStatus{SyncStatusKind::Unavailable, "<none>", {}, {}};
            if (auto* status = std::get_if<sync_event::Status>(&*event)) {
                if (status->status.kind != SyncStatusKind::Syncing) return status->status;
            } else if (auto* snapshot = std::get_if<sync_event::Pulled>(&*event)) {
                pulled.push_back(snapshot->snapshot);
            }
        }
    }

    // Pairs with the peer's invite and approves it.
    void pair_and_approve(const PythonPeer& peer)
    {
        ASSERT_TRUE(commands.sender.try_send(sync_command::Pair{peer.invite()}));
        ASSERT_EQ(until("Device authenticated. Review its fingerprint and approve access.").text,
                  "Device authenticated. Review its fingerprint and approve access.");
        ASSERT_TRUE(commands.sender.try_send(sync_command::Approve{peer.public_key()}));
        ASSERT_EQ(until("Device approved. Sync is ready.").text, "Device approved. Sync is ready.");
    }

    void stop()
    {
        {
            auto closing = std::move(commands.sender);
        }
        if (thread_.joinable()) thread_.join();
    }

    kesto_runtime::ChannelEnds<SyncCommand> commands =
        kesto_runtime::BoundedChannel<SyncCommand>::open(sync_command_capacity);
    std::vector<SyncSnapshot> pulled;

private:
    kesto_runtime::ChannelEnds<SyncEvent> events_ = kesto_runtime::UnboundedChannel<SyncEvent>::open();
    std::thread thread_;
};

// A pull the phone breaks off fails that device with what happened, and nothing is pushed to it:
// a push after a broken pull would restore on the phone what its user removed there.
TEST(GrayjayPeer, ABrokenPullShowsItsErrorAndPushesNothing)
{
    AMBRO_REQUIRE_PYTHON_PEER();
    test_support::TempDir dir;
    PythonPeer peer({"--steps", "pair,pull,push", "--pull-mode", "cut-202", "--accept-timeout", "3"});
    ASSERT_TRUE(peer.ready()) << peer.diagnostics();
    PeerWorker worker(dir.path());
    worker.pair_and_approve(peer);
    SyncSnapshot desktop;
    desktop.subscriptions = {"https://youtube.com/channel/UC001"};
    ASSERT_TRUE(worker.commands.sender.try_send(sync_command::Sync{desktop}));
    SyncStatus failed = worker.until("<needs attention>");
    // The phone's own name, from its Authorized notice, names it, and what happened is said in the
    // user's words, not the transport's.
    const std::string said = "Python peer stopped in the middle of the sync; it is tried again at the next pass.";
    EXPECT_EQ(failed.text, said);
    ASSERT_EQ(failed.devices.size(), 1u);
    EXPECT_EQ(failed.devices[0].name, "Python peer");
    EXPECT_EQ(failed.devices[0].last_error, said);
    EXPECT_FALSE(failed.devices[0].last_sync_at);
    worker.stop();
    EXPECT_TRUE(worker.pulled.empty());

    auto reports = peer.reports();
    EXPECT_EQ(find_event(reports, "pushed"), nullptr) << peer.diagnostics();
    const json::Tree* missed = find_event(reports, "step_missed");
    ASSERT_TRUE(missed) << peer.diagnostics();
    EXPECT_EQ(text_of(member(*missed, "step")), "push");
}

// The worker against the phone over two passes: a channel removed on the phone stays removed on
// both sides, one unsubscribed on the desktop is removed on the phone and not pulled back, and
// every pushed link is in the phone's form, so nothing is added twice.
TEST(GrayjayPeer, UnsubscribesStickOnBothSidesOverTwoPasses)
{
    AMBRO_REQUIRE_PYTHON_PEER();
    test_support::TempDir dir;
    std::filesystem::path phone_state = dir / "phone.json";
    PythonPeer peer({"--steps", "pair,pull,push,pull,push", "--history", "0", "--state", phone_state.string()});
    ASSERT_TRUE(peer.ready()) << peer.diagnostics();
    // The desktop has held its channels since before the phone removed UCgone (1700000000).
    ASSERT_TRUE(save_desktop_subscriptions(
        PeerWorker::peers_path(dir.path()).parent_path() / "grayjay-desktop-subscriptions.json",
        {{{"channel/UC000", 1650000000}, {"channel/UC001", 1650000000}, {"channel/UCgone", 1650000000}}, {}}));
    PeerWorker worker(dir.path());
    std::vector<SyncSnapshot>& pulled = worker.pulled;
    auto until = [&](std::string_view text) { return worker.until(text).text; };
    auto& commands = worker.commands;
    const std::string done =
        "Pulled from every approved device; subscriptions sent. No watch history came from Python peer.";
    auto desktop = [](std::vector<std::string> ids) {
        SyncSnapshot snapshot;
        for (const std::string& id : ids) snapshot.subscriptions.push_back("https://youtube.com/channel/" + id);
        snapshot.scope = SnapshotScope::Whole;
        return snapshot;
    };
    ASSERT_TRUE(commands.sender.try_send(sync_command::Pair{peer.invite()}));
    EXPECT_EQ(until("Device authenticated. Review its fingerprint and approve access."),
              "Device authenticated. Review its fingerprint and approve access.");
    ASSERT_TRUE(commands.sender.try_send(sync_command::Approve{peer.public_key()}));
    EXPECT_EQ(until("Device approved. Sync is ready."), "Device approved. Sync is ready.");
    ASSERT_TRUE(commands.sender.try_send(sync_command::Sync{desktop({"UC000", "UC001", "UCgone"})}));
    EXPECT_EQ(until(done), done);
    // The application imports the pull, and its user unsubscribes UC000 here.
    ASSERT_TRUE(commands.sender.try_send(sync_command::Sync{desktop({"UC001", "UC002"})}));
    EXPECT_EQ(until(done), done);
    worker.stop();

    ASSERT_EQ(pulled.size(), 1u) << "the second pass brings nothing back";
    EXPECT_EQ(pulled[0].subscriptions, std::vector<std::string>{"https://www.youtube.com/channel/UC002"});
    EXPECT_EQ(pulled[0].removed_subscriptions,
              (std::map<std::string, std::int64_t>{{"https://www.youtube.com/channel/UCgone", 1700000000}}));

    auto reports = peer.reports();
    EXPECT_EQ(find_event(reports, "error"), nullptr) << peer.diagnostics();
    std::vector<const json::Tree*> pushes;
    for (const json::Tree& report : reports)
        if (text_of(member(report, "event")) == "pushed") pushes.push_back(&report);
    ASSERT_EQ(pushes.size(), 2u) << peer.diagnostics();
    EXPECT_EQ(json::write_compact(*member(*pushes[0], "links")),
              R"(["https://www.youtube.com/channel/UC000","https://www.youtube.com/channel/UC001"])");
    EXPECT_EQ(json::write_compact(*member(*pushes[0], "added")), "[]") << "matched by the phone's own URLs";
    EXPECT_EQ(json::write_compact(*member(*pushes[1], "removed")), R"(["https://www.youtube.com/channel/UC000"])");

    auto phone = json::decode_document<json::Tree>(test_support::read_file(phone_state));
    ASSERT_TRUE(phone);
    std::vector<std::string> kept;
    for (const json::Tree& each : std::get<json::Tree::Array>(member(*phone, "subscriptions")->value))
        kept.push_back(text_of(member(*member(each, "channel"), "url")));
    EXPECT_EQ(kept, (std::vector<std::string>{"https://www.youtube.com/channel/UC001",
                                              "https://www.youtube.com/channel/UC002"}));
}

// A peers file with one damaged record among two phones: both phones stay paired, are restored
// and sync, and the damaged record is said and kept.
TEST(GrayjayPeer, OneBadPeersRecordLeavesTheOtherPhonesPaired)
{
    AMBRO_REQUIRE_PYTHON_PEER();
    test_support::TempDir dir;
    auto keys = noise::generate_keypair();
    std::filesystem::create_directories(dir / "state");
    PythonPeer peer({"--steps", "pull,push", "--phones", "2", "--history", "5", "--know-desktop",
                     encode_base64(keys.public_key), "--peers-file", PeerWorker::peers_path(dir.path()).string(),
                     "--damaged-record"});
    ASSERT_TRUE(peer.ready()) << peer.diagnostics();
    ASSERT_EQ(peer.phones().size(), 2u);
    PeerWorker worker(dir.path(), keys);
    SyncStatus started = worker.until("<needs attention>");
    EXPECT_EQ(started.text, "One paired device could not be read and is left out; its record is kept in the file, and "
                            "the other devices sync as before.");
    ASSERT_EQ(started.devices.size(), 2u);
    EXPECT_EQ(started.devices[0].id, peer.phones()[0].public_key);
    EXPECT_EQ(started.devices[1].id, peer.phones()[1].public_key);

    ASSERT_TRUE(worker.commands.sender.try_send(
        sync_command::Sync{SyncSnapshot{{"https://youtube.com/channel/UCmine"}, {}, {}, {}}}));
    const std::string done = "Pulled from every approved device; subscriptions sent.";
    SyncStatus synced = worker.until(done);
    EXPECT_EQ(synced.text, done);
    ASSERT_EQ(synced.devices.size(), 2u);
    EXPECT_TRUE(synced.devices[0].last_sync_at && synced.devices[1].last_sync_at);
    worker.stop();
    ASSERT_EQ(worker.pulled.size(), 1u);
    EXPECT_EQ(worker.pulled[0].history.size(), 5u);

    auto reports = peer.reports();
    EXPECT_EQ(find_event(reports, "error"), nullptr) << peer.diagnostics();
    std::set<std::int64_t> pushed_to;
    for (const json::Tree& report : reports)
        if (text_of(member(report, "event")) == "pushed") pushed_to.insert(number_of(member(report, "phone")));
    EXPECT_EQ(pushed_to, (std::set<std::int64_t>{0, 1})) << peer.diagnostics();
    auto stored = load_peer_store(PeerWorker::peers_path(dir.path())).value();
    EXPECT_EQ(stored.peers.size(), 2u);
    ASSERT_EQ(stored.rest.unreadable.size(), 1u);
    auto kept = json::decode_document<json::Tree>(stored.rest.unreadable[0]);
    ASSERT_TRUE(kept);
    EXPECT_EQ(json::write_compact(*kept), R"({"id":"damaged","name":7,"approved_at":"yesterday"})");
}

// A phone's state file: the channels it holds since when, and what it removed when.
void write_phone_state(const std::filesystem::path& path, const std::vector<std::pair<std::string, std::int64_t>>& held,
                       const std::map<std::string, std::int64_t>& removed)
{
    json::Tree::Array subscriptions;
    for (const auto& [link, since] : held) {
        json::Tree::Object id{{"platform", json::Tree{std::string("YouTube")}},
                              {"value", json::Tree{link}},
                              {"pluginId", json::Tree{nullptr}},
                              {"claimType", json::Tree{std::int64_t(0)}},
                              {"claimFieldType", json::Tree{std::int64_t(-1)}}};
        json::Tree::Object channel{{"id", json::Tree{std::move(id)}},
                                   {"name", json::Tree{link}},
                                   {"thumbnail", json::Tree{nullptr}},
                                   {"banner", json::Tree{nullptr}},
                                   {"subscribers", json::Tree{std::int64_t(0)}},
                                   {"description", json::Tree{nullptr}},
                                   {"url", json::Tree{link}},
                                   {"links", json::Tree{json::Tree::Object{}}},
                                   {"urlAlternatives", json::Tree{json::Tree::Array{}}}};
        subscriptions.push_back(json::Tree{
            json::Tree::Object{{"channel", json::Tree{std::move(channel)}}, {"creationTime", json::Tree{since}}}});
    }
    json::Tree::Object removals;
    for (const auto& [link, when] : removed) removals.push_back({link, json::Tree{when}});
    test_support::write_file(
        path, json::write_compact(json::Tree{json::Tree::Object{{"subscriptions", json::Tree{std::move(subscriptions)}},
                                                                {"removals", json::Tree{std::move(removals)}}}}));
}

std::vector<std::string> phone_holds(const std::filesystem::path& path)
{
    std::vector<std::string> held;
    auto phone = json::decode_document<json::Tree>(test_support::read_file(path));
    if (!phone) return held;
    for (const json::Tree& each : std::get<json::Tree::Array>(member(*phone, "subscriptions")->value))
        held.push_back(text_of(member(*member(each, "channel"), "url")));
    return held;
}

// Two phones: one removed a channel a minute ago, long after the desktop took it; the other never
// had it. The desktop pushes it to the second with its own subscription time, older than that
// removal, so the removal still wins at the next pass and the channel does not come back.
TEST(GrayjayPeer, APushDoesNotOutdateARemovalMadeOnAnotherPhone)
{
    AMBRO_REQUIRE_PYTHON_PEER();
    test_support::TempDir dir;
    auto keys = noise::generate_keypair();
    const std::string dropped = "https://www.youtube.com/channel/UCdropped";
    const std::string kept = "https://www.youtube.com/channel/UCkept";
    std::int64_t a_minute_ago = unix_now_secs() - 60;
    std::filesystem::path phones = dir / "phone.json";
    write_phone_state(phones, {{kept, 1600000000}}, {{dropped, a_minute_ago}});
    write_phone_state(dir / "phone.json.1", {{kept, 1600000000}}, {});
    // The desktop has held both channels since long before.
    ASSERT_TRUE(save_desktop_subscriptions(PeerWorker::peers_path(dir.path()).parent_path() /
                                               "grayjay-desktop-subscriptions.json",
                                           {{{"channel/UCdropped", 1650000000}, {"channel/UCkept", 1650000000}}, {}}));
    PythonPeer peer({"--steps", "pull,push,pull,push", "--phones", "2", "--history", "0", "--state", phones.string(),
                     "--know-desktop", encode_base64(keys.public_key), "--peers-file",
                     PeerWorker::peers_path(dir.path()).string()});
    ASSERT_TRUE(peer.ready()) << peer.diagnostics();
    PeerWorker worker(dir.path(), keys);
    ASSERT_EQ(worker.until("Approved devices are ready to sync.").text, "Approved devices are ready to sync.");
    auto desktop = [](std::vector<std::string> ids) {
        SyncSnapshot snapshot;
        for (const std::string& id : ids) snapshot.subscriptions.push_back("https://youtube.com/channel/" + id);
        snapshot.scope = SnapshotScope::Whole;
        return snapshot;
    };
    const std::string done = "Pulled from every approved device; subscriptions sent. No watch history came from "
                             "Phone 0, Phone 1.";
    ASSERT_TRUE(worker.commands.sender.try_send(sync_command::Sync{desktop({"UCdropped", "UCkept"})}));
    EXPECT_EQ(worker.until(done).text, done);
    // The application imports the first phone's removal; its next offer lacks the channel.
    ASSERT_TRUE(worker.commands.sender.try_send(sync_command::Sync{desktop({"UCkept"})}));
    EXPECT_EQ(worker.until(done).text, done);
    worker.stop();

    ASSERT_EQ(worker.pulled.size(), 1u) << "the second pass brings nothing back";
    EXPECT_TRUE(worker.pulled[0].subscriptions.empty());
    EXPECT_TRUE(worker.pulled[0].removed_subscriptions.contains(dropped)) << "the first pass unsubscribes the desktop";
    auto reports = peer.reports();
    EXPECT_EQ(find_event(reports, "error"), nullptr) << peer.diagnostics();
    for (const json::Tree& report : reports) {
        if (text_of(member(report, "event")) != "pushed") continue;
        const json::Tree* first = member(report, "first");
        ASSERT_TRUE(first);
        EXPECT_EQ(number_of(member(*first, "creationTime")), 1650000000)
            << "the desktop's own time goes with each channel";
    }
    EXPECT_EQ(phone_holds(phones), std::vector<std::string>{kept});
    EXPECT_EQ(phone_holds(dir / "phone.json.1"), std::vector<std::string>{kept});
}

std::filesystem::path desktop_record_path(const std::filesystem::path& dir)
{
    return PeerWorker::peers_path(dir).parent_path() / "grayjay-desktop-subscriptions.json";
}

SyncSnapshot whole_library(const std::vector<std::string>& ids)
{
    SyncSnapshot snapshot;
    for (const std::string& id : ids) snapshot.subscriptions.push_back("https://youtube.com/channel/" + id);
    snapshot.scope = SnapshotScope::Whole;
    return snapshot;
}

// The first sync with a phone whose user removed a channel there before pairing, while this desktop
// held it from before its record began: the phone keeps its removal and the desktop its channel,
// whether the desktop offered its library before the pairing or after it.
TEST(GrayjayPeer, AFirstSyncUndoesNeitherSide)
{
    AMBRO_REQUIRE_PYTHON_PEER();
    const std::string removed_there = "https://www.youtube.com/channel/UCdesk";
    const std::string phones_own = "https://www.youtube.com/channel/UCphone";
    for (bool offered_first : {true, false}) {
        SCOPED_TRACE(offered_first ? "offered before pairing" : "offered after pairing");
        test_support::TempDir dir;
        std::filesystem::path phone = dir / "phone.json";
        // Removed on the phone 400 days ago; the desktop has no record of its own yet.
        write_phone_state(phone, {{phones_own, 1600000000}}, {{removed_there, unix_now_secs() - 400 * 86400}});
        PythonPeer peer({"--steps", "pair,pull,push,pull,push", "--history", "0", "--state", phone.string()});
        ASSERT_TRUE(peer.ready()) << peer.diagnostics();
        PeerWorker worker(dir.path());
        ASSERT_EQ(worker.until("Paste a Grayjay pairing invite to add your first device.").text,
                  "Paste a Grayjay pairing invite to add your first device.");
        if (offered_first) ASSERT_TRUE(worker.commands.sender.try_send(sync_command::Sync{whole_library({"UCdesk"})}));
        worker.pair_and_approve(peer);
        const std::string done =
            "Pulled from every approved device; subscriptions sent. No watch history came from Python peer.";
        ASSERT_TRUE(worker.commands.sender.try_send(sync_command::Sync{whole_library({"UCdesk"})}));
        EXPECT_EQ(worker.until(done).text, done);
        // The application imported the phone's channel; a second pass changes nothing.
        ASSERT_TRUE(worker.commands.sender.try_send(sync_command::Sync{whole_library({"UCdesk", "UCphone"})}));
        EXPECT_EQ(worker.until(done).text, done);
        worker.stop();

        for (const SyncSnapshot& pulled : worker.pulled)
            EXPECT_FALSE(pulled.removed_subscriptions.contains(removed_there)) << "the desktop keeps its channel";
        auto reports = peer.reports();
        EXPECT_EQ(find_event(reports, "error"), nullptr) << peer.diagnostics();
        EXPECT_EQ(phone_holds(phone), std::vector<std::string>{phones_own}) << "the phone keeps its removal";
    }
}

// A phone whose clock runs an hour ahead removed a channel; the desktop took the removal, then its
// user subscribed again. The phone's stamp, still in the future, undoes that choice no more: the
// desktop keeps the channel and the phone takes it back.
TEST(GrayjayPeer, AFutureStampedRemovalDoesNotUndoALaterDesktopResubscription)
{
    AMBRO_REQUIRE_PYTHON_PEER();
    test_support::TempDir dir;
    auto keys = noise::generate_keypair();
    const std::string link = "https://www.youtube.com/channel/UCx";
    std::filesystem::path phone = dir / "phone.json";
    write_phone_state(phone, {}, {{link, unix_now_secs() + 3600}});
    ASSERT_TRUE(save_desktop_subscriptions(desktop_record_path(dir.path()), {{{"channel/UCx", 1650000000}}, {}}));
    PythonPeer peer({"--steps", "pull,push,pull,push,pull,push", "--history", "0", "--state", phone.string(),
                     "--know-desktop", encode_base64(keys.public_key), "--peers-file",
                     PeerWorker::peers_path(dir.path()).string()});
    ASSERT_TRUE(peer.ready()) << peer.diagnostics();
    PeerWorker worker(dir.path(), keys);
    ASSERT_EQ(worker.until("Approved devices are ready to sync.").text, "Approved devices are ready to sync.");
    const std::string done = "Pulled from every approved device; subscriptions sent. No watch history came from "
                             "Phone 0.";
    ASSERT_TRUE(worker.commands.sender.try_send(sync_command::Sync{whole_library({"UCx", "UCother"})}));
    EXPECT_EQ(worker.until(done).text, done);
    ASSERT_EQ(worker.pulled.size(), 1u);
    EXPECT_TRUE(worker.pulled[0].removed_subscriptions.contains(link)) << "the phone's removal came after";
    // The application unsubscribes; then its user subscribes again, after that removal.
    ASSERT_TRUE(worker.commands.sender.try_send(sync_command::Sync{whole_library({"UCother"})}));
    EXPECT_EQ(worker.until(done).text, done);
    ASSERT_TRUE(worker.commands.sender.try_send(sync_command::Sync{whole_library({"UCx", "UCother"})}));
    EXPECT_EQ(worker.until(done).text, done);
    worker.stop();

    ASSERT_EQ(worker.pulled.size(), 1u) << "no later pass unsubscribes the desktop again";
    auto reports = peer.reports();
    EXPECT_EQ(find_event(reports, "error"), nullptr) << peer.diagnostics();
    auto held = phone_holds(phone);
    EXPECT_NE(std::ranges::find(held, link), held.end()) << "the phone takes the later decision";
}

// A history past the payload bound (20,000 entries of the phone's own size, about 15 MB) costs the
// pull nothing else: the subscriptions arrive and are pushed to, and the status says so.
TEST(GrayjayPeer, ATooLargeHistoryKeepsTheSubscriptions)
{
    AMBRO_REQUIRE_PYTHON_PEER();
    test_support::TempDir dir;
    PythonPeer peer(
        {"--steps", "pair,pull,push", "--history", "20000", "--history-item-bytes", "740", "--ping-interval", "0.5"});
    ASSERT_TRUE(peer.ready()) << peer.diagnostics();
    PeerWorker worker(dir.path());
    worker.pair_and_approve(peer);
    ASSERT_TRUE(worker.commands.sender.try_send(sync_command::Sync{whole_library({"UCmine"})}));
    SyncStatus done = worker.pass_end();
    worker.stop();
    EXPECT_EQ(done.kind, SyncStatusKind::Ready) << done.text;
    EXPECT_TRUE(done.text.starts_with("Pulled from every approved device; subscriptions sent. The watch history from "
                                      "Python peer was too large (1"))
        << done.text;
    EXPECT_TRUE(done.text.ends_with(" MB) and was not taken.")) << done.text;
    ASSERT_EQ(worker.pulled.size(), 1u);
    EXPECT_EQ(worker.pulled[0].subscriptions.size(), 3u);
    EXPECT_TRUE(worker.pulled[0].history.empty());
    auto reports = peer.reports();
    EXPECT_EQ(find_event(reports, "error"), nullptr) << peer.diagnostics();
    EXPECT_TRUE(find_event(reports, "pushed")) << peer.diagnostics();
}

// Revoke is not forever: a pairing the user starts with a fresh invite admits the phone again,
// once approved, and it syncs.
TEST(GrayjayPeer, ARevokedPhonePairsAgain)
{
    AMBRO_REQUIRE_PYTHON_PEER();
    test_support::TempDir dir;
    PythonPeer peer({"--steps", "pair,pair,pull,push", "--history", "0"});
    ASSERT_TRUE(peer.ready()) << peer.diagnostics();
    PeerWorker worker(dir.path());
    worker.pair_and_approve(peer);
    ASSERT_TRUE(worker.commands.sender.try_send(sync_command::Revoke{peer.public_key()}));
    ASSERT_EQ(worker.until("Device revoked. Its key can no longer sync.").text,
              "Device revoked. Its key can no longer sync.");
    worker.pair_and_approve(peer);
    ASSERT_TRUE(worker.commands.sender.try_send(sync_command::Sync{whole_library({"UCmine"})}));
    const std::string done =
        "Pulled from every approved device; subscriptions sent. No watch history came from Python peer.";
    SyncStatus synced = worker.until(done);
    worker.stop();
    EXPECT_EQ(synced.text, done);
    ASSERT_EQ(synced.devices.size(), 1u);
    EXPECT_FALSE(synced.devices[0].revoked_at);
    EXPECT_TRUE(synced.devices[0].last_sync_at);
    EXPECT_EQ(find_event(peer.reports(), "error"), nullptr) << peer.diagnostics();
}

// The desktop's last unsubscribe cannot go while it holds no channel (the phone takes no empty
// list): the status says it waits rather than that it was sent, and it goes with the next push.
TEST(GrayjayPeer, TheLastUnsubscribeIsSaidNotCalledSent)
{
    AMBRO_REQUIRE_PYTHON_PEER();
    test_support::TempDir dir;
    auto keys = noise::generate_keypair();
    const std::string only = "https://www.youtube.com/channel/UConly";
    std::filesystem::path phone = dir / "phone.json";
    write_phone_state(phone, {{only, 1600000000}}, {});
    ASSERT_TRUE(save_desktop_subscriptions(desktop_record_path(dir.path()), {{{"channel/UConly", 1650000000}}, {}}));
    // Nothing can be pushed at the first pass: the phone sees a pull, then a pull and a push.
    PythonPeer peer({"--steps", "pull,pull,push", "--history", "0", "--state", phone.string(), "--know-desktop",
                     encode_base64(keys.public_key), "--peers-file", PeerWorker::peers_path(dir.path()).string()});
    ASSERT_TRUE(peer.ready()) << peer.diagnostics();
    PeerWorker worker(dir.path(), keys);
    ASSERT_EQ(worker.until("Approved devices are ready to sync.").text, "Approved devices are ready to sync.");
    ASSERT_TRUE(worker.commands.sender.try_send(sync_command::Sync{whole_library({})}));
    const std::string waiting = "Pulled from every approved device. No watch history came from Phone 0. Your "
                                "unsubscribe from 1 channel reaches your phones once this computer subscribes to a "
                                "channel again.";
    EXPECT_EQ(worker.until(waiting).text, waiting);
    EXPECT_EQ(phone_holds(phone), std::vector<std::string>{only});
    ASSERT_TRUE(worker.commands.sender.try_send(sync_command::Sync{whole_library({"UCnew"})}));
    const std::string sent =
        "Pulled from every approved device; subscriptions sent. No watch history came from Phone 0.";
    EXPECT_EQ(worker.until(sent).text, sent);
    worker.stop();
    EXPECT_EQ(phone_holds(phone), std::vector<std::string>{"https://www.youtube.com/channel/UCnew"})
        << "the unsubscribe went with the next push";
}

// Two phones of the same model give the same name: the second is told apart by its key.
TEST(GrayjayPeer, TwoPhonesOfOneModelAreToldApart)
{
    AMBRO_REQUIRE_PYTHON_PEER();
    test_support::TempDir dir;
    PythonPeer peer({"--steps", "pair", "--phones", "2", "--name", "Pixel 7"});
    ASSERT_TRUE(peer.ready()) << peer.diagnostics();
    auto phones = peer.phones();
    ASSERT_EQ(phones.size(), 2u);
    PeerWorker worker(dir.path());
    SyncStatus paired;
    for (const auto& phone : phones) {
        ASSERT_TRUE(worker.commands.sender.try_send(sync_command::Pair{phone.invite}));
        paired = worker.until("Device authenticated. Review its fingerprint and approve access.");
        ASSERT_EQ(paired.text, "Device authenticated. Review its fingerprint and approve access.");
    }
    worker.stop();
    ASSERT_EQ(paired.devices.size(), 2u);
    EXPECT_EQ(paired.devices[0].name, "Pixel 7");
    EXPECT_EQ(paired.devices[1].name, "Pixel 7 (" + phones[1].public_key.substr(0, 4) + ")");
}

} // namespace
} // namespace ambro::sync
