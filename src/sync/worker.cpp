#include "worker.hpp"

#include "grayjay_transport.hpp"
#include "peer_store.hpp"
#include "subscription_merge.hpp"

#include "kesto_runtime/thread.hpp"
#include "kesto_safewrite/keep_aside.hpp"
#include "kesto_safewrite/keep_previous.hpp"
#include "kesto_safewrite/update_lock.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <mutex>
#include <semaphore>
#include <set>
#include <thread>
#include <unordered_set>

namespace ambro::sync {
namespace {

bool is_approved(const PeerRecord& peer) { return !peer.revoked_at && !peer.pending_approval; }

// Appends what is new, in arrival order; `seen` holds what the list already has.
void merge_links(std::vector<std::string>& into, std::unordered_set<std::string>& seen,
                 const std::vector<std::string>& links)
{
    for (const std::string& link : links)
        if (seen.insert(link).second) into.push_back(link);
}

// Renames an unreadable file out of the way, never over another; the new name, or none.
std::optional<std::string> keep_aside(const std::filesystem::path& path)
{
    auto aside = kesto_safewrite::keep_aside(path);
    if (!aside) return std::nullopt;
    return aside->filename().string();
}

PeerRecord* find_peer(std::vector<PeerRecord>& peers, const std::string& id)
{
    for (PeerRecord& peer : peers)
        if (peer.id == id) return &peer;
    return nullptr;
}

std::string default_name(const std::string& id) { return "Grayjay " + id.substr(0, 8); }

// A name a device gave itself, fit to show: no control characters, trimmed, at most 64 bytes.
std::string shown_name(std::string_view announced)
{
    std::string name;
    for (char c : announced) {
        auto byte = static_cast<unsigned char>(c);
        name.push_back(byte < 0x20 || byte == 0x7f ? ' ' : c);
    }
    auto first = name.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    name = name.substr(first, name.find_last_not_of(' ') - first + 1);
    return announced_name(name);
}

// Names as a list in a sentence: "A", "A and B", "A, B and C".
std::string joined_names(const std::vector<std::string>& names)
{
    if (names.size() <= 1) return names.empty() ? std::string() : names.front();
    std::vector<std::string> first(names.begin(), names.end() - 1);
    return fmt::format("{} and {}", fmt::join(first, ", "), names.back());
}

std::string channel_count(std::size_t count) { return fmt::format("{} channel{}", count, count == 1 ? "" : "s"); }

std::string megabytes(std::size_t bytes, bool floor)
{
    return fmt::format("{}{:.1f} MB", floor ? "over " : "", static_cast<double>(bytes) / 1e6);
}

// One device's part of a pass, done on the pass's own thread.
struct DeviceOutcome {
    std::string id;
    // What the pull brought; none when it failed.
    std::optional<PulledFromPeer> pulled;
    // The pull's or the push's failure.
    std::optional<SyncError> error;
    // Nothing was pushed: the desktop holds no channel the device may take.
    bool nothing_pushed = false;
    // The desktop's removals the device still holds, left waiting by a push that could not go.
    std::size_t removals_waiting = 0;
};
struct PassEnded {};
struct CommandsClosed {};

// What the worker's thread takes in order: the window's commands and a running pass's steps.
using Inbox = std::variant<SyncCommand, DeviceOutcome, PassEnded, CommandsClosed>;

// Devices revoked while a pass runs: the pass leaves them out from then on.
class PassCancels {
public:
    void add(const std::string& id)
    {
        std::lock_guard lock(mutex_);
        ids_.insert(id);
    }
    bool contains(const std::string& id) const
    {
        std::lock_guard lock(mutex_);
        return ids_.contains(id);
    }

private:
    mutable std::mutex mutex_;
    std::set<std::string> ids_;
};

// What a running pass has gathered so far, on the worker's thread.
struct PassState {
    SyncSnapshot merged;
    std::unordered_set<std::string> seen_history;
    std::size_t failures = 0;
    std::vector<std::string> causes;
    std::vector<std::string> without_history;
    // Devices whose history was too large to take, as sentences.
    std::vector<std::string> too_large;
    bool pushed_any = false;
    std::size_t removals_waiting = 0;
    std::size_t held_back = 0;
};

class Worker {
public:
    Worker(kesto_runtime::Sender<SyncEvent> events, std::filesystem::path path, std::string own_key,
           std::unique_ptr<DeviceSyncTransport> transport)
        : events_(std::move(events)), path_(std::move(path)),
          desktop_path_(path_.parent_path() / "grayjay-desktop-subscriptions.json"), own_key_(std::move(own_key)),
          transport_(std::move(transport))
    {
    }
    ~Worker()
    {
        if (pass_thread_.joinable()) pass_thread_.join();
    }

