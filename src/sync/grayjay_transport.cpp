/*
 * Turns a pairing invite into a known peer, then pulls subscriptions and history from it or pushes
 * subscriptions to it. Pairing or restoring has to come first, since both transfers look the peer
 * up in the map those two fill, and fail for an unknown one. Each pairing, pull and push opens a
 * session of its own and works on a copy of the peer's details. The mutex guards just the two maps
 * and is not held while a session runs, so a slow device cannot block a lookup.
 */
#include "grayjay_transport.hpp"

#include "actions/device_sync.hpp"
#include "base/unicode.hpp"

#include <fmt/format.h>

#include <chrono>
#include <string.h>

namespace ambro::sync {
namespace {

// Overwrites before clearing, because `clear` alone leaves the old contents in memory;
// `explicit_bzero` is a call the optimizer may not drop.
void wipe_bytes(base::Bytes& bytes)
{
    if (!bytes.empty()) ::explicit_bzero(bytes.data(), bytes.size());
    bytes.clear();
}

// Resets the optional after wiping, so the info can afterwards be stored or copied without a
// pairing code.
void wipe_info(SyncDeviceInfo& info)
{
    if (info.pairing_code) wipe_text(*info.pairing_code);
    info.pairing_code.reset();
}

SyncError malformed_info() { return pairing_error("pairing metadata is malformed or exceeds its bounds"); }

// The reader's texts may quote values, and an invite's values include the pairing code: only
// texts that name a field are passed on.
std::string invite_reader_detail(const SyncError& error)
{
    const std::string& detail = error.detail;
    if (detail.starts_with("missing field") || detail.starts_with("duplicate field")) {
        // Keeps the text up to the second backtick: "missing field `port` near x" becomes "missing
        // field `port`". With no backtick, `npos + 1` wraps to 0, the search fails again and the
        // whole text is kept.
        auto end = detail.find('`', detail.find('`') + 1);
        return detail.substr(0, end == std::string::npos ? detail.size() : end + 1);
    }
    return "not a pairing record";
}

constexpr std::uint8_t subscriptions_kind = std::uint8_t(SyncDataKind::Subscriptions);
constexpr std::uint8_t history_kind = std::uint8_t(SyncDataKind::History);

} // namespace

std::int64_t unix_now_secs()
{
    auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    // A system clock set before 1970 gives a negative count, which becomes 0.
    return std::max<std::int64_t>(0, seconds.count());
}

// Shared by fresh invites and restored descriptors. The key must decode to exactly
// `noise::key_size` bytes, there must be 1 to `max_peer_addresses` addresses of 1 to 255 bytes
// each, and the port must be 1 to 65535. A pairing code is optional.
SyncResult<void> validate_device_info(const SyncDeviceInfo& info)
{
    auto key = decode_base64_any(info.public_key);
    if (!key) return std::unexpected(key.error());
    bool key_ok = key->size() == noise::key_size;
    if (!key_ok || info.addresses.empty() || info.addresses.size() > max_peer_addresses)
        return std::unexpected(malformed_info());
    for (const std::string& address : info.addresses)
        if (address.empty() || address.size() > 255) return std::unexpected(malformed_info());
    if (info.port < 1 || info.port > 65535) return std::unexpected(malformed_info());
    if (info.pairing_code && info.pairing_code->size() > max_pairing_code_bytes)
        return std::unexpected(malformed_info());
    return {};
}

SyncResult<SyncDeviceInfo> read_invite(std::string_view invite)
{
    if (auto direct = read_device_info(invite)) return std::move(*direct);
    auto from_blob = [](base::Bytes& blob) -> SyncResult<SyncDeviceInfo> {
        if (blob.size() > max_invite_bytes)
            return std::unexpected(pairing_error("decoded pairing invite is too large"));
        auto info = read_device_info(base::as_text(blob));
        if (!info)
            return std::unexpected(pairing_error("unrecognized pairing blob: " + invite_reader_detail(info.error())));
        return info;
    };
    // The whole text first: a Base64 blob may itself hold "/".
    if (auto whole = decode_base64_any(invite)) {
        // A failure here is not final: text that happens to decode as a whole but holds no record
        // still gets its tail tried below. The decoded bytes are wiped in both cases, as they may
        // contain the pairing code.
        auto info = from_blob(*whole);
        wipe_bytes(*whole);
        if (info) return info;
    }
    std::size_t cut = invite.find_last_of("/:");
    std::string_view tail = cut == std::string_view::npos ? invite : invite.substr(cut + 1);
    auto blob = decode_base64_any(tail);
    if (!blob) return std::unexpected(blob.error());
    auto info = from_blob(*blob);
    wipe_bytes(*blob);
    return info;
}

GrayjaySyncTransport::GrayjaySyncTransport(noise::KeyPair keys, std::string device_name, TransportSettings settings)
    : keys_(keys), own_key_text_(encode_base64(keys.public_key)), device_name_(std::move(device_name)),
      settings_(settings)
{
}

void GrayjaySyncTransport::remember_peer(SyncDeviceInfo info)
{
    // The key is copied out first because `info` is moved from in the insertion. An existing entry
    // for the same key is replaced.
    std::string key = info.public_key;
    std::lock_guard lock(mutex_);
    peers_.insert_or_assign(std::move(key), std::move(info));
}

void GrayjaySyncTransport::forget_peer(const std::string& peer_id)
{
    std::lock_guard lock(mutex_);
    peers_.erase(peer_id);
    names_.erase(peer_id);
}

SyncResult<SyncDeviceInfo> GrayjaySyncTransport::info_of(const std::string& peer_id) const
{
    std::lock_guard lock(mutex_);
    auto found = peers_.find(peer_id);
    if (found == peers_.end()) return std::unexpected(pairing_error(fmt::format("unknown peer {}", peer_id)));
    return found->second;
}

// Only pairing fills `names_`, so a peer that was merely restored gives an empty string.
std::string GrayjaySyncTransport::announced_name(const std::string& peer_id) const
{
    std::lock_guard lock(mutex_);
    auto found = names_.find(peer_id);
    return found == names_.end() ? std::string() : found->second;
}

SyncResult<std::string> GrayjaySyncTransport::pair_with_invite(const std::string& invite)
{
    std::string_view trimmed = base::unicode::trim(invite);
    if (trimmed.empty() || trimmed.size() > max_invite_bytes)
        return std::unexpected(pairing_error("pairing invite is empty or too large"));
    auto info = read_invite(trimmed);
    if (!info) return std::unexpected(info.error());
    if (auto valid = validate_device_info(*info); !valid) {
        wipe_info(*info);
        return std::unexpected(valid.error());
    }
    std::string code;
    // The code is taken out of the info before connecting, so what is remembered later never
    // carries it.
    if (info->pairing_code) code = std::move(*info->pairing_code);
    wipe_info(*info);
    auto session = connect_and_authorize(settings_, keys_, device_name_, *info, code.empty() ? nullptr : &code);
    // Wiped ahead of the error check, so a failed connection leaves no code behind either.
    wipe_text(code);
    if (!session) return std::unexpected(session.error());
    std::string peer_id = session->remote_key_text();
    std::string name = session->peer_name();
    session->finish();
    // The peer is stored under the session's own text of the key, not the invite's spelling, so
    // the returned id finds it again.
    info->public_key = peer_id;
    // `remember_peer` locks the same non-recursive mutex, so the lock below may be taken only
    // after it returns.
    remember_peer(std::move(*info));
    std::lock_guard lock(mutex_);
    names_.insert_or_assign(peer_id, std::move(name));
    return peer_id;
}

SyncResult<void> GrayjaySyncTransport::restore_peer(const PeerDescriptor& descriptor)
{
    SyncDeviceInfo info{descriptor.public_key, descriptor.addresses, descriptor.port, std::nullopt};
    if (!validate_device_info(info))
        return std::unexpected(peer_store_error("stored peer connection metadata is invalid"));
    remember_peer(std::move(info));
    return {};
}

std::optional<PeerDescriptor> GrayjaySyncTransport::peer_descriptor(const std::string& peer_id) const
{
    auto info = info_of(peer_id);
    if (!info) return std::nullopt;
    return PeerDescriptor{info->public_key, info->addresses, info->port};
}

SyncResult<PulledFromPeer> GrayjaySyncTransport::sync_with_peer(const std::string& peer_id)
{
    auto info = info_of(peer_id);
    if (!info) return std::unexpected(info.error());
    auto session = connect_and_authorize(settings_, keys_, device_name_, *info, nullptr);
    if (!session) return std::unexpected(session.error());

    std::string exchange = write_state_exchange(StateExchange{own_key_text_, -1, -1});
    if (auto sent = session->send_data(SyncDataKind::StateExchange, base::as_bytes(exchange)); !sent)
        return std::unexpected(sent.error());

    // The phone answers in a fixed order: 202, then the payloads the desktop does not use, then
    // 203 when it has history. It keeps the session open and pings, so the pull ends on its own:
    // at the history, or once the phone has sent nothing for a while after its subscriptions.
    // Quiet is measured from the last frame of a payload, stream segments included, so a slow
    // link is waited for as long as it moves. The phone never closes first, so a close, like any
    // other error, breaks the pull.
    PulledFromPeer pulled;
    pulled.announced_name = session->peer_name();
    bool subscriptions_arrived = false;
    const auto began = Clock::now();
    const auto limit = began + settings_.pull_limit;
    auto moved = began;
    auto broken = [](std::string why) {
        return std::unexpected(transport_error("pull broken off: " + std::move(why)));
    };
    auto wanted = [](std::uint8_t kind) { return kind == subscriptions_kind || kind == history_kind; };
    // A history too large to take is said and left out; the subscriptions still count.
    session->tolerate_oversized(history_kind);
    for (;;) {
        // An open stream takes precedence, even after the subscriptions have arrived.
        auto quiet = session->stream_open()  ? settings_.io_timeout
                     : subscriptions_arrived ? settings_.history_wait
                                             : settings_.response_timeout;
        // The overall limit caps each wait: with the last event at 10 s, a quiet time of 5 s and a
        // limit of 12 s, the read ends at 12 s.
        auto event = session->receive_frames(std::min(moved + quiet, limit), wanted);
        if (!event) {
            if (event.error().detail != deadline_passed) return broken(event.error().detail);
            // The order matters: reaching the limit fails the pull even with subscriptions in
            // hand, as does an unfinished payload. What remains is quiet after the subscriptions,
            // which ends the pull normally with `history_arrived` still false.
            if (Clock::now() >= limit) return broken("the device was still sending when the pull's time ran out");
            if (session->stream_open()) return broken("the device stopped in the middle of a payload");
            if (!subscriptions_arrived) return broken("the device sent no subscriptions");
            break;
        }
        // Set before the kind is examined, so an event skipped below also restarts the quiet time.
        moved = Clock::now();
        if (event->kind == InboundEvent::Kind::TooLarge && event->sub_opcode == history_kind) {
            pulled.history_too_large = event->size;
            pulled.history_size_is_floor = event->size_is_floor;
            // An oversized history counts as arrived, otherwise the pull would go on waiting for
            // one.
            pulled.history_arrived = true;
            if (subscriptions_arrived) break;
            continue;
        }
        if (event->kind != InboundEvent::Kind::Data) continue;
        if (event->sub_opcode == subscriptions_kind) {
            auto package = read_subscriptions_package(event->payload);
            if (!package) return broken("unreadable subscriptions: " + package.error().detail);
            // Merged rather than assigned, since several packages may come before the history.
            merge_subscriptions_package(pulled.snapshot, *package);
            subscriptions_arrived = true;
        } else if (event->sub_opcode == history_kind) {
            auto items = read_history(event->payload);
            if (!items) return broken("unreadable history: " + items.error().detail);
            set_pulled_history(pulled.snapshot, *items);
            pulled.history_arrived = true;
        }
        if (subscriptions_arrived && pulled.history_arrived) break;
    }
    session->finish();
    return pulled;
}

SyncResult<void> GrayjaySyncTransport::push_subscriptions(const std::string& peer_id, const SyncSnapshot& snapshot)
{
    // Looked up before the empty-list check, so an unknown peer is an error even when there is
    // nothing to send.
    auto info = info_of(peer_id);
    if (!info) return std::unexpected(info.error());
    // The phone takes the newest creation time of the list: an empty list makes it fail.
    if (snapshot.subscriptions.empty()) return {};
    // A list too long for one payload goes as several packages; the phone applies each. They are
    // written before connecting: a session left silent while they are made is one the phone drops.
    auto packages =
        write_subscriptions_packages(subscriptions_package_from(snapshot, unix_now_secs()), max_payload_bytes);
    auto session = connect_and_authorize(settings_, keys_, device_name_, *info, nullptr);
    if (!session) return std::unexpected(session.error());
    // A failed send stops the loop; packages already sent are not taken back.
    for (const std::string& package : packages)
        if (auto sent = session->send_data(SyncDataKind::Subscriptions, base::as_bytes(package)); !sent)
            return std::unexpected(sent.error());
    session->finish();
    return {};
}

} // namespace ambro::sync
