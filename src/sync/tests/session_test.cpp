// Crafted bytes from a peer after (or during) the handshake: every case ends in an error within
// the deadline, without reserving what the peer merely declares.

#include "frame.hpp"
#include "session.hpp"
#include "stream_segment.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <thread>

namespace ambro::sync {
namespace {

using namespace std::chrono_literals;

// Runs a loopback peer that sends crafted bytes to connect_and_authorize and receive_frames, then
// checks the exact error text or event that comes back. CraftedPeer serves one connection on its
// own thread: it reads the desktop's opening, then either hands the raw socket to before_reply or
// finishes the Noise handshake and hands a PeerLink to the behaviour. The socket closes as soon as
// that callback returns, so a case that needs the link open has to keep its callback running.
// Assertions stay on the test's thread, and the peer speaks only through the socket.
bool write_raw(int fd, base::ByteView bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // send may take only part of the buffer, so the loop resumes at done. MSG_NOSIGNAL turns a
        // write to a closed connection into a false return instead of a SIGPIPE that would kill
        // the test process; ping_until_closed stops on that false.
        ssize_t sent = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        done += static_cast<std::size_t>(sent);
    }
    return true;
}

// Reads exactly count bytes, or returns false on a close or an error. After a failure out still
// has count bytes, zero where nothing arrived.
bool read_raw(int fd, base::Bytes& out, std::size_t count)
{
    out.assign(count, 0);
    std::size_t done = 0;
    while (done < count) {
        ssize_t got = ::recv(fd, out.data() + done, count - done, 0);
        if (got <= 0) return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

std::uint32_t u32(const base::Bytes& bytes)
{
    // Little-endian, and needs at least four bytes: 70 11 01 00 in hex gives 70000. The top byte
    // is widened to unsigned before the shift, so a value of 0x80 or more does not land in an
    // int's sign bit.
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | std::uint32_t(bytes[3]) << 24;
}

// The peer's side after the handshake: its cipher states and the socket.
struct PeerLink {
    int fd;
    noise::TransportState cipher;

    bool send_plain(base::ByteView plaintext, bool spoil = false)
    {
        // Each encryption advances the send nonce, so packets must reach the wire in the order
        // they were sealed. The length prefix written below counts the ciphertext with its tag,
        // not the plaintext.
        base::Bytes sealed = cipher.send.encrypt_with_ad({}, plaintext).value();
        // The last byte belongs to the authentication tag, so one flipped bit makes decryption
        // fail while the length prefix stays right.
        if (spoil) sealed.back() ^= 0x40;
        base::Bytes packet;
        put_u32(packet, static_cast<std::uint32_t>(sealed.size()));
        packet.insert(packet.end(), sealed.begin(), sealed.end());
        return write_raw(fd, packet);
    }
    bool send_frame(SyncOpcode opcode, std::uint8_t sub, std::uint8_t encoding, base::ByteView payload)
    {
        return send_plain(build_frame(std::uint8_t(opcode), sub, encoding, payload));
    }
};

// A one-connection responder on 127.0.0.1 that authorizes and then runs `behaviour`. With
// `before_reply` set, that runs instead of the handshake reply.
class CraftedPeer {
public:
    // behaviour may be empty only when before_reply is set, since serve then never calls it.
    CraftedPeer(std::function<void(PeerLink&)> behaviour, std::function<void(int)> before_reply = {})
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 1);
        // The address was bound with port 0, so the kernel chose a free port and getsockname is
        // the way to learn it.
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // Started last, once the listener and port are set; keys_ is ready even before the
        // constructor's body. The callbacks are captured by copy because serve outlives the
        // constructor's arguments. The socket already listens, so a test may connect before accept
        // is reached.
        thread_ = std::thread([this, behaviour, before_reply] { serve(behaviour, before_reply); });
    }
    ~CraftedPeer()
    {
        // serve waits in accept until someone connects, so each test has to connect to the peer it
        // creates. Sessions are declared after the peer and so destroyed first, before this join
        // waits for the callback to end.
        thread_.join();
        ::close(listener_);
    }

    SyncDeviceInfo info() const { return {encode_base64(keys_.public_key), {"127.0.0.1"}, port_, std::nullopt}; }

private:
    void serve(const std::function<void(PeerLink&)>& behaviour, const std::function<void(int)>& before_reply)
    {
        int fd = ::accept(listener_, nullptr, nullptr);
        if (fd < 0) return;
        base::Bytes buffer;
        base::Bytes version;
        put_u32(version, 5);
        // The order is the protocol's: the desktop's four bytes, this side's version, a length,
        // then that many bytes. buffer can be both source and target in the last read because u32
        // is evaluated before read_raw overwrites it.
        if (read_raw(fd, buffer, 4) && write_raw(fd, version) && read_raw(fd, buffer, 4) &&
            read_raw(fd, buffer, u32(buffer))) {
            if (before_reply) {
                before_reply(fd);
            } else {
                noise::HandshakeConfig config;
                config.pattern = noise::Pattern::IK;
                config.role = noise::Role::Responder;
                config.local_static = keys_;
                auto ik = noise::HandshakeState::create(config).value();
                // The Noise message follows eight fixed bytes and a block whose little-endian
                // length is in bytes 4 and 5: with a length of 48 it starts at offset 56.
                std::uint32_t n_length = buffer[4] | buffer[5] << 8;
                base::ByteView first(buffer.data() + 8 + n_length, buffer.size() - 8 - n_length);
                // IK takes two messages: the responder must read the first before it can write the
                // second, and only then can split yield the transport ciphers.
                if (ik.read_message(first)) {
                    base::Bytes reply = ik.write_message({}).value();
                    base::Bytes packet;
                    put_u32(packet, static_cast<std::uint32_t>(reply.size()));
                    packet.insert(packet.end(), reply.begin(), reply.end());
                    write_raw(fd, packet);
                    PeerLink link{fd, ik.split().value()};
                    base::Bytes length;
                    // The notice is decrypted though its content is dropped, because that advances
                    // the receive nonce; otherwise the Pong read by a later behaviour would not
                    // decrypt.
                    if (read_raw(fd, length, 4) && read_raw(fd, buffer, u32(length))) {
                        (void)link.cipher.receive.decrypt_with_ad({}, buffer); // the desktop's notice
                        // The payload holds two length-prefixed strings: 1 and "x", then 4 and
                        // "peer".
                        link.send_frame(SyncOpcode::Notify, 0, 0, base::Bytes{1, 'x', 4, 'p', 'e', 'e', 'r'});
                        behaviour(link);
                    }
                }
            }
        }
        ::close(fd);
    }

    noise::KeyPair keys_ = noise::generate_keypair();
    int listener_ = -1;
    std::int32_t port_ = 0;
    std::thread thread_;
};

TransportSettings short_settings()
{
    TransportSettings settings;
    settings.connect_timeout = 2s;
    // Kept well above the 2 s limits, so that the dribbling test meets the limit on the whole
    // handshake and not the one on a single read.
    settings.io_timeout = 10s;
    settings.response_timeout = 2s;
    return settings;
}

// Keeps the connection busy with pings until the desktop goes.
void ping_until_closed(PeerLink& link)
{
    while (link.send_frame(SyncOpcode::Ping, 0, 0, {})) std::this_thread::sleep_for(20ms);
}

// The next event that is not a stream segment under way.
SyncResult<InboundEvent> next_whole(SyncSession& session, Clock::time_point deadline,
                                    const StreamAssembler::Wanted& wanted)
{
    for (;;) {
        // The deadline is a fixed point in time, so segments passed over here do not extend it.
        auto event = session.receive_frames(deadline, wanted);
        if (!event || event->kind != InboundEvent::Kind::Segment) return event;
    }
}

struct CraftedCase {
    const char* name;
    std::function<void(PeerLink&)> behaviour;
    std::string error;
    // Cases other than the deadline's own end long before it.
    std::chrono::milliseconds deadline = 20s;
};

TEST(SyncSession, CraftedBytesEndTheSessionWithAnError)
{
    const CraftedCase cases[] = {
        {"oversized length",
         [](PeerLink& link) {
             base::Bytes length;
             // Only the four length bytes are sent, so the error has to come from the declared
             // size, before a body is awaited.
             put_u32(length, 70'000);
             write_raw(link.fd, length);
         },
         "transport error: frame too large: 70000"},
        {"truncated frame",
         [](PeerLink& link) {
             base::Bytes partial;
             put_u32(partial, 100);
             // Four prefix bytes and ten of the declared 100; the callback then returns, and the
             // close cuts the frame 90 bytes short.
             partial.resize(14, 0);
             write_raw(link.fd, partial);
         },
         "transport error: io: connection closed by peer"},
        {"bad tag", [](PeerLink& link) { link.send_plain(build_frame(0, 0, 0, {}), true); },
         "transport error: noise: decryption failed"},
        {"short plaintext",
         [](PeerLink& link) {
             // Sealed correctly, so decryption succeeds and it is the frame parser that rejects
             // four bytes against a seven-byte header.
             link.send_plain(base::Bytes{3, 0, 0, 0});
         },
         "transport error: frame decode: packet shorter than header (7 bytes)"},
        {"stream that never ends",
         [](PeerLink& link) {
             // One content byte of a declared 5,000,000 arrives. The pings that follow keep the
             // connection alive, so that neither a close nor silence ends the wait before the 300
             // ms deadline.
             link.send_frame(SyncOpcode::Stream, 0, 0, segment(1, 5'000'000, {4, 203, 0, 'a'}));
             ping_until_closed(link);
         },
         "transport error: deadline passed", 300ms},
        {"gzip bomb",
         [](PeerLink& link) {
             // Nine MiB of zeros compress to roughly a thousandth of that, so the frame itself is
             // small and only the inflated size breaks the bound.
             base::Bytes zeros(9 * 1024 * 1024, 0);
             link.send_frame(SyncOpcode::Data, 203, 1, gzip_compress(zeros).value());
         },
         "transport error: decompressed sync payload exceeds resource bound"},
        {"oversized declaration",
         [](PeerLink& link) {
             link.send_frame(SyncOpcode::Stream, 0, 0, segment(1, 4'000'000'000u, {4, 203, 0}));
         },
         "transport error: stream declaration exceeds resource bounds"},
    };
    auto wanted = [](std::uint8_t kind) { return kind == 202 || kind == 203; };
    for (const CraftedCase& each : cases) {
        SCOPED_TRACE(each.name);
        CraftedPeer peer(each.behaviour);
        auto session = connect_and_authorize(short_settings(), noise::generate_keypair(), "Desk", peer.info(), nullptr);
        ASSERT_TRUE(session) << session.error().text();
        // The deadline is counted from after the handshake, so connecting does not use up the
        // short 300 ms case.
        auto event = next_whole(*session, Clock::now() + each.deadline, wanted);
        ASSERT_FALSE(event);
        EXPECT_EQ(event.error().text(), each.error);
    }
}

TEST(SyncSession, HandshakeRepliesAreBounded)
{
    CraftedPeer peer({}, [](int fd) {
        base::Bytes length;
        // One more than a 16-bit length can hold (65,535), with no body behind it.
        put_u32(length, 65'536);
        write_raw(fd, length);
    });
    auto session = connect_and_authorize(short_settings(), noise::generate_keypair(), "Desk", peer.info(), nullptr);
    ASSERT_FALSE(session);
    EXPECT_EQ(session.error().text(), "transport error: handshake response too large: 65536");
}

TEST(SyncSession, APeerDribblingItsHandshakeReplyRunsIntoTheDeadline)
{
    // One byte every 100 ms stays far inside the 10 s I/O time-out each time; the 100 bytes it
    // declares would take 10 s against a 2 s limit for the whole handshake.
    CraftedPeer peer({}, [](int fd) {
        base::Bytes length;
        put_u32(length, 100);
        if (!write_raw(fd, length)) return;
        for (int i = 0; i < 100; ++i) {
            std::this_thread::sleep_for(100ms);
            // Once the desktop has gone, writes begin to fail; returning then spares the peer's
            // destructor from waiting out the remaining sleeps.
            if (!write_raw(fd, base::Bytes{0x41})) return;
        }
    });
    auto session = connect_and_authorize(short_settings(), noise::generate_keypair(), "Desk", peer.info(), nullptr);
    ASSERT_FALSE(session);
    EXPECT_EQ(session.error().text(), "transport error: timed out waiting for the handshake");
}

TEST(SyncSession, UnusedPayloadsAreSkippedAndPingsAnswered)
{
    CraftedPeer peer([](PeerLink& link) {
        link.send_frame(SyncOpcode::Ping, 0, 0, {});
        // A group payload declared at the peer's limit is skipped without being kept.
        link.send_frame(SyncOpcode::Stream, 0, 0, segment(3, 10'000'000, {4, 230, 1, 'z'}));
        // These bytes are marked as compressed but are not gzip, so a Skipped event instead of an
        // error shows that they were left alone.
        link.send_frame(SyncOpcode::Data, 231, 1, base::Bytes{1, 2, 3}); // never inflated
        link.send_frame(SyncOpcode::Data, 203, 0, base::as_bytes("[]"));
        base::Bytes length;
        base::Bytes pong;
        if (read_raw(link.fd, length, 4) && read_raw(link.fd, pong, u32(length))) {
            auto frame = parse_frame(link.cipher.receive.decrypt_with_ad({}, pong).value()).value();
            // Sends the opcode of the desktop's answer back as a wanted payload, so the Pong is
            // checked on the test's thread as the fourth event. The Ping itself yields no event.
            link.send_frame(SyncOpcode::Data, 202, 0, base::Bytes{frame.opcode});
        }
    });
    auto session = connect_and_authorize(short_settings(), noise::generate_keypair(), "Desk", peer.info(), nullptr);
    ASSERT_TRUE(session) << session.error().text();
    auto wanted = [](std::uint8_t kind) { return kind == 202 || kind == 203; };
    // The unused payload is told of, unread, so that a pull can see the peer is still sending.
    auto started = session->receive_frames(Clock::now() + 2s, wanted);
    ASSERT_TRUE(started) << started.error().text();
    EXPECT_EQ(started->kind, InboundEvent::Kind::Segment) << "a stream's start is told of as the peer still sending";
    auto skipped = session->receive_frames(Clock::now() + 2s, wanted);
    ASSERT_TRUE(skipped) << skipped.error().text();
    EXPECT_EQ(skipped->kind, InboundEvent::Kind::Skipped);
    EXPECT_EQ(skipped->sub_opcode, 231);
    EXPECT_TRUE(skipped->payload.empty());
    EXPECT_TRUE(session->stream_open()) << "the group stream never ended";
    auto history = session->receive_frames(Clock::now() + 2s, wanted);
    ASSERT_TRUE(history) << history.error().text();
    EXPECT_EQ(history->sub_opcode, 203);
    auto pong_seen = session->receive_frames(Clock::now() + 2s, wanted);
    ASSERT_TRUE(pong_seen) << pong_seen.error().text();
    EXPECT_EQ(pong_seen->payload, base::Bytes{std::uint8_t(SyncOpcode::Pong)});
}

} // namespace
} // namespace ambro::sync
