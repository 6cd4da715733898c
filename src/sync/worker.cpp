#include "worker.hpp"

#include "grayjay_transport.hpp"
#include "peer_store.hpp"
#include "subscription_merge.hpp"

#include "kesto_safewrite/keep_aside.hpp"

#include <fmt/format.h>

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

class Worker {
public:
    Worker(kesto_runtime::Sender<SyncEvent> events, std::filesystem::path path, std::string own_key,
           std::unique_ptr<DeviceSyncTransport> transport)
        : events_(std::move(events)), path_(std::move(path)),
          desktop_path_(path_.parent_path() / "grayjay-desktop-subscriptions.json"), own_key_(std::move(own_key)),
          transport_(std::move(transport))
    {
    }

    bool start()
    {
        auto loaded = load_peer_store(path_);
        std::optional<std::string> trouble;
        if (!loaded) {
            auto aside = keep_aside(path_);
            if (!aside) {
                send_status(SyncStatusKind::NeedsAttention, loaded.error().text(), {});
                return false;
            }
            trouble = fmt::format("{}; the file was kept as {} and no device is paired.", loaded.error().text(), *aside);
        } else {
            peers_ = std::move(*loaded);
        }
        auto desktop = load_desktop_subscriptions(desktop_path_, desktop_found_);
        if (desktop) {
            desktop_ = std::move(*desktop);
        } else {
            // Started afresh, the desktop's channels count as older than anything a device says.
            desktop_found_ = false;
            auto aside = keep_aside(desktop_path_);
            if (!trouble)
                trouble = aside ? fmt::format("{}; the file was kept as {}.", desktop.error().text(), *aside)
                                : desktop.error().text();
        }
        for (PeerRecord& peer : peers_) {
            if (!is_approved(peer)) continue;
            if (auto restored = transport_->restore_peer(peer.descriptor); !restored) {
                peer.last_error = restored.error().text();
                if (!trouble) trouble = fmt::format("Could not restore {}: {}", peer.name, restored.error().text());
            }
        }
        if (trouble) post(SyncStatusKind::NeedsAttention, *trouble);
        else post(SyncStatusKind::Ready, has_approved_peer(peers_) ? "Approved devices are ready to sync."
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
                } else {
                    sync_pass(each.snapshot);
                }
            },
            command);
    }

    // A quiet spell: the application is asked for today's data, which comes back as a Sync.
    void rerun()
    {
        if (last_snapshot_) (void)events_.try_send(sync_event::SnapshotWanted{});
    }

private:
    void send_status(SyncStatusKind kind, std::string text, std::vector<PeerRecord> devices)
    {
        (void)events_.try_send(sync_event::Status{SyncStatus{kind, std::move(text), std::move(devices), own_key_}});
    }

    void post(SyncStatusKind kind, std::string text) { send_status(kind, std::move(text), peers_); }
    void post_error(const SyncError& error) { post(SyncStatusKind::NeedsAttention, error.text()); }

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
        } else if (copy.size() >= max_paired_devices) {
            transport_->forget_peer(id);
            return post_error(peer_store_error("the approved-device limit has been reached"));
        } else {
            PeerRecord record;
            record.id = id;
            record.name = "Grayjay " + id.substr(0, 8);
            record.descriptor = std::move(*descriptor);
            record.approved_at = unix_now_secs();
            record.pending_approval = true;
            copy.push_back(std::move(record));
        }
        if (auto saved = save_peer_store(path_, copy); !saved) return post_error(saved.error());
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
        if (auto saved = save_peer_store(path_, copy); !saved) return post_error(saved.error());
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
        if (auto saved = save_peer_store(path_, copy); !saved) return post_error(saved.error());
        peers_ = std::move(copy);
        transport_->forget_peer(peer_id);
        post(SyncStatusKind::Ready, "Device revoked. Its key can no longer sync.");
    }

    void sync_pass(const SyncSnapshot& snapshot)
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
        SyncSnapshot merged;
        std::unordered_set<std::string> seen_history;
        std::size_t failures = unsaved ? 1 : 0;
        for (const std::string& id : ids) {
            auto outcome = pull_and_push(id, snapshot, merged, seen_history);
            PeerRecord* record = find_peer(peers_, id);
            if (outcome) {
                if (record) {
                    record->last_sync_at = unix_now_secs();
                    record->last_error.reset();
                }
            } else {
                if (record) record->last_error = outcome.error().text();
                ++failures;
            }
        }
        if (auto saved = save_peer_store(path_, peers_); !saved) {
            ++failures;
            if (!peers_.empty()) peers_.front().last_error = saved.error().text();
        }
        SyncSnapshot decided = decided_import(merged, desktop_);
        if (!decided.subscriptions.empty() || !decided.history.empty() || decided.settings ||
            !decided.removed_subscriptions.empty())
            (void)events_.try_send(sync_event::Pulled{std::move(decided)});
        // A push is not acknowledged by the phone: the text says it was sent, no more.
        if (failures == 0) post(SyncStatusKind::Ready, "Pulled from every approved device; subscriptions sent.");
        else post(SyncStatusKind::NeedsAttention, fmt::format("{} device operation(s) failed.", failures));
    }

    // Folds the desktop's links into its record, saved when it changed.
    std::optional<SyncError> observe(const SyncSnapshot& snapshot)
    {
        DesktopSubscriptions before = desktop_;
        observe_desktop_links(desktop_, snapshot.subscriptions, unix_now_secs(), !desktop_found_);
        if (desktop_found_ && desktop_ == before) return std::nullopt;
        if (auto saved = save_desktop_subscriptions(desktop_path_, desktop_); !saved) return saved.error();
        desktop_found_ = true;
        return std::nullopt;
    }

    SyncResult<void> pull_and_push(const std::string& id, const SyncSnapshot& snapshot, SyncSnapshot& merged,
                                   std::unordered_set<std::string>& seen_history)
    {
        auto pulled = transport_->sync_with_peer(id);
        if (!pulled) return std::unexpected(pulled.error());
        merge_pulled(merged, *pulled);
        merge_links(merged.history, seen_history, pulled->history);
        if (pulled->settings) merged.settings = pulled->settings;
        return transport_->push_subscriptions(id, outgoing_for(*pulled, snapshot, desktop_));
    }

    kesto_runtime::Sender<SyncEvent> events_;
    std::filesystem::path path_;
    std::filesystem::path desktop_path_;
    std::string own_key_;
    std::unique_ptr<DeviceSyncTransport> transport_;
    std::vector<PeerRecord> peers_;
    bool last_snapshot_ = false;
    DesktopSubscriptions desktop_;
    bool desktop_found_ = false;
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
    for (;;) {
        auto command = commands.recv_timeout(settings.idle_wait);
        if (command) {
            worker.handle(*command);
            continue;
        }
        if (command.error() == kesto_runtime::RecvError::Closed) return;
        worker.rerun();
    }
}

} // namespace ambro::sync