    void set_inbox(kesto_runtime::Sender<Inbox> inbox) { inbox_.emplace(std::move(inbox)); }
    bool pass_running() const { return pass_thread_.joinable(); }

    bool start()
    {
        auto loaded = load_peer_store(path_);
        if (!loaded) {
            send_status(SyncStatusKind::NeedsAttention, loaded.error().text(), {});
            return false;
        }
        std::vector<std::string> notes;
        peers_ = std::move(loaded->peers);
        rest_ = std::move(loaded->rest);
        if (loaded->damage) note_damaged_peers(*loaded, notes);
        if (loaded->newer_version) {
            // Written again, it would lose what the newer version keeps there.
            peers_writable_ = false;
            notes.push_back(peers_.empty()
                                ? fmt::format("The list of paired devices was saved by a newer version of this program "
                                              "(version {}) and none of its devices could be read here; the file is "
                                              "left as it is.",
                                              *loaded->newer_version)
                                : fmt::format("The list of paired devices was saved by a newer version of this program "
                                              "(version {}); its devices sync, but changes to the list are not saved "
                                              "and the file is left as it is.",
                                              *loaded->newer_version));
        }
        if (loaded->left_out == 1)
            notes.push_back("One paired device could not be read and is left out; its record is kept in the file, and "
                            "the other devices sync as before.");
        else if (loaded->left_out > 1)
            notes.push_back(fmt::format("{} paired devices could not be read and are left out; their records are kept "
                                        "in the file, and the other devices sync as before.",
                                        loaded->left_out));
        load_desktop_record(notes);
        for (PeerRecord& peer : peers_) {
            if (!is_approved(peer)) continue;
            if (auto restored = transport_->restore_peer(peer.descriptor); !restored) {
                peer.last_error = restored.error().text();
                notes.push_back(fmt::format("Could not restore {}: {}", peer.name, restored.error().text()));
            }
        }
        if (!notes.empty())
            post(SyncStatusKind::NeedsAttention, fmt::format("{}", fmt::join(notes, " ")));
        else
            post(SyncStatusKind::Ready, has_approved_peer(peers_)
                                            ? "Approved devices are ready to sync."
                                            : "Paste a Grayjay pairing invite to add your first device.");
        return true;
    }

    void handle(SyncCommand& command)
    {
        std::visit(
            [&](auto& each) {
                using T = std::decay_t<decltype(each)>;
                if constexpr (std::is_same_v<T, sync_command::Pair>) {
                    pair(each.invite);
                    wipe_text(each.invite);
                } else if constexpr (std::is_same_v<T, sync_command::Approve>) {
                    approve(each.peer_id);
                } else if constexpr (std::is_same_v<T, sync_command::Revoke>) {
                    revoke(each.peer_id);
                } else if (pass_running()) {
                    // The newest data wins: it runs once the pass under way has ended.
                    waiting_snapshot_ = std::move(each.snapshot);
                } else {
                    start_pass(std::move(each.snapshot));
                }
            },
            command);
    }

    // A quiet spell: the application is asked for today's data, which comes back as a Sync.
    void rerun()
    {
        if (last_snapshot_ && !pass_running()) (void)events_.try_send(sync_event::SnapshotWanted{});
    }

