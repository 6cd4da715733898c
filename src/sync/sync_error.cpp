/*
 * Turns sync errors into sentences for the user, either alone or with the device's name in front.
 * The per-device form rewords common connection failures by matching the transport's detail text,
 * and otherwise falls back on the general sentence.
 */
#include "sync_error.hpp"

#include <fmt/format.h>

namespace ambro::sync {

std::string SyncError::text() const
{
    switch (kind) {
    case SyncErrorKind::Unavailable: return "Grayjay sync unavailable: " + detail;
    case SyncErrorKind::Pairing: return "pairing failed: " + detail;
    case SyncErrorKind::Transport: return "transport error: " + detail;
    case SyncErrorKind::DeviceKey: return "device key unavailable: " + detail;
    case SyncErrorKind::PeerStore: return "peer store error: " + detail;
    case SyncErrorKind::Revoked: return "peer was revoked on this device";
    case SyncErrorKind::Unreachable: return "did not answer at " + detail + ": is Grayjay open on the same network?";
    // What the keyring's library said names its tools, not what the user can do.
    case SyncErrorKind::NoKeyring:
        return "Device sync needs a session bus and the desktop's keyring (the Secret Service); the keyring "
               "could not be used.";
    }
    // Reached only by a value outside the enumerators, since each case above returns.
    return detail;
}

std::string device_failure_text(const std::string& name, const SyncError& error)
{
    // No colon here, because the text continues the name: "Pixel 7 did not answer at ...".
    if (error.kind == SyncErrorKind::Unreachable) return fmt::format("{} {}", name, error.text());
    if (error.kind == SyncErrorKind::Transport) {
        const std::string& detail = error.detail;
        // Endings are compared because callers put context in front, as in "pull broken off: io:
        // connection closed by peer". If the transport's wording changes, the match fails and the
        // general sentence is shown.
        if (detail.ends_with("connection closed by peer") || detail.ends_with("Connection reset by peer") ||
            detail.ends_with("the device stopped in the middle of a payload"))
            return fmt::format("{} stopped in the middle of the sync; it is tried again at the next pass.", name);
        if (detail.ends_with("Connection timed out") || detail.starts_with("timed out waiting") ||
            detail.ends_with("the device sent no subscriptions"))
            return fmt::format("{} accepted the connection but did not answer; it is tried again at the next pass.",
                               name);
    }
    return fmt::format("{}: {}.", name, error.text());
}

} // namespace ambro::sync
