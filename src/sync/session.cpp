/*
 * Opens a TCP connection to a device, sets up encryption on it and exchanges length-prefixed
 * sealed frames. connect_and_authorize drives the setup: connect_first yields a non-blocking
 * socket, noise_handshake turns it into a SyncSession, and notices are then exchanged. Outgoing
 * payloads pass from send_payload through encrypt_and_send to write_sealed; incoming ones go from
 * read_sealed_frame through next_plaintext to receive_frames. The two directions meet in arrived_,
 * where frames read during a send wait for the next receive. Frames must be sealed and opened in
 * stream order, because the Noise ciphers count messages.
 */
#include "session.hpp"

#include "base/base64.hpp"
#include "base/unicode.hpp"
#include "base/utf8.hpp"
#include "base/uuid.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <vector>

namespace ambro::sync {
namespace {

// Upper limit for each of the two messages the desktop writes in the handshake, the N message and
// the first IK message; a larger one ends the handshake before anything but the version has been
// sent.
constexpr std::size_t handshake_buffer = 512;

SyncError io_error(int code) { return transport_error(fmt::format("io: {}", std::strerror(code))); }
SyncError noise_error(const noise::Error& error) { return transport_error(fmt::format("noise: {}", error)); }

// Waits until the socket is ready or the earlier of the I/O time-out and the deadline passes.
SyncResult<void> wait_ready(int socket, short events, std::chrono::milliseconds io_timeout, Clock::time_point deadline)
{
    Clock::time_point now = Clock::now();
    if (now >= deadline) return std::unexpected(transport_error(deadline_passed));
    // Whichever limit comes first decides the error at the end. With a 15 s time-out, a deadline 3
    // s away gives "deadline passed", while one 60 s away gives ETIMEDOUT after 15 s.
    auto until = std::min(deadline, now + io_timeout);
    for (;;) {
        // Rounded up, so that 0.4 ms left becomes a poll of 1 ms; rounded down it would be 0 and
        // the wait would end early.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
        if (left.count() <= 0) break;
        pollfd entry{socket, events, 0};
        // The cap keeps the value within poll's int. A longer wait takes several rounds, each
        // measuring again what is left, as does a round cut short by a signal.
        int ready = ::poll(&entry, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 60'000)));
        // A hang-up or socket error also counts as ready: the recv or send that follows reports
        // what happened.
        if (ready > 0) return {};
        if (ready < 0 && errno != EINTR) return std::unexpected(io_error(errno));
    }
    if (Clock::now() >= deadline) return std::unexpected(transport_error(deadline_passed));
    return std::unexpected(io_error(ETIMEDOUT));
}

// Collects exactly `count` bytes over as many receives as it takes. The I/O time-out starts again
// with each piece, so only the deadline bounds the whole. On failure the bytes already taken are
// lost, and the caller cannot resume at the same place in the stream.
SyncResult<base::Bytes> read_bytes(int socket, std::size_t count, std::chrono::milliseconds io_timeout,
                                   Clock::time_point deadline)
{
    base::Bytes out(count);
    std::size_t done = 0;
    while (done < count) {
        if (auto ready = wait_ready(socket, POLLIN, io_timeout, deadline); !ready)
            return std::unexpected(ready.error());
        ssize_t got = ::recv(socket, out.data() + done, count - done, 0);
        // A reset is a close with something of ours still unread over there: the same end.
        if (got == 0 || (got < 0 && errno == ECONNRESET))
            return std::unexpected(transport_error("io: connection closed by peer"));
        if (got < 0) {
            // Neither means failure: the signal or the false readiness just sends the loop back to
            // wait again.
            if (errno == EINTR || errno == EAGAIN) continue;
            return std::unexpected(io_error(errno));
        }
        done += static_cast<std::size_t>(got);
    }
    return out;
}

// Sends everything or fails. The time-out applies to each wait for buffer space, with no limit on
// the total, so a slow peer that keeps reading is not cut off. After a failure part of the bytes
// may already be on the wire.
SyncResult<void> write_all(int socket, base::ByteView bytes, std::chrono::milliseconds io_timeout)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        if (auto ready = wait_ready(socket, POLLOUT, io_timeout, Clock::time_point::max()); !ready)
            return std::unexpected(ready.error());
        // MSG_NOSIGNAL: a peer that has gone must give an error here, not kill the process.
        ssize_t sent = ::send(socket, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return std::unexpected(io_error(errno));
        }
        done += static_cast<std::size_t>(sent);
    }
    return {};
}

// Owns the socket of a connect still under way, so dropping an attempt closes it. That is how the
// losers are cleaned up once connect_first returns a winner.
struct Attempt {
    base::UniqueFd socket;
    std::string target;
};

// Starts a non-blocking connect to every address at once; the first that completes wins, and the
// whole costs at most `timeout`, however many addresses an invite lists.
SyncResult<base::UniqueFd> connect_first(const std::vector<std::string>& addresses, std::int32_t port,
                                         std::chrono::milliseconds timeout)
{
    // Holds the most recent failure, to be returned if no address connects. The initial text
    // survives only when the address list is empty.
    SyncError last = transport_error("no addresses to connect");
    std::vector<Attempt> attempts;
    std::string service = std::to_string(port);
    for (const std::string& address : addresses) {
        std::string target = fmt::format("{}:{}", address, port);
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        int status = ::getaddrinfo(address.c_str(), service.c_str(), &hints, &found);
        if (status != 0 || !found) {
            last =
                transport_error(fmt::format("resolve {}: {}", target, status ? ::gai_strerror(status) : "no address"));
            continue;
        }
        // The socket stays non-blocking for the rest of its life, which is why later reads and
        // writes wait in wait_ready and accept EAGAIN.
        base::UniqueFd socket(
            ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, found->ai_protocol));
        int started = socket.valid() ? ::connect(socket.get(), found->ai_addr, found->ai_addrlen) : -1;
        // Saved at once, since freeaddrinfo may change errno before it is examined.
        int error = errno;
        ::freeaddrinfo(found);
        // EINPROGRESS is the normal answer of a non-blocking connect. An immediate success joins
        // the list too, and the first poll finds it writable.
        if (!socket.valid() || (started != 0 && error != EINPROGRESS)) {
            last = io_error(error);
            continue;
        }
        attempts.push_back({std::move(socket), std::move(target)});
    }
    auto deadline = Clock::now() + timeout;
    while (!attempts.empty()) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return std::unexpected(io_error(ETIMEDOUT));
        std::vector<pollfd> entries;
        // Built anew each round so that entries[i] and attempts[i] are the same socket, even after
        // failures have been erased.
        for (const Attempt& attempt : attempts) entries.push_back({attempt.socket.get(), POLLOUT, 0});
        int ready =
            ::poll(entries.data(), entries.size(), static_cast<int>(std::min<std::int64_t>(left.count(), 60'000)));
        if (ready < 0 && errno != EINTR) return std::unexpected(io_error(errno));
        // Runs backwards because a failed attempt is erased inside the loop: erasing index 2 moves
        // only 3 and above, which are already done. When several connects finish in the same
        // round, the one listed last is taken.
        for (std::size_t i = entries.size(); i-- > 0;) {
            if (entries[i].revents == 0) continue;
            // Readiness alone does not mean connected, as a refused connect also wakes the poll.
            // SO_ERROR tells them apart: 0 is a connection, anything else the reason it failed.
            int error = 0;
            socklen_t length = sizeof error;
            ::getsockopt(entries[i].fd, SOL_SOCKET, SO_ERROR, &error, &length);
            if (error == 0) {
                // Turns off Nagle's algorithm, so small frames such as pongs are not held back
                // until earlier data is acknowledged.
                int on = 1;
                ::setsockopt(entries[i].fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                return std::move(attempts[i].socket);
            }
            last = io_error(error);
            attempts.erase(attempts.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    return std::unexpected(last);
}

// Matches the exact text produced by read_bytes. If one wording changes the other must too, or
// noise_handshake stops turning an early close into a pairing error.
bool closed_by_peer(const SyncError& error) { return error.detail == "io: connection closed by peer"; }

// Reads the layout written by send_authorized_notice: a length byte and an id, then a length byte
// and a name. With a first byte of 36, skip is 37, the name's length is at index 37 and the name
// starts at 38. A payload that ends before the name's length gives an empty name.
std::string peer_name_of(base::ByteView payload)
{
    if (payload.empty()) return {};
    std::size_t skip = 1 + payload[0];
    if (payload.size() <= skip) return {};
    std::size_t length = payload[skip];
    base::ByteView rest = payload.subspan(skip + 1);
    // A declared length beyond the end of the payload is cut to what is there, so 20 declared with
    // 5 bytes left yields 5.
    rest = rest.first(std::min(length, rest.size()));
    return base::utf8::to_lossy(base::as_text(rest));
}

} // namespace

std::string encode_base64(base::ByteView bytes) { return base::base64::encode(bytes, base::base64::Variant::Standard); }

SyncResult<base::Bytes> decode_base64_any(std::string_view text)
{
    std::string_view trimmed = base::unicode::trim(text);
    using base::base64::Variant;
    for (Variant variant : {Variant::Standard, Variant::StandardNoPadding, Variant::UrlSafe, Variant::UrlSafeNoPadding})
        if (auto decoded = base::base64::decode(trimmed, variant)) return std::move(*decoded);
    // A pairing error rather than a transport one: the text itself is at fault, and trying the
    // connection again would not help.
    return std::unexpected(pairing_error("invalid base64 value"));
}

std::string announced_name(std::string_view name)
{
    if (name.size() <= max_device_name) return std::string(name);
    // name[end] is the first byte to be dropped. If it is a continuation byte the cut would split
    // a character, so it moves back to that character's lead byte: a three-byte character at 63 to
    // 65 moves the cut from 64 to 63.
    std::size_t end = max_device_name;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    return std::string(name.substr(0, end));
}

// Expects a socket on which the version exchange and handshake are complete, because the next
// bytes read are taken as the header of a sealed frame. The session owns the socket from here on.
SyncSession::SyncSession(base::UniqueFd socket, noise::TransportState cipher, std::string remote_key_text,
                         std::string device_name, TransportSettings settings)
    : socket_(std::move(socket)), cipher_(std::move(cipher)), remote_key_text_(std::move(remote_key_text)),
      device_name_(std::move(device_name)), settings_(settings)
{
}

SyncResult<base::Bytes> SyncSession::read_exact(std::size_t count, Clock::time_point deadline)
{
    return read_bytes(socket_.get(), count, settings_.io_timeout, deadline);
}

// Frames kept aside come first, then the stored read failure, then the socket. This order keeps
// the device's last frames from being hidden by its close. The failure is never cleared, so later
// calls report it again instead of reading a broken stream.
SyncResult<base::Bytes> SyncSession::next_plaintext(Clock::time_point deadline)
{
    if (!arrived_.empty()) {
        base::Bytes plain = std::move(arrived_.front());
        arrived_.pop_front();
        arrived_bytes_ -= plain.size();
        return plain;
    }
    if (read_failure_) return std::unexpected(*read_failure_);
    return read_sealed_frame(deadline);
}

// Takes a 4-byte length, then that many sealed bytes, and opens them. The caller's deadline covers
// the wait for the header; with 1 s of it left and a 15 s I/O time-out, the body still gets 15 s.
SyncResult<base::Bytes> SyncSession::read_sealed_frame(Clock::time_point deadline)
{
    auto header = read_exact(4, deadline);
    if (!header) return std::unexpected(header.error());
    std::uint32_t length = read_u32(header->data());
    // Checked before the body's buffer is allocated. 65535, the largest Noise message, passes and
    // 65536 is refused.
    if (length >= 65536) return std::unexpected(transport_error(fmt::format("frame too large: {}", length)));
    // A frame begun is read whole, or the session would lose its place in the stream.
    auto sealed = read_exact(length, std::max(deadline, Clock::now() + settings_.io_timeout));
    if (!sealed) return std::unexpected(sealed.error());
    // Each decryption advances the receive counter. A frame skipped, repeated or taken out of
    // order would make the tag check fail.
    auto plain = cipher_.receive.decrypt_with_ad({}, *sealed);
    if (!plain) return std::unexpected(noise_error(plain.error()));
    return std::move(*plain);
}

// Polls with a zero time-out and reads frames until nothing is waiting. Once a frame has begun it
// does block until that frame is whole. A read failure is stored and counted as success here, so
// the send goes ahead and reports its own error.
SyncResult<void> SyncSession::take_arrived_frames()
{
    while (!read_failure_) {
        pollfd entry{socket_.get(), POLLIN, 0};
        int ready = ::poll(&entry, 1, 0);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return std::unexpected(io_error(errno));
        if (ready == 0) return {};
        auto plain = read_sealed_frame(Clock::now() + settings_.io_timeout);
        if (!plain) {
            // A device that answers and closes at once: its answer is read before the close.
            read_failure_ = plain.error();
            return {};
        }
        // A frame that does not parse is kept like any other, and receive_frames reports it when
        // its turn comes.
        if (auto frame = parse_frame(*plain); frame && frame->opcode == std::uint8_t(SyncOpcode::Ping)) {
            if (auto sent = send_pong(); !sent) return sent;
            continue;
        }
        // What a device sends while the desktop sends is small (a broadcast package now and
        // then); a device that floods is refused rather than buffered without end.
        if (arrived_bytes_ + plain->size() > max_payload_bytes)
            return std::unexpected(transport_error("the device sent too much while this desktop was sending"));
        // Counts the decrypted bytes now waiting, not the session's total: next_plaintext
        // subtracts each frame as it hands it out.
        arrived_bytes_ += plain->size();
        arrived_.push_back(std::move(*plain));
    }
    return {};
}

// Straight out: the caller is reading, so what arrives next is read anyway.
SyncResult<void> SyncSession::send_pong()
{
    return write_sealed(build_frame(std::uint8_t(SyncOpcode::Pong), 0, std::uint8_t(ContentEncoding::Raw), {}));
}

// Empties the incoming side before every frame sent. During a long payload this answers the
// device's pings between frames, and it keeps both ends from stalling with full buffers while
// neither reads.
SyncResult<void> SyncSession::encrypt_and_send(base::ByteView plaintext)
{
    if (auto taken = take_arrived_frames(); !taken) return taken;
    return write_sealed(plaintext);
}

// Sealing advances the send counter, so packets must reach the socket in the order they were
// sealed. Header and ciphertext go out as a single buffer.
SyncResult<void> SyncSession::write_sealed(base::ByteView plaintext)
{
    auto sealed = cipher_.send.encrypt_with_ad({}, plaintext);
    if (!sealed) return std::unexpected(noise_error(sealed.error()));
    // Noise adds just the tag to the plaintext, so any other length means the cipher did not do
    // what the frame header is about to promise.
    if (sealed->size() != plaintext.size() + noise::tag_size || sealed->size() > max_noise_message)
        return std::unexpected(transport_error("Noise produced an invalid ciphertext length"));
    base::Bytes packet;
    packet.reserve(4 + sealed->size());
    put_u32(packet, static_cast<std::uint32_t>(sealed->size()));
    packet.insert(packet.end(), sealed->begin(), sealed->end());
    return write_all(socket_.get(), packet, settings_.io_timeout);
}

SyncResult<void> SyncSession::send_payload(SyncOpcode opcode, std::uint8_t sub_opcode, base::ByteView payload,
                                           bool compress)
{
    if (payload.size() > max_payload_bytes)
        return std::unexpected(transport_error("outgoing sync payload exceeds resource bound"));
    // Declared outside the branch because `encoded` is a view into it and must stay valid until
    // plan_frames has run.
    base::Bytes compressed;
    base::ByteView encoded = payload;
    auto encoding = ContentEncoding::Raw;
    if (opcode == SyncOpcode::Data && compress) {
        auto gzipped = gzip_compress(payload);
        if (!gzipped) return std::unexpected(gzipped.error());
        compressed = std::move(*gzipped);
        encoded = compressed;
        encoding = ContentEncoding::Gzip;
    }
    // Checked again after encoding, since gzip makes data that does not compress slightly larger.
    if (encoded.size() > max_payload_bytes)
        return std::unexpected(transport_error("encoded sync payload exceeds resource bound"));
    // The id in use is the value before the increment. Only a payload too big for one frame uses
    // it up: two such payloads in a new session get 0 and 1, with any number of small ones between
    // them.
    std::uint32_t stream_id = next_stream_id_;
    if (encoded.size() > max_frame_payload) ++next_stream_id_; // wraps
    auto frames = plan_frames(std::uint8_t(opcode), sub_opcode, std::uint8_t(encoding), encoded, stream_id);
    if (!frames) return std::unexpected(frames.error());
    for (const base::Bytes& frame : *frames)
        if (auto sent = encrypt_and_send(frame); !sent) return sent;
    return {};
}

SyncResult<void> SyncSession::send_authorized_notice()
{
    std::string id = base::uuid::v4();
    // Cut to at most 64 bytes, which also lets its length fit the single byte written below.
    std::string name = announced_name(device_name_);
    base::Bytes payload;
    payload.push_back(static_cast<std::uint8_t>(id.size()));
    payload.insert(payload.end(), id.begin(), id.end());
    payload.push_back(static_cast<std::uint8_t>(name.size()));
    payload.insert(payload.end(), name.begin(), name.end());
    return send_payload(SyncOpcode::Notify, std::uint8_t(NotifyKind::Authorized), payload, false);
}

// Answers pings, passes over frames of no interest and returns the first event that concerns the
// caller. An empty `wanted` refuses all Data payloads, which is how connect_and_authorize waits
// for a notice alone.
SyncResult<InboundEvent> SyncSession::receive_frames(Clock::time_point deadline, const StreamAssembler::Wanted& wanted)
{
    for (;;) {
        // Tested on each pass because frames kept aside are returned without looking at the clock,
        // and a device sending nothing but pings would otherwise hold the loop past the deadline.
        if (Clock::now() >= deadline) return std::unexpected(transport_error(deadline_passed));
        auto plain = next_plaintext(deadline);
        if (!plain) return std::unexpected(plain.error());
        auto frame = parse_frame(*plain);
        if (!frame) return std::unexpected(transport_error(fmt::format("frame decode: {}", frame.error().text())));

        switch (SyncOpcode(frame->opcode)) {
        case SyncOpcode::Ping:
            if (auto sent = send_pong(); !sent) return std::unexpected(sent.error());
            continue;
        case SyncOpcode::Pong: continue;
        case SyncOpcode::Notify:
            if (frame->sub_opcode == std::uint8_t(NotifyKind::Authorized)) {
                authorized_ = true;
                peer_name_ = peer_name_of(frame->payload);
                return InboundEvent{InboundEvent::Kind::Authorized, peer_name_, 0, {}};
            }
            if (frame->sub_opcode == std::uint8_t(NotifyKind::Unauthorized)) {
                authorized_ = false;
                return InboundEvent{InboundEvent::Kind::Unauthorized, {}, 0, {}};
            }
            continue;
        case SyncOpcode::Stream: {
            // accept returns nothing both for a segment in mid-stream and for a stream that ended
            // unused. The count tells them apart: a fall from 1 to 0 is an end, an unchanged 1 is
            // progress.
            std::size_t open_before = streams_.open_streams();
            auto completed = streams_.accept(frame->sub_opcode, frame->payload, wanted);
            if (!completed) return std::unexpected(completed.error());
            // An unused stream ends without a frame: it still counts as a payload received.
            if (!*completed && streams_.open_streams() < open_before) {
                if (auto oversized = streams_.take_oversized())
                    return InboundEvent{
                        InboundEvent::Kind::TooLarge, {}, oversized->first, {}, oversized->second, true};
                return InboundEvent{InboundEvent::Kind::Skipped, {}, 0, {}};
            }
            if (!*completed) return InboundEvent{InboundEvent::Kind::Segment, {}, 0, {}};
            // The reassembled frame replaces the segment and goes on through the same checks as a
            // payload that came in one frame.
            frame = std::move(**completed);
            break;
        }
        case SyncOpcode::Data: break;
        // Unknown opcodes are ignored rather than refused, as peers with a higher protocol version
        // are accepted.
        default: continue;
        }
        // Payloads the caller does not use are skipped before they are inflated.
        if (!wanted || !wanted(frame->sub_opcode))
            return InboundEvent{InboundEvent::Kind::Skipped, {}, frame->sub_opcode, {}};
        auto data = decode_data_payload(*frame);
        // Applies to the inflate bound alone; corrupt data of the same sub-opcode still ends in an
        // error. With nothing tolerated the optional is empty and equals no sub-opcode.
        if (!data && tolerated_ == frame->sub_opcode && data.error().detail == inflate_bound_exceeded) {
            // Measured without being kept: the memory it costs is the inflater's window.
            auto size = gunzip_size(frame->payload, oversized_measure_cap);
            // The size is exact below the cap. At 256,000,000 or more, or when measuring fails and
            // the payload bound stands in for it, it is marked as a floor.
            return InboundEvent{
                InboundEvent::Kind::TooLarge,           {}, frame->sub_opcode, {}, size.value_or(max_payload_bytes),
                !size || *size >= oversized_measure_cap};
        }
        if (!data) return std::unexpected(data.error());
        if (!*data) continue;
        return InboundEvent{InboundEvent::Kind::Data, {}, (*data)->sub_opcode, std::move((*data)->bytes)};
    }
}

void SyncSession::finish()
{
    // Makes a second call harmless, since the first one ends by closing the socket.
    if (!socket_.valid()) return;
    // The device answers frames in order: its pong means it has read everything sent before. A
    // phone busy with a large package answers late, so the wait is the I/O time-out's.
    auto deadline = Clock::now() + std::max(settings_.close_linger, settings_.io_timeout);
    // If the ping cannot be sent there is no pong to wait for, and the close goes straight to the
    // half-close.
    bool waiting = static_cast<bool>(send_payload(SyncOpcode::Ping, 0, {}, false));
    while (waiting) {
        auto plain = next_plaintext(deadline);
        if (!plain) break;
        auto frame = parse_frame(*plain);
        // Other frames are read and dropped here, so a caller must have taken what it needs before
        // finishing.
        if (!frame || frame->opcode == std::uint8_t(SyncOpcode::Pong)) break;
        if (frame->opcode == std::uint8_t(SyncOpcode::Ping)) waiting = static_cast<bool>(send_pong());
    }
    ::shutdown(socket_.get(), SHUT_WR);
    // The linger gets a limit of its own. With the default settings that is up to 15 s for the
    // pong and then 2 s for the device's close.
    deadline = Clock::now() + settings_.close_linger;
    std::uint8_t sink[4096];
    while (wait_ready(socket_.get(), POLLIN, settings_.close_linger, deadline)) {
        ssize_t got = ::recv(socket_.get(), sink, sizeof sink, 0);
        if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) break;
    }
    socket_.reset();
}

// Runs in the clear before any Noise message. The desktop sends its version first and then reads
// four bytes, so a peer may do the same without either side waiting on the other.
SyncResult<std::uint32_t> exchange_protocol_version(int socket, const TransportSettings& settings,
                                                    Clock::time_point deadline)
{
    base::Bytes mine;
    put_u32(mine, protocol_version);
    if (auto sent = write_all(socket, mine, settings.io_timeout); !sent) return std::unexpected(sent.error());
    auto theirs = read_bytes(socket, 4, settings.io_timeout, deadline);
    if (!theirs) return std::unexpected(theirs.error());
    std::uint32_t version = read_u32(theirs->data());
    // Compared as signed numbers: 0xFFFFFFFF counts as -1 and is refused, where an unsigned
    // comparison would accept it. There is no upper limit, so 6 passes.
    if (static_cast<std::int32_t>(version) < static_cast<std::int32_t>(minimum_peer_version))
        return std::unexpected(transport_error(fmt::format("peer protocol version {} < minimum {}",
                                                           static_cast<std::int32_t>(version), minimum_peer_version)));
    return version;
}

namespace {

// Gives the bare deadline text a meaning for the user. It compares the whole detail, so a deadline
// error must reach it without added words.
SyncError handshake_error(SyncError error)
{
    if (error.detail == deadline_passed) return transport_error("timed out waiting for the handshake");
    return error;
}

} // namespace

// Sends the version, then one packet with the optional N message and the first IK message, and
// reads a single reply. IK is complete after those two messages, so the ciphers can be split at
// once.
SyncResult<SyncSession> noise_handshake(base::UniqueFd socket, const noise::KeyPair& keys,
                                        const std::string& expected_key_text, const std::string* pairing_code,
                                        const std::string& device_name, const TransportSettings& settings)
{
    const auto deadline = Clock::now() + settings.response_timeout;
    auto expected = decode_base64_any(expected_key_text);
    if (!expected) return std::unexpected(expected.error());
    // Must come before the copy below, which writes as many bytes as were decoded into a
    // fixed-size key.
    if (expected->size() != noise::key_size) return std::unexpected(noise_error("remote key must be 32 bytes"));
    noise::Key remote{};
    std::copy(expected->begin(), expected->end(), remote.begin());

    if (auto version = exchange_protocol_version(socket.get(), settings, deadline); !version)
        return std::unexpected(handshake_error(version.error()));

    noise::HandshakeConfig ik_config;
    ik_config.pattern = noise::Pattern::IK;
    ik_config.local_static = keys;
    ik_config.remote_static = remote;
    auto ik = noise::HandshakeState::create(std::move(ik_config));
    if (!ik) return std::unexpected(noise_error(ik.error()));

    base::Bytes n_message;
    // An empty code is treated as no code. Otherwise it travels in a separate N message, encrypted
    // to the device's static key so that only its holder can read it.
    if (pairing_code && !pairing_code->empty()) {
        noise::HandshakeConfig n_config;
        n_config.pattern = noise::Pattern::N;
        n_config.remote_static = remote;
        auto n = noise::HandshakeState::create(std::move(n_config));
        if (!n) return std::unexpected(noise_error(n.error()));
        auto written = n->write_message(base::as_bytes(*pairing_code));
        if (!written) return std::unexpected(noise_error(written.error()));
        if (written->size() > handshake_buffer)
            return std::unexpected(noise_error("pairing message exceeds its buffer"));
        n_message = std::move(*written);
    }
    auto first = ik->write_message({});
    if (!first) return std::unexpected(noise_error(first.error()));
    if (first->size() > handshake_buffer)
        return std::unexpected(transport_error("Noise produced an invalid handshake length"));

    base::Bytes packet;
    // Counts everything after itself: the two 4-byte words and both messages. With no pairing code
    // and a 96-byte IK message it is 8 + 0 + 96 = 104.
    put_u32(packet, static_cast<std::uint32_t>(8 + n_message.size() + first->size()));
    put_u32(packet, 0);
    put_u32(packet, static_cast<std::uint32_t>(n_message.size()));
    packet.insert(packet.end(), n_message.begin(), n_message.end());
    packet.insert(packet.end(), first->begin(), first->end());
    if (auto sent = write_all(socket.get(), packet, settings.io_timeout); !sent) return std::unexpected(sent.error());

    auto length_bytes = read_bytes(socket.get(), 4, settings.io_timeout, deadline);
    if (!length_bytes) {
        // The phone turns a desktop away by closing before its handshake reply, whatever the reason.
        if (!closed_by_peer(length_bytes.error())) return std::unexpected(handshake_error(length_bytes.error()));
        // The same silent close has different likely causes with and without a code, hence the two
        // texts.
        if (pairing_code && !pairing_code->empty())
            return std::unexpected(pairing_error(
                "the device closed the connection without answering: the pairing code is wrong or has expired, or the "
                "invite names another device. Open the pairing screen on the device and paste its new invite."));
        return std::unexpected(pairing_error("the device closed the connection without answering: it no longer knows "
                                             "this desktop. Pair it again with a new invite."));
    }
    std::uint32_t length = read_u32(length_bytes->data());
    if (length >= 65536)
        return std::unexpected(transport_error(fmt::format("handshake response too large: {}", length)));
    auto reply = read_bytes(socket.get(), length, settings.io_timeout, deadline);
    if (!reply) return std::unexpected(handshake_error(reply.error()));
    if (auto read = ik->read_message(*reply); !read) return std::unexpected(noise_error(read.error()));

    if (!ik->remote_static()) return std::unexpected(transport_error("peer did not present a static key"));
    // Both keys are encoded from their bytes before comparing, so an invite that wrote its key in
    // URL-safe or unpadded form still matches. The session keeps this standard form, which may
    // differ from the invite's text.
    std::string presented = encode_base64(*ik->remote_static());
    if (presented != encode_base64(remote))
        return std::unexpected(
            pairing_error(fmt::format("peer key mismatch: expected {}, got {}", expected_key_text, presented)));
    auto transport = ik->split();
    if (!transport) return std::unexpected(noise_error(transport.error()));
    return SyncSession(std::move(socket), std::move(*transport), presented, device_name, settings);
}

SyncResult<SyncSession> connect_and_authorize(const TransportSettings& settings, const noise::KeyPair& keys,
                                              const std::string& device_name, const SyncDeviceInfo& info,
                                              const std::string* pairing_code)
{
    // A code passed by the caller wins over the one in the device info, even when it is empty.
    const std::string* code = pairing_code ? pairing_code : (info.pairing_code ? &*info.pairing_code : nullptr);
    auto connected = connect_first(info.addresses, info.port, settings.connect_timeout);
    if (!connected) {
        // With no addresses there is no target to name, so the original error says more than an
        // empty list would.
        if (info.addresses.empty()) return std::unexpected(connected.error());
        // Refused, timed out or unroutable: to the user, all mean the phone is not there to answer.
        std::vector<std::string> targets;
        for (const std::string& address : info.addresses) targets.push_back(fmt::format("{}:{}", address, info.port));
        return std::unexpected(unreachable_error(fmt::format("{}", fmt::join(targets, ", "))));
    }
    auto session = noise_handshake(std::move(*connected), keys, info.public_key, code, device_name, settings);
    if (!session) return std::unexpected(session.error());
    auto deadline = Clock::now() + settings.response_timeout;
    // The result is not checked yet: if the device has already refused and closed, its
    // Unauthorized notice explains more than a broken pipe.
    auto sent = session->send_authorized_notice();
    for (;;) {
        // The device may have answered and closed before the notice went out: its answer counts.
        if (!sent && !session->has_arrived()) return std::unexpected(sent.error());
        // Skipped and Segment events fall through to the next pass, all under the one deadline set
        // above.
        auto event = session->receive_frames(deadline, {});
        if (!event) {
            if (event.error().detail == deadline_passed)
                return std::unexpected(transport_error("timed out waiting for peer authorization"));
            return std::unexpected(event.error());
        }
        if (event->kind == InboundEvent::Kind::Authorized) {
            // Authorization has to go both ways: the device's consent is not enough if this
            // desktop's own notice was not sent.
            if (!sent) return std::unexpected(sent.error());
            return std::move(*session);
        }
        if (event->kind == InboundEvent::Kind::Unauthorized)
            return std::unexpected(pairing_error(
                "the device refused this desktop. Open the pairing screen on the device and paste its new invite."));
    }
}

} // namespace ambro::sync