    void take(DeviceOutcome& outcome)
    {
        PeerRecord* record = find_peer(peers_, outcome.id);
        // Revoked or paired anew while its pull ran: what it sent is dropped.
        if (!record || !is_approved(*record)) return;
        if (outcome.pulled) {
            const SyncSnapshot& pulled = outcome.pulled->snapshot;
            note_clock_ahead(desktop_, pulled, unix_now_secs());
            // The record was lost: what this device held at its sync before that was offered to
            // this desktop then, and may have been unsubscribed here since.
            if (desktop_.lost_at && record->last_sync_at && *record->last_sync_at < *desktop_.lost_at)
                pass_.held_back += hold_back_offered(desktop_, pulled, *record->last_sync_at);
            merge_pulled(pass_.merged, pulled);
            merge_links(pass_.merged.history, pass_.seen_history, pulled.history);
            if (pulled.settings) pass_.merged.settings = pulled.settings;
            adopt_name(*record, outcome.pulled->announced_name);
            if (!outcome.pulled->history_arrived && !outcome.error) pass_.without_history.push_back(record->name);
            if (outcome.pulled->history_too_large)
                pass_.too_large.push_back(
                    fmt::format("The watch history from {} was too large ({}) and was not taken.", record->name,
                                megabytes(*outcome.pulled->history_too_large, outcome.pulled->history_size_is_floor)));
        }
        if (!outcome.error) {
            record->last_sync_at = unix_now_secs();
            record->last_error.reset();
            pass_.pushed_any = pass_.pushed_any || !outcome.nothing_pushed;
            pass_.removals_waiting = std::max(pass_.removals_waiting, outcome.removals_waiting);
            return;
        }
        std::string said = device_failure_text(record->name, *outcome.error);
        record->last_error = said;
        ++pass_.failures;
        pass_.causes.push_back(std::move(said));
    }

    // Ends the pass under way; a Sync that came meanwhile starts the next unless `then_waiting` is false.
    void end_pass(bool then_waiting)
    {
        if (pass_thread_.joinable()) pass_thread_.join();
        PassState pass = std::exchange(pass_, PassState{});
        if (peers_writable_) {
            if (auto saved = save_peers(peers_); !saved) {
                ++pass.failures;
                pass.causes.push_back(
                    fmt::format("The list of paired devices could not be saved: {}.", saved.error().text()));
                if (!peers_.empty()) peers_.front().last_error = saved.error().text();
            }
        }
        if (desktop_writable_ && desktop_ != pass_start_desktop_) {
            if (auto saved = save_merged_desktop_subscriptions(desktop_path_, desktop_, desktop_base_); !saved) {
                ++pass.failures;
                pass.causes.push_back(fmt::format("The record of this computer's subscriptions could not be saved: {}.",
                                                  saved.error().text()));
            }
        }
        SyncSnapshot decided = decided_import(pass.merged, desktop_);
        if (!decided.subscriptions.empty() || !decided.history.empty() || decided.settings ||
            !decided.removed_subscriptions.empty())
            (void)events_.try_send(sync_event::Pulled{std::move(decided)});
        // What every pass says beside its outcome.
        std::vector<std::string> notes = std::move(pass.too_large);
        if (pass.removals_waiting > 0)
            notes.push_back(fmt::format("Your unsubscribe from {} reaches your phones once this computer subscribes "
                                        "to a channel again.",
                                        channel_count(pass.removals_waiting)));
        if (pass.held_back > 0)
            notes.push_back(fmt::format("{} from your phones {} not added here: {} there at their last sync before "
                                        "this computer's record of unsubscribes was lost, so {} may have been "
                                        "unsubscribed here. Subscribe here to keep {}.",
                                        channel_count(pass.held_back), pass.held_back == 1 ? "was" : "were",
                                        pass.held_back == 1 ? "it was" : "they were",
                                        pass.held_back == 1 ? "it" : "they", pass.held_back == 1 ? "it" : "them"));
        if (pass.failures == 0) {
            // A push is not acknowledged by the phone: the text says it was sent, no more.
            std::string done = pass.pushed_any             ? "Pulled from every approved device; subscriptions sent."
                               : pass.removals_waiting > 0 ? "Pulled from every approved device."
                                                           : "Pulled from every approved device; this computer has no "
                                                             "subscriptions to send.";
            // A phone sends its history only when it has some, so none is no failure; it is said.
            if (!pass.without_history.empty())
                done += fmt::format(" No watch history came from {}.", fmt::join(pass.without_history, ", "));
            for (const std::string& note : notes) done += " " + note;
            post(SyncStatusKind::Ready, std::move(done));
        } else {
            std::string causes = fmt::format("{}", fmt::join(pass.causes, " "));
            std::string text = pass.failures == 1 && pass.causes.size() == 1
                                   ? causes
                                   : fmt::format("{} devices could not sync. {}", pass.failures, causes);
            for (const std::string& note : notes) text += " " + note;
            post(SyncStatusKind::NeedsAttention, std::move(text));
        }
        if (then_waiting && waiting_snapshot_) start_pass(*std::exchange(waiting_snapshot_, std::nullopt));
    }

private:
    void send_status(SyncStatusKind kind, std::string text, std::vector<PeerRecord> devices)
    {
        (void)events_.try_send(sync_event::Status{SyncStatus{kind, std::move(text), std::move(devices), own_key_}});
    }

