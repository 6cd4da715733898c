#pragma once

// One authenticated connection to a device: version exchange, Noise handshake (IK, optionally
// after an N message carrying a pairing code), Authorized notices, then frames.

#include "frame.hpp"
#include "payload_records.hpp"
#include "sync_error.hpp"

#include "base/unique_fd.hpp"
#include "noise/noise.hpp"

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace ambro::sync {

inline constexpr std::uint32_t protocol_version = 5;
inline constexpr std::uint32_t minimum_peer_version = 5;
inline constexpr std::size_t max_device_name = 64;

struct TransportSettings {
    std::chrono::milliseconds connect_timeout{10'000};
    std::chrono::milliseconds io_timeout{15'000};
    std::chrono::milliseconds response_timeout{20'000};
    // After a push: how long to read for the peer's close before closing ourselves.
    std::chrono::milliseconds close_linger{2'000};
    // A pull that has its subscriptions but no history ends when the device has sent nothing for
    // this long: a phone may take a few seconds to gather its history, and sends none without any.
    std::chrono::milliseconds history_wait{5'000};
    // However steadily a device keeps sending, a pull ends after this long.
    std::chrono::milliseconds pull_limit{300'000};
};

using Clock = std::chrono::steady_clock;

struct InboundEvent {
    // Skipped: a complete Data payload that the caller does not use, dropped unread. Segment: a
    // stream segment that completed nothing yet; the device is still sending. TooLarge: a payload
    // the caller tolerates being too large to keep, dropped; `size` says how large.
    enum class Kind : std::uint8_t { Authorized, Unauthorized, Data, Skipped, Segment, TooLarge } kind = Kind::Data;
    std::string peer_name;
    std::uint8_t sub_opcode = 0;
    base::Bytes payload;
    std::size_t size = 0;
    // `size` is a floor: what the payload was declared to be before inflating.
    bool size_is_floor = false;
};

class SyncSession {
public:
    SyncSession(base::UniqueFd socket, noise::TransportState cipher, std::string remote_key_text,
                std::string device_name, TransportSettings settings);

    const std::string& remote_key_text() const { return remote_key_text_; }
    bool authorized() const { return authorized_; }
    // The name the device gave in its Authorized notice.
    const std::string& peer_name() const { return peer_name_; }
    bool stream_open() const { return streams_.open_streams() > 0; }
    // Frames read while sending and not yet handed out.
    bool has_arrived() const { return !arrived_.empty(); }

    SyncResult<void> send_authorized_notice();
    SyncResult<void> encrypt_and_send(base::ByteView plaintext);
    SyncResult<void> send_payload(SyncOpcode opcode, std::uint8_t sub_opcode, base::ByteView payload, bool compress);
    SyncResult<void> send_data(SyncDataKind kind, base::ByteView payload)
    {
        return send_payload(SyncOpcode::Data, std::uint8_t(kind), payload, true);
    }

    // The next notice, Data payload or stream segment; payloads whose sub-opcode `wanted` refuses
    // come back as Skipped, unread. Fails with "deadline passed" once `deadline` is reached before
    // a frame begins, whatever the peer sends; a frame begun gets at least the I/O time-out.
    SyncResult<InboundEvent> receive_frames(Clock::time_point deadline, const StreamAssembler::Wanted& wanted);
    // A wanted payload of this sub-opcode beyond the payload bound, raw or inflated, comes back as
    // TooLarge rather than breaking the session.
    void tolerate_oversized(std::uint8_t sub_opcode)
    {
        tolerated_ = sub_opcode;
        streams_.tolerate_oversized(sub_opcode);
    }

    // The orderly close. A ping goes after everything sent, and until its pong comes back the
    // device's own pings are answered: the phone drops a session whose pings go unanswered. Then
    // a half-close, and reading until the device closes or the linger ends, so that the device gets
    // everything before the socket goes (closing with unread data resets the connection).
    void finish();

private:
    SyncResult<base::Bytes> read_exact(std::size_t count, Clock::time_point deadline);
    // One decrypted frame: one kept aside while sending, else the next from the socket.
    SyncResult<base::Bytes> next_plaintext(Clock::time_point deadline);
    SyncResult<base::Bytes> read_sealed_frame(Clock::time_point deadline);
    SyncResult<void> write_sealed(base::ByteView plaintext);
    SyncResult<void> send_pong();
    // Reads what the device has sent meanwhile, without waiting for more: pings are answered
    // at once, everything else is kept for `receive_frames`.
    SyncResult<void> take_arrived_frames();

    base::UniqueFd socket_;
    noise::TransportState cipher_;
    std::string remote_key_text_;
    std::string device_name_;
    TransportSettings settings_;
    StreamAssembler streams_;
    std::deque<base::Bytes> arrived_;
    std::size_t arrived_bytes_ = 0;
    // The read that failed while sending (the device closed, say): reported once what arrived
    // before it has been handed out.
    std::optional<SyncError> read_failure_;
    std::uint32_t next_stream_id_ = 0;
    bool authorized_ = false;
    std::string peer_name_;
    std::optional<std::uint8_t> tolerated_;
};

// How far an oversized payload is inflated to say its size: beyond this it is "over" it.
inline constexpr std::size_t oversized_measure_cap = 256'000'000;

inline const std::string deadline_passed = "deadline passed";

SyncResult<std::uint32_t> exchange_protocol_version(int socket, const TransportSettings& settings,
                                                    Clock::time_point deadline = Clock::time_point::max());

// Runs the handshake on a connected socket; the socket is closed on failure. The whole of it,
// version exchange included, gets `response_timeout`: a peer sending a byte now and then cannot
// keep it going.
SyncResult<SyncSession> noise_handshake(base::UniqueFd socket, const noise::KeyPair& keys,
                                        const std::string& expected_key_text, const std::string* pairing_code,
                                        const std::string& device_name, const TransportSettings& settings);

// Connects to all the addresses at once (the first to answer wins, within one connect time-out),
// then handshakes and waits for the peer's Authorized notice.
SyncResult<SyncSession> connect_and_authorize(const TransportSettings& settings, const noise::KeyPair& keys,
                                              const std::string& device_name, const SyncDeviceInfo& info,
                                              const std::string* pairing_code);

std::string encode_base64(base::ByteView bytes);
// Standard padded, standard unpadded, URL-safe padded, URL-safe unpadded: the first that decodes.
SyncResult<base::Bytes> decode_base64_any(std::string_view text);

// The device name cut to at most 64 bytes on a UTF-8 boundary.
std::string announced_name(std::string_view name);

} // namespace ambro::sync
