#include "worker.hpp"

#include "grayjay_transport.hpp"
#include "peer_store.hpp"
#include "subscription_merge.hpp"

#include "kesto_runtime/thread.hpp"
#include "kesto_safewrite/keep_aside.hpp"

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

// One failed device as a sentence for the status line.
std::string failure_text(const std::string& name, const SyncError& error)
{
    if (error.kind == SyncErrorKind::Unreachable) return fmt::format("{} {}", name, error.text());
    return fmt::format("{}: {}.", name, error.text());
}

// One device's part of a pass, done on the pass's own thread.
struct DeviceOutcome {
    std::string id;
    // What the pull brought; none when it failed.
    std::optional<PulledFromPeer> pulled;
    // The pull's or the push's failure.
    std::optional<SyncError> error;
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
            merge_pulled(pass_.merged, pulled);
            merge_links(pass_.merged.history, pass_.seen_history, pulled.history);
            if (pulled.settings) pass_.merged.settings = pulled.settings;
            adopt_name(*record, outcome.pulled->announced_name);
            if (!outcome.pulled->history_arrived && !outcome.error) pass_.without_history.push_back(record->name);
        }
        if (!outcome.error) {
            record->last_sync_at = unix_now_secs();
            record->last_error.reset();
            return;
        }
        record->last_error = outcome.error->text();
        ++pass_.failures;
        pass_.causes.push_back(failure_text(record->name, *outcome.error));
    }

    // Ends the pass under way; a Sync that came meanwhile starts the next unless `then_waiting` is false.
    void end_pass(bool then_waiting)
    {
        if (pass_thread_.joinable()) pass_thread_.join();
        PassState pass = std::exchange(pass_, PassState{});
        if (peers_writable_) {
            if (auto saved = save_peer_store(path_, peers_, rest_); !saved) {
                ++pass.failures;
                pass.causes.push_back(
                    fmt::format("The list of paired devices could not be saved: {}.", saved.error().text()));
                if (!peers_.empty()) peers_.front().last_error = saved.error().text();
            }
        }
        SyncSnapshot decided = decided_import(pass.merged, desktop_);
        if (!decided.subscriptions.empty() || !decided.history.empty() || decided.settings ||
            !decided.removed_subscriptions.empty())
            (void)events_.try_send(sync_event::Pulled{std::move(decided)});
        if (pass.failures == 0) {
            // A push is not acknowledged by the phone: the text says it was sent, no more.
            std::string done = "Pulled from every approved device; subscriptions sent.";
            // A phone sends its history only when it has some, so none is no failure; it is said.
            if (!pass.without_history.empty())
                done += fmt::format(" No watch history came from {}.", fmt::join(pass.without_history, ", "));
            post(SyncStatusKind::Ready, std::move(done));
        } else {
            std::string causes = fmt::format("{}", fmt::join(pass.causes, " "));
            post(SyncStatusKind::NeedsAttention,
                 pass.failures == 1 && pass.causes.size() == 1
                     ? causes
                     : fmt::format("{} devices could not sync. {}", pass.failures, causes));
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
            notes.push_back(fmt::format("The list of paired devices was damaged ({}); the copy saved before its last "
                                        "change is used, and the damaged file was kept as {}.",
                                        why, *aside));
        } else {
            notes.push_back(fmt::format("{}; the file was kept as {} and no device is paired.", why, *aside));
        }
    }

    void load_desktop_record(std::vector<std::string>& notes)
    {
        auto desktop = load_desktop_subscriptions(desktop_path_, unix_now_secs());
        desktop_ = std::move(desktop.record);
        desktop_saved_ = desktop.found && !desktop.changed;
        if (!desktop.damage) return;
        auto aside = keep_aside(desktop_path_);
        if (!aside) desktop_writable_ = false;
        std::string kept = aside ? fmt::format(" The damaged file was kept as {}.", *aside) : std::string();
        notes.push_back(desktop.from_previous
                            ? "The record of the channels subscribed and unsubscribed on this computer was damaged; "
                              "the copy saved before its last change is used." +
                                  kept
                            : "The record of the channels subscribed and unsubscribed on this computer could not be "
                              "read; channels unsubscribed here before now may come back from your devices." +
                                  kept);
    }

    SyncResult<void> save_peers(const std::vector<PeerRecord>& list)
    {
        if (!peers_writable_)
            return std::unexpected(peer_store_error("the list of paired devices is left as it was found, so changes to "
                                                    "it cannot be saved"));
        return save_peer_store(path_, list, rest_);
    }

    // A device still under the name pairing gave it takes the one it gives itself.
    void adopt_name(PeerRecord& record, std::string_view announced)
    {
        std::string name = shown_name(announced);
        if (!name.empty() && record.name == default_name(record.id)) record.name = std::move(name);
    }

    void pair(const std::string& invite)
    {
        post(SyncStatusKind::Pairing, "Waiting for approval on the other device…");
        auto paired = transport_->pair_with_invite(invite);
        if (!paired) return post_error(paired.error());
        const std::string& id = *paired;
        // An approved record with this id does not stop the scan: a later revoked one still counts.
        for (const PeerRecord& peer : peers_) {
            if (peer.id == id && (peer.revoked_at || peer.pending_approval)) {
                transport_->forget_peer(id);
                return post_error(revoked_error());
            }
        }
        auto descriptor = transport_->peer_descriptor(id);
        if (!descriptor) return post_error(peer_store_error("transport did not expose a public peer route"));
        std::vector<PeerRecord> copy = peers_;
        if (PeerRecord* existing = find_peer(copy, id)) {
            existing->descriptor = std::move(*descriptor);
            existing->pending_approval = true;
            existing->last_error.reset();
            adopt_name(*existing, transport_->announced_name(id));
        } else if (copy.size() >= max_paired_devices) {
            transport_->forget_peer(id);
            return post_error(peer_store_error("the approved-device limit has been reached"));
        } else {
            PeerRecord record;
            record.id = id;
            record.name = shown_name(transport_->announced_name(id));
            if (record.name.empty()) record.name = default_name(id);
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
        if (auto saved = save_peers(copy); !saved) return post_error(saved.error());
        if (auto restored = transport_->restore_peer(found->descriptor); !restored) return post_error(restored.error());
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
                            if (auto pushed = transport->push_subscriptions(
                                    id, outgoing_for(pulled->snapshot, snapshot, desktop));
                                !pushed)
                                outcome.error = pushed.error();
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
        observe_desktop_links(desktop_, snapshot.subscriptions, unix_now_secs(), snapshot.scope);
        if (!desktop_writable_ || (desktop_saved_ && desktop_ == before)) return std::nullopt;
        if (auto saved = save_desktop_subscriptions(desktop_path_, desktop_); !saved) return saved.error();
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