    void post(SyncStatusKind kind, std::string text) { send_status(kind, std::move(text), peers_); }
    void post_error(const SyncError& error) { post(SyncStatusKind::NeedsAttention, error.text()); }

    void note_damaged_peers(const LoadedPeerStore& loaded, std::vector<std::string>& notes)
    {
        std::string why = loaded.damage->text();
        auto aside = keep_aside(path_);
        if (!aside) {
            // Written over, the only copy of what it held would be gone.
            peers_writable_ = false;
            notes.push_back(fmt::format("The list of paired devices could not be read ({}) nor moved aside; it is left "
                                        "as it is and changes to it are not saved.",
                                        why));
        } else if (loaded.from_previous) {
            std::string note = fmt::format("The list of paired devices was damaged ({}); the copy saved before its "
                                           "last change is used, and the damaged file was kept as {}.",
                                           why, *aside);
            // An approval may be the change that copy lacks: the devices it shows as waiting say so.
            std::vector<std::string> waiting;
            for (const PeerRecord& peer : peers_)
                if (peer.pending_approval && !peer.revoked_at) waiting.push_back(peer.name);
            if (!waiting.empty())
                note += fmt::format(" In that copy {} {} approval: approve {} again if you had approved {}.",
                                    joined_names(waiting), waiting.size() == 1 ? "awaits" : "await",
                                    waiting.size() == 1 ? "it" : "them", waiting.size() == 1 ? "it" : "them");
            notes.push_back(std::move(note));
        } else {
            std::error_code error;
            bool had_copy = std::filesystem::exists(kesto_safewrite::previous_path(path_), error);
            notes.push_back(fmt::format(
                "The list of paired devices could not be read, {}; the file was kept as {}. "
                "Pair your devices again.",
                had_copy ? "nor the copy saved before its last change" : "and no earlier copy of it was kept", *aside));
        }
    }

    void load_desktop_record(std::vector<std::string>& notes)
    {
        auto desktop = load_desktop_subscriptions(desktop_path_, unix_now_secs());
        desktop_ = std::move(desktop.record);
        desktop_base_ = std::move(desktop.as_found);
        desktop_saved_ = desktop.found && !desktop.changed;
        // A record that begins now sees channels held since a time it cannot know.
        first_sight_ = !desktop.found || (desktop.damage && !desktop.from_previous);
        if (desktop.newer_version) {
            // Written again, it would lose what the newer version keeps there.
            desktop_writable_ = false;
            notes.push_back(fmt::format("The record of the channels subscribed and unsubscribed on this computer was "
                                        "saved by a newer version of this program (version {}); it is used as far as "
                                        "it can be read, and changes to it are not saved.",
                                        *desktop.newer_version));
        }
        if (!desktop.damage) return;
        auto aside = keep_aside(desktop_path_);
        if (!aside) desktop_writable_ = false;
        std::string kept = aside ? fmt::format(" The damaged file was kept as {}.", *aside) : std::string();
        notes.push_back(desktop.from_previous
                            ? "The record of the channels subscribed and unsubscribed on this computer was damaged; "
                              "the copy saved before its last change is used." +
                                  kept
                            : "The record of the channels subscribed and unsubscribed on this computer could not be "
                              "read, nor the copy saved before its last change; channels your phones had at their "
                              "last sync are not added here again." +
                                  kept);
    }

