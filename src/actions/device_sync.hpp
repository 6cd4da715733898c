#pragma once

// The application's side of device sync: the records it exchanges with the sync worker and the
// handle that commands it and drains its events. The worker itself lives elsewhere.

#include "actions/action.hpp"
#include "library/records.hpp"

#include "kesto_actions/action_host.hpp"
#include "kesto_runtime/channel.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace automerge {
class Document;
}

namespace ambro {

enum class SyncStatusKind : std::uint8_t { Unavailable, Ready, Pairing, Syncing, NeedsAttention };

// How to reach a paired device.
struct PeerDescriptor {
    std::string public_key;
    std::vector<std::string> addresses;
    std::int32_t port = 0;
    friend bool operator==(const PeerDescriptor&, const PeerDescriptor&) = default;
    // The peers file's form; defined where that file is read and written.
    static constexpr auto json_schema();
};

// One paired device. Times are Unix seconds.
struct PeerRecord {
    std::string id;
    std::string name;
    bool pending_approval = false;
    std::optional<std::int64_t> revoked_at;
    std::optional<std::int64_t> last_sync_at;
    std::optional<std::string> last_error;
    PeerDescriptor descriptor;
    std::int64_t approved_at = 0;
    friend bool operator==(const PeerRecord&, const PeerRecord&) = default;
    static constexpr auto json_schema();
};

struct SyncStatus {
    SyncStatusKind kind = SyncStatusKind::Unavailable;
    std::string text;
    std::vector<PeerRecord> devices;
    std::optional<std::string> own_key;
    friend bool operator==(const SyncStatus&, const SyncStatus&) = default;

    bool available() const { return kind != SyncStatusKind::Unavailable; }
};

// What the desktop knows of a channel it offers, beyond its link.
struct SyncChannel {
    std::string name;
    // The same channel's other links, such as its handle's beside its id's.
    std::vector<std::string> other_links;
    friend bool operator==(const SyncChannel&, const SyncChannel&) = default;
};

// Offered: how far an offered snapshot's subscriptions stand for the library as its user left it.
enum class SnapshotScope : std::uint8_t {
    // Some subscription could not be offered: a channel missing from the list says nothing.
    Partial,
    // Every subscription the library holds is offered: a channel missing was unsubscribed here.
    Whole,
    // The library started afresh this run (its file was missing or unreadable): what the desktop
    // held before is no guide to what its user removed.
    Fresh,
};

struct SyncSnapshot {
    std::vector<std::string> subscriptions;
    std::vector<std::string> history;
    std::optional<LibrarySettings> settings;
    // Unsubscribed channel links with the Unix seconds of the unsubscription. Pulled: what a device
    // removed there; offered: what this desktop removed. A removal counts against a subscription
    // of the same channel only when it is newer.
    std::map<std::string, std::int64_t> removed_subscriptions = {};
    // Pulled: when a device's subscription began (Unix seconds), by link. Pushed: when this
    // desktop's began.
    std::map<std::string, std::int64_t> subscribed_at = {};
    // Pulled: when a device's user watched a history link (Unix seconds), by link, where the
    // device's record says so.
    std::map<std::string, std::int64_t> watched_at = {};
    // Offered: names and other links of the subscribed channels, by link.
    std::map<std::string, SyncChannel> channels = {};
    SnapshotScope scope = SnapshotScope::Partial;
    friend bool operator==(const SyncSnapshot&, const SyncSnapshot&) = default;
};

namespace sync_command {
struct Pair {
    std::string invite;
};
struct Approve {
    std::string peer_id;
};
struct Revoke {
    std::string peer_id;
};
struct Sync {
    SyncSnapshot snapshot;
};
} // namespace sync_command

using SyncCommand = std::variant<sync_command::Pair, sync_command::Approve, sync_command::Revoke, sync_command::Sync>;

namespace sync_event {
struct Status {
    SyncStatus status;
};
struct Pulled {
    SyncSnapshot snapshot;
};
// The periodic pass wants the application's data as it is now; answered with a Sync command.
struct SnapshotWanted {};
} // namespace sync_event

using SyncEvent = std::variant<sync_event::Status, sync_event::Pulled, sync_event::SnapshotWanted>;

inline constexpr std::size_t sync_command_capacity = 8;

// Room for the longest invite the transport reads; the input grows no further.
inline constexpr std::size_t invite_room = 16'384;

// The pairing invite as the user types it: text shared with the settings screen's invite input and
// guarded by a lock. Its room for an invite is kept in locked memory where the system allows (out
// of swap) and wiped, all of it, when the invite is taken and when the last holder lets go.
class InviteBuffer {
public:
    // The text, held under the buffer's lock while this lives.
    class Locked {
    public:
        std::string& operator*() const { return *text_; }
        std::string* operator->() const { return text_; }

    private:
        friend class InviteBuffer;
        Locked(std::mutex& mutex, std::string& text) : lock_(mutex), text_(&text) {}
        std::unique_lock<std::mutex> lock_;
        std::string* text_;
    };

    // An empty buffer with room for an invite.
    InviteBuffer();
    Locked lock() const;
    // The text for the settings input, sharing the buffer, and the lock the input holds while it
    // reads or edits it.
    std::shared_ptr<std::string> shared_text() const;
    std::shared_ptr<std::mutex> shared_lock() const;

private:
    struct Cell;
    std::shared_ptr<Cell> cell_;
};

struct DeviceSyncState {
    // Absent when no worker runs: every command then answers false.
    std::optional<kesto_runtime::Sender<SyncCommand>> commands;
    std::optional<kesto_runtime::Receiver<SyncEvent>> events;
    SyncStatus status;
    InviteBuffer invite;
};

struct DrainedSyncEvents {
    bool status_changed = false;
    bool snapshot_wanted = false;
    std::vector<SyncSnapshot> pulled;
};

DeviceSyncState placeholder_sync_state();
// A state without worker whose status text is the message.
DeviceSyncState sync_unavailable_state(std::string message);
DeviceSyncState visual_sync_state();

// Overwrites the bytes with zeros before emptying, so the secret does not linger in freed memory.
void wipe_text(std::string& text);
// The trimmed invite; the buffer is wiped.
std::string take_pairing_invite(DeviceSyncState& state);

bool send_sync_command(DeviceSyncState& state, SyncCommand command);
// An empty invite sends nothing. The invite is wiped whether or not it was sent.
bool send_pair_command(DeviceSyncState& state, std::string invite);
bool send_approve_command(DeviceSyncState& state, std::string_view peer_id);
bool send_revoke_command(DeviceSyncState& state, std::string_view peer_id);

DrainedSyncEvents drain_sync_events(DeviceSyncState& state);

// Dispatches an action built from pulled data onto the shared library document; whether the
// document took it. A refusal is logged and leaves the document as it was.
bool import_pulled_action(automerge::Document& document, const kesto_actions::ActionHost& host,
                          const AmbroAction& action);

bool has_approved_peer(const std::vector<PeerRecord>& peers);

} // namespace ambro
