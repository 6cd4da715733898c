#include "frame.hpp"
#include "payload_records.hpp"
#include "session.hpp"

#include "noise/noise.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <thread>

// The desktop's side of a session against a peer whose bytes come from the input. The first
// byte chooses the peer: bit 0 clear, the rest of the input is the peer's whole stream (version,
// handshake reply, anything after), raw; bit 0 set, a peer with a real key answers the handshake
// with the input's 4-byte version, then sends the rest as frame plaintexts (each a 16-bit length
// and its bytes), sealed with the session's keys. Bit 1 adds a pairing code. Whatever arrives,
// the handshake, the authorization wait and a pull's reading end in a result or an error, within
// their time-outs and bounds.

namespace {

using namespace ambro::sync;

noise::KeyPair fixed_keys(std::uint8_t seed)
{
    std::array<std::uint8_t, 32> secret{};
    secret.fill(seed);
    return noise::keypair_from_private(secret).value();
}

const noise::KeyPair& desktop_keys()
{
    static const noise::KeyPair keys = fixed_keys(0x11);
    return keys;
}

const noise::KeyPair& phone_keys()
{
    static const noise::KeyPair keys = fixed_keys(0x22);
    return keys;
}

bool write_all(int fd, const std::uint8_t* bytes, std::size_t size)
{
    while (size > 0) {
        ssize_t sent = ::send(fd, bytes, size, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        bytes += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool read_all(int fd, base::Bytes& out, std::size_t size)
{
    out.assign(size, 0);
    std::size_t done = 0;
    while (done < size) {
        ssize_t got = ::recv(fd, out.data() + done, size - done, 0);
        if (got <= 0) return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// Reads until the desktop closes, so that what it writes never fills the socket.
void drain(int fd)
{
    std::uint8_t sink[4096];
    while (::recv(fd, sink, sizeof sink, 0) > 0) {
    }
}

// The phone with a real key: the handshake answered, then the input's frames sealed and sent.
void answer(int fd, const std::uint8_t* data, std::size_t size)
{
    base::Bytes buffer;
    if (size < 4 || !read_all(fd, buffer, 4) || !write_all(fd, data, 4)) return;
    data += 4;
    size -= 4;
    if (!read_all(fd, buffer, 4)) return;
    std::uint32_t total = read_u32(buffer.data());
    if (total < 8 || total > 4096 || !read_all(fd, buffer, total)) return;
    std::uint32_t n_length = read_u32(buffer.data() + 4);
    if (8 + std::size_t(n_length) > buffer.size()) return;
    noise::HandshakeConfig config;
    config.pattern = noise::Pattern::IK;
    config.role = noise::Role::Responder;
    config.local_static = phone_keys();
    auto ik = noise::HandshakeState::create(config);
    if (!ik || !ik->read_message(base::ByteView(buffer).subspan(8 + n_length))) return;
    auto reply = ik->write_message({});
    auto cipher = ik->split();
    if (!reply || !cipher) return;
    base::Bytes packet;
    put_u32(packet, static_cast<std::uint32_t>(reply->size()));
    packet.insert(packet.end(), reply->begin(), reply->end());
    if (!write_all(fd, packet.data(), packet.size())) return;
    while (size >= 2) {
        std::size_t length = std::min<std::size_t>(data[0] | data[1] << 8, size - 2);
        auto sealed = cipher->send.encrypt_with_ad({}, base::ByteView(data + 2, length));
        data += 2 + length;
        size -= 2 + length;
        if (!sealed) return;
        packet.clear();
        put_u32(packet, static_cast<std::uint32_t>(sealed->size()));
        packet.insert(packet.end(), sealed->begin(), sealed->end());
        if (!write_all(fd, packet.data(), packet.size())) return;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return 0;
    base::UniqueFd desktop(fds[0]);
    const bool real_peer = data[0] & 1;
    std::thread phone([fd = fds[1], real_peer, rest = data + 1, left = size - 1] {
        if (real_peer)
            answer(fd, rest, left);
        else
            write_all(fd, rest, left);
        ::shutdown(fd, SHUT_WR);
        drain(fd);
        ::close(fd);
    });

    TransportSettings settings;
    settings.io_timeout = std::chrono::milliseconds(500);
    settings.response_timeout = std::chrono::milliseconds(1000);
    const std::string code = "314159";
    auto session = noise_handshake(std::move(desktop), desktop_keys(), encode_base64(phone_keys().public_key),
                                   data[0] & 2 ? &code : nullptr, "Fuzzed desk", settings);
    if (session) {
        // The authorization wait, then a pull's reading, as the transport does them.
        auto wanted = [](std::uint8_t kind) { return kind == 202 || kind == 203; };
        auto deadline = Clock::now() + settings.response_timeout;
        (void)session->send_authorized_notice();
        for (;;) {
            auto event = session->receive_frames(deadline, wanted);
            if (!event) break;
            if (event->kind != InboundEvent::Kind::Data) continue;
            if (event->sub_opcode == 202)
                (void)read_subscriptions_package(event->payload);
            else
                (void)read_history(event->payload);
        }
    }
    session = std::unexpected(transport_error("done")); // closes the desktop's end
    phone.join();
    return 0;
}