    // Saves `list` with what another window saved meanwhile merged into it, so that neither
    // window's pairings, approvals and revocations are lost; `list` then holds the merge.
    SyncResult<void> save_peers(std::vector<PeerRecord>& list)
    {
        if (!peers_writable_)
            return std::unexpected(peer_store_error("the list of paired devices is left as it was found, so changes to "
                                                    "it cannot be saved"));
        // Another window's save between this read and this rename would be written over: saves take turns.
        auto turn = kesto_safewrite::UpdateLock::take(path_, kesto_safewrite::background_patience);
        if (!turn) return std::unexpected(peer_store_error(turn.error().message()));
        PeerFileRest rest = rest_;
        std::vector<PeerRecord> before = peers_;
        if (auto saved = load_peer_store(path_); saved && !saved->damage) {
            if (saved->newer_version)
                return std::unexpected(peer_store_error("a newer version of this program saved the list of paired "
                                                        "devices since; it is left as it is"));
            merge_peer_records(list, rest, *saved);
        }
        if (auto saved = save_peer_store(path_, list, rest); !saved) return saved;
        rest_ = std::move(rest);
        adopt_others(before, list);
        return {};
    }

    // Devices another window approved are reached from here too; those it revoked no longer.
    void adopt_others(const std::vector<PeerRecord>& before, const std::vector<PeerRecord>& list)
    {
        for (const PeerRecord& peer : list) {
            const PeerRecord* known = nullptr;
            for (const PeerRecord& each : before)
                if (each.id == peer.id) known = &each;
            bool was_approved = known && is_approved(*known);
            if (is_approved(peer) && !was_approved) {
                (void)transport_->restore_peer(peer.descriptor);
            } else if (was_approved && peer.revoked_at) {
                cancels_->add(peer.id);
                transport_->forget_peer(peer.id);
            }
        }
    }

    // A name no other device of the list has: a second phone of the same model adds its key's
    // first letters.
    std::string distinct_name(std::string name, const std::string& id, const std::vector<PeerRecord>& list) const
    {
        for (const PeerRecord& other : list)
            if (other.id != id && other.name == name) return fmt::format("{} ({})", name, id.substr(0, 4));
        return name;
    }

    // A device still under the name pairing gave it takes the one it gives itself.
    void adopt_name(PeerRecord& record, std::string_view announced)
    {
        std::string name = shown_name(announced);
        if (!name.empty() && record.name == default_name(record.id))
            record.name = distinct_name(std::move(name), record.id, peers_);
    }

    void pair(const std::string& invite)
    {
        post(SyncStatusKind::Pairing, "Waiting for approval on the other device…");
        auto paired = transport_->pair_with_invite(invite);
        if (!paired) return post_error(paired.error());
        const std::string& id = *paired;
        auto descriptor = transport_->peer_descriptor(id);
        if (!descriptor) return post_error(peer_store_error("transport did not expose a public peer route"));
        std::vector<PeerRecord> copy = peers_;
        if (PeerRecord* existing = find_peer(copy, id)) {
            // Already waiting: the invite's route is kept, and the user is told where it waits.
            bool waiting = existing->pending_approval && !existing->revoked_at;
            existing->descriptor = std::move(*descriptor);
            existing->pending_approval = true;
            existing->last_error.reset();
            if (existing->revoked_at) {
                // A pairing the user starts with a fresh invite re-admits a revoked device, once
                // it is approved again; the approval time orders this decision after the revocation.
                existing->revoked_at.reset();
                existing->approved_at = unix_now_secs();
            }
            adopt_name(*existing, transport_->announced_name(id));
            std::string name = existing->name;
            if (auto saved = save_peers(copy); !saved) return post_error(saved.error());
            peers_ = std::move(copy);
            if (waiting)
                return post(SyncStatusKind::Ready, fmt::format("{} already waits for your approval: review its "
                                                               "fingerprint and approve access.",
                                                               name));
            return post(SyncStatusKind::Ready, "Device authenticated. Review its fingerprint and approve access.");
        } else if (copy.size() >= max_paired_devices) {
            transport_->forget_peer(id);
            return post_error(peer_store_error("the approved-device limit has been reached"));
        } else {
            PeerRecord record;
            record.id = id;
            record.name = shown_name(transport_->announced_name(id));
            record.name = record.name.empty() ? default_name(id) : distinct_name(std::move(record.name), id, copy);
            record.descriptor = std::move(*descriptor);
            record.approved_at = unix_now_secs();
            record.pending_approval = true;
            copy.push_back(std::move(record));
        }
        if (auto saved = save_peers(copy); !saved) return post_error(saved.error());
        peers_ = std::move(copy);
        post(SyncStatusKind::Ready, "Device authenticated. Review its fingerprint and approve access.");
    }

