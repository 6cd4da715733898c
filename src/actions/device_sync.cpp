/*
 * Joins the application to the sync worker through two channels held in DeviceSyncState: commands
 * go out through send_sync_command and events come back through drain_sync_events. With either
 * channel absent, its function returns at once, so a state without a worker can be used like a
 * live one. A pairing invite is a secret: it is typed into the InviteBuffer, taken out by
 * take_pairing_invite and passed to send_pair_command, with the room it leaves wiped. Pulled
 * snapshots only reach the library document as actions dispatched by import_pulled_action.
 */
#include "actions/device_sync.hpp"

#include "actions/action_contracts.hpp"
#include "actions/locked_pages.hpp"
#include "library/app_id.hpp"

#include "base/unicode.hpp"
#include "kesto_runtime/log.hpp"

#include <string.h>

#include <ctime>

namespace ambro {
namespace {

const kesto_runtime::log::Logger& app_logger()
{
    static const kesto_runtime::log::Logger instance("ambro::app");
    return instance;
}

// The whole room, not only what the text holds now: characters typed and then erased stay
// behind the text's end until they are overwritten.
void wipe_room(std::string& text)
{
    // Growing to exactly the capacity brings the hidden tail within size() without reallocating,
    // so the zeroing covers the original storage. With 20 characters in a room of 16384, all 16384
    // bytes are cleared, not 20.
    text.resize(text.capacity());
    ::explicit_bzero(text.data(), text.size());
    text.clear();
}

// Only Pair carries a secret; the other commands pass through untouched.
void wipe_command(SyncCommand& command)
{
    if (auto* pair = std::get_if<sync_command::Pair>(&command)) wipe_text(pair->invite);
}

} // namespace

DeviceSyncState placeholder_sync_state()
{
    DeviceSyncState state;
    state.status = SyncStatus{SyncStatusKind::Unavailable, "Start the live app to initialize device sync.", {}, {}};
    return state;
}

DeviceSyncState sync_unavailable_state(std::string message)
{
    DeviceSyncState state = placeholder_sync_state();
    state.status.text = std::move(message);
    return state;
}

// Sample data with no channels attached. The last sync is set relative to the clock, so it is 180
// seconds old whenever this runs. The status text is fixed and has to agree with the device list
// below: two records, one of them pending.
DeviceSyncState visual_sync_state()
{
    DeviceSyncState state;
    state.status.kind = SyncStatusKind::Ready;
    state.status.text = "Two devices are ready; one awaits your approval.";
    auto now = static_cast<std::int64_t>(std::time(nullptr));
    PeerRecord active{"6A:1C:92:7E:4B:80",
                      "Pixel phone",
                      false,
                      std::nullopt,
                      now - 180,
                      std::nullopt,
                      PeerDescriptor{"visual-active-key", {"192.0.2.10"}, 12315},
                      1};
    PeerRecord pending{"B5:73:0D:11:9A:CE",
                       "Living-room tablet",
                       true,
                       std::nullopt,
                       std::nullopt,
                       std::nullopt,
                       PeerDescriptor{"visual-pending-key", {"192.0.2.11"}, 12315},
                       0};
    state.status.devices = {std::move(active), std::move(pending)};
    state.status.own_key = "Zb7Nc3Lq9Hs5Wd2Gm8Ft";
    return state;
}

// Lock and text share one allocation, so a pointer to either can keep both alive.
struct InviteBuffer::Cell {
    std::mutex mutex;
    std::string text;
};

InviteBuffer::InviteBuffer()
{
    auto cell = std::make_unique<Cell>();
    // Reserving first fixes the address that is locked next. The text must stay within this
    // capacity: growth would move it to storage outside the locked range.
    cell->text.reserve(invite_room);
    const char* held = cell->text.data();
    // One byte more than the capacity, for the terminating null.
    std::size_t span = cell->text.capacity() + 1;
    bool locked = lock_pages(held, span);
    // The deleter runs when the last sharer lets go, whether that is the buffer or a pointer from
    // shared_text or shared_lock. The order matters: wipe while the pages are still locked, then
    // unlock, then free. Pages that could not be locked are not unlocked.
    cell_ = std::shared_ptr<Cell>(cell.release(), [held, span, locked](Cell* gone) {
        wipe_room(gone->text);
        if (locked) unlock_pages(held, span);
        delete gone;
    });
}

InviteBuffer::Locked InviteBuffer::lock() const { return Locked(cell_->mutex, cell_->text); }

// Points at the text but counts references to the whole cell, so the mutex guarding it lives as
// long.
std::shared_ptr<std::string> InviteBuffer::shared_text() const { return {cell_, &cell_->text}; }

std::shared_ptr<std::mutex> InviteBuffer::shared_lock() const { return {cell_, &cell_->mutex}; }

void wipe_text(std::string& text)
{
    // Covers the current length only, unlike wipe_room. The compiler may not drop explicit_bzero
    // as a dead store, as it could a memset.
    if (!text.empty()) ::explicit_bzero(text.data(), text.size());
    text.clear();
}

std::string take_pairing_invite(DeviceSyncState& state)
{
    auto text = state.invite.lock();
    // The trimmed text gets its own string before the room is wiped; input of spaces alone gives
    // an empty invite, which send_pair_command turns down.
    std::string invite(base::unicode::trim(*text));
    wipe_room(*text);
    return invite;
}

bool send_sync_command(DeviceSyncState& state, SyncCommand command)
{
    if (!state.commands) {
        wipe_command(command);
        return false;
    }
    auto sent = state.commands->try_send(std::move(command));
    // A refused command comes back inside the error, so the invite is wiped there; the local was
    // already moved from.
    if (!sent) wipe_command(sent.error().value);
    return sent.has_value();
}

bool send_pair_command(DeviceSyncState& state, std::string invite)
{
    if (invite.empty()) return false;
    return send_sync_command(state, sync_command::Pair{std::move(invite)});
}

bool send_approve_command(DeviceSyncState& state, std::string_view peer_id)
{
    return send_sync_command(state, sync_command::Approve{std::string(peer_id)});
}

bool send_revoke_command(DeviceSyncState& state, std::string_view peer_id)
{
    return send_sync_command(state, sync_command::Revoke{std::string(peer_id)});
}

DrainedSyncEvents drain_sync_events(DeviceSyncState& state)
{
    DrainedSyncEvents drained;
    if (!state.events) return drained;
    // Empties the queue in one call. Statuses collapse into the latest and repeated snapshot
    // requests into one flag, while every pulled snapshot is kept in arrival order.
    while (auto event = state.events->try_recv()) {
        if (auto* status = std::get_if<sync_event::Status>(&*event)) {
            if (status->status == state.status) continue;
            // Only a worker that could not start says Unavailable, as its last word.
            if (status->status.kind == SyncStatusKind::Unavailable) state.commands.reset();
            state.status = std::move(status->status);
            drained.status_changed = true;
        } else if (auto* pulled = std::get_if<sync_event::Pulled>(&*event)) {
            drained.pulled.push_back(std::move(pulled->snapshot));
        } else {
            drained.snapshot_wanted = true;
        }
    }
    return drained;
}

bool import_pulled_action(automerge::Document& document, const kesto_actions::ActionHost& host,
                          const AmbroAction& action)
{
    auto result =
        host.dispatch_with_context(document, action_label(app_id, device_sync_actor, action), encode_action(action));
    if (result) return true;
    // The refusal's message may quote the pulled payload: the log names its kind and where it
    // lies, never its value (the host has logged the same).
    const kesto_actions::ActionError& error = result.error();
    std::string refusal(error.kind_name());
    if (!error.path.empty()) refusal += " at " + error.path;
    app_logger().warn("refused a pulled Ambro device-sync action", {kesto_runtime::log::field("error", refusal)});
    return false;
}

// Revocation counts by presence, whatever time it holds. An empty list, or one with only pending
// or revoked devices, gives false.
bool has_approved_peer(const std::vector<PeerRecord>& peers)
{
    for (const PeerRecord& peer : peers)
        if (!peer.revoked_at && !peer.pending_approval) return true;
    return false;
}

} // namespace ambro
