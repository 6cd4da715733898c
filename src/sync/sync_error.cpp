#include "sync_error.hpp"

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
    return detail;
}

} // namespace ambro::sync