    void approve(const std::string& peer_id)
    {
        std::vector<PeerRecord> copy = peers_;
        PeerRecord* found = nullptr;
        for (PeerRecord& peer : copy)
            if (peer.id == peer_id && !peer.revoked_at) {
                found = &peer;
                break;
            }
        if (!found) return;
        found->pending_approval = false;
        found->approved_at = unix_now_secs();
        // The save may append what another window saved, moving the records; it never reorders them.
        auto at = static_cast<std::size_t>(found - copy.data());
        if (auto saved = save_peers(copy); !saved) return post_error(saved.error());
        if (auto restored = transport_->restore_peer(copy[at].descriptor); !restored)
            return post_error(restored.error());
        peers_ = std::move(copy);
        post(SyncStatusKind::Ready, "Device approved. Sync is ready.");
    }

    void revoke(const std::string& peer_id)
    {
        std::vector<PeerRecord> copy = peers_;
        PeerRecord* found = find_peer(copy, peer_id);
        if (!found) return;
        found->revoked_at = unix_now_secs();
        found->last_error.reset();
        if (auto saved = save_peers(copy); !saved) return post_error(saved.error());
        peers_ = std::move(copy);
        cancels_->add(peer_id);
        transport_->forget_peer(peer_id);
        post(SyncStatusKind::Ready, "Device revoked. Its key can no longer sync.");
    }

    // The devices are reached on a thread of the pass's own, so that the window's commands are
    // served meanwhile; their outcomes come back through the inbox in order.
    void start_pass(SyncSnapshot snapshot)
    {
        last_snapshot_ = true;
        std::optional<SyncError> unsaved = observe(snapshot);
        std::vector<std::string> ids = approved_peer_ids(peers_);
        // Nothing to reach: the status and the peers file stay as they are.
        if (ids.empty()) {
            if (unsaved) post_error(*unsaved);
            return;
        }
        post(SyncStatusKind::Syncing, "Syncing approved devices…");
        pass_ = PassState{};
        if (unsaved) {
            ++pass_.failures;
            pass_.causes.push_back(
                fmt::format("The record of this computer's subscriptions could not be saved: {}.", unsaved->text()));
        }
        cancels_ = std::make_shared<PassCancels>();
        pass_start_desktop_ = desktop_;
        try {
            pass_thread_ = kesto_runtime::spawn_named(
                "ambro-gj-pass", [transport = transport_.get(), ids = std::move(ids), snapshot = std::move(snapshot),
                                  desktop = desktop_, inbox = *inbox_, cancels = cancels_]() mutable {
                    for (const std::string& id : ids) {
                        if (cancels->contains(id)) continue;
                        DeviceOutcome outcome{id, std::nullopt, std::nullopt};
                        auto pulled = transport->sync_with_peer(id);
                        if (!pulled) {
                            outcome.error = pulled.error();
                        } else {
                            // Nothing goes to a device whose pull broke: it could restore what its user removed.
                            note_clock_ahead(desktop, pulled->snapshot, unix_now_secs());
                            SyncSnapshot outgoing = outgoing_for(pulled->snapshot, snapshot, desktop);
                            // The phone cannot take a list without a subscription: removals then wait.
                            if (outgoing.subscriptions.empty()) {
                                outcome.nothing_pushed = true;
                                outcome.removals_waiting = removals_waiting(pulled->snapshot, desktop);
                            } else if (auto pushed = transport->push_subscriptions(id, outgoing); !pushed) {
                                outcome.error = pushed.error();
                            }
                            outcome.pulled = std::move(*pulled);
                        }
                        (void)inbox.send(Inbox{std::move(outcome)});
                    }
                    (void)inbox.send(Inbox{PassEnded{}});
                });
        } catch (const std::exception&) {
            pass_ = PassState{};
            post(SyncStatusKind::NeedsAttention, "Could not start a sync pass.");
        }
    }

