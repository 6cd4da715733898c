#pragma once

#include <cstdint>
#include <expected>
#include <string>

namespace ambro::sync {

// Unreachable: no address of a device answered; its detail names the addresses tried. NoKeyring:
// the Secret Service that keeps the device key did not answer; its detail is for the log only.
enum class SyncErrorKind : std::uint8_t {
    Unavailable,
    Pairing,
    Transport,
    DeviceKey,
    PeerStore,
    Revoked,
    Unreachable,
    NoKeyring
};

// The error of every device-sync operation; `text()` is what the user sees. Details never hold
// secrets or excerpts of what a peer sent.
struct SyncError {
    SyncErrorKind kind = SyncErrorKind::Transport;
    std::string detail;

    std::string text() const;
    friend bool operator==(const SyncError&, const SyncError&) = default;
};

inline SyncError unavailable_error(std::string detail) { return {SyncErrorKind::Unavailable, std::move(detail)}; }
inline SyncError pairing_error(std::string detail) { return {SyncErrorKind::Pairing, std::move(detail)}; }
inline SyncError transport_error(std::string detail) { return {SyncErrorKind::Transport, std::move(detail)}; }
inline SyncError device_key_error(std::string detail) { return {SyncErrorKind::DeviceKey, std::move(detail)}; }
inline SyncError no_keyring_error(std::string detail) { return {SyncErrorKind::NoKeyring, std::move(detail)}; }
inline SyncError peer_store_error(std::string detail) { return {SyncErrorKind::PeerStore, std::move(detail)}; }
inline SyncError revoked_error() { return {SyncErrorKind::Revoked, {}}; }
inline SyncError unreachable_error(std::string addresses) { return {SyncErrorKind::Unreachable, std::move(addresses)}; }

// One device's failure as a sentence for the user, naming the device: what a broken connection
// means for them rather than the transport's own words.
std::string device_failure_text(const std::string& name, const SyncError& error);

template <class T>
using SyncResult = std::expected<T, SyncError>;

} // namespace ambro::sync