    // Folds the desktop's links into its record, saved when it changed.
    std::optional<SyncError> observe(const SyncSnapshot& snapshot)
    {
        DesktopSubscriptions before = desktop_;
        observe_desktop_links(desktop_, snapshot.subscriptions, unix_now_secs(), snapshot.scope, first_sight_);
        first_sight_ = false;
        if (!desktop_writable_ || (desktop_saved_ && desktop_ == before)) return std::nullopt;
        if (auto saved = save_merged_desktop_subscriptions(desktop_path_, desktop_, desktop_base_); !saved)
            return saved.error();
        desktop_saved_ = true;
        return std::nullopt;
    }

    kesto_runtime::Sender<SyncEvent> events_;
    std::optional<kesto_runtime::Sender<Inbox>> inbox_;
    std::filesystem::path path_;
    std::filesystem::path desktop_path_;
    std::string own_key_;
    std::unique_ptr<DeviceSyncTransport> transport_;
    std::vector<PeerRecord> peers_;
    PeerFileRest rest_;
    // False when the file is left as it was found (a newer version's, or damaged and not movable).
    bool peers_writable_ = true;
    bool last_snapshot_ = false;
    DesktopSubscriptions desktop_;
    // The file holds `desktop_` as it is.
    bool desktop_saved_ = false;
    bool desktop_writable_ = true;
    // The record has not seen the library yet: what it sees first was held since it cannot know when.
    bool first_sight_ = false;
    // The record as this window last read or wrote it: what another window changed since is merged.
    DesktopSubscriptions desktop_base_;
    // The record as a pass began, to tell whether the pass changed it.
    DesktopSubscriptions pass_start_desktop_;
    std::thread pass_thread_;
    PassState pass_;
    std::shared_ptr<PassCancels> cancels_ = std::make_shared<PassCancels>();
    std::optional<SyncSnapshot> waiting_snapshot_;
};

} // namespace

std::vector<std::string> approved_peer_ids(const std::vector<PeerRecord>& peers)
{
    std::vector<std::string> ids;
    for (const PeerRecord& peer : peers)
        if (is_approved(peer)) ids.push_back(peer.id);
    return ids;
}

void device_sync_worker_main(kesto_runtime::Receiver<SyncCommand> commands, kesto_runtime::Sender<SyncEvent> events,
                             std::filesystem::path peers_path, std::string own_key,
                             std::unique_ptr<DeviceSyncTransport> transport, WorkerSettings settings)
{
    Worker worker(std::move(events), std::move(peers_path), std::move(own_key), std::move(transport));
    if (!worker.start()) return;
    auto inbox = kesto_runtime::UnboundedChannel<Inbox>::open();
    worker.set_inbox(inbox.sender);
    // One command at a time leaves the window's channel: while one waits here, the channel
    // holds the rest and a full one refuses more, as when nothing ran beside the worker.
    auto handled = std::make_shared<std::binary_semaphore>(1);
    std::thread forwarder = kesto_runtime::spawn_named(
        "ambro-gj-commands", [commands = std::make_shared<kesto_runtime::Receiver<SyncCommand>>(std::move(commands)),
                              inbox = inbox.sender, handled]() mutable {
            for (;;) {
                handled->acquire();
                auto command = commands->recv();
                if (!command) break;
                if (!inbox.send(Inbox{std::move(*command)})) return;
            }
            (void)inbox.send(Inbox{CommandsClosed{}});
        });
    bool closing = false;
    while (!closing || worker.pass_running()) {
        auto input = inbox.receiver.recv_timeout(settings.idle_wait);
        if (!input) {
            if (input.error() == kesto_runtime::RecvError::Closed) break;
            if (!closing) worker.rerun();
            continue;
        }
        std::visit(
            [&](auto& each) {
                using T = std::decay_t<decltype(each)>;
                if constexpr (std::is_same_v<T, SyncCommand>) {
                    worker.handle(each);
                    handled->release();
                } else if constexpr (std::is_same_v<T, DeviceOutcome>) {
                    worker.take(each);
                } else if constexpr (std::is_same_v<T, PassEnded>) {
                    worker.end_pass(!closing);
                } else {
                    closing = true;
                }
            },
            *input);
    }
    forwarder.join();
}

} // namespace ambro::sync
