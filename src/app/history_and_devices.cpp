/*
 * Keeps the owner's watch history and carries changes between it, the shared library document and
 * paired devices. Local changes go through apply_change, which writes to the history store, notes
 * whether a save is still owed and sets the error text on failure; refresh then decodes the store
 * into the shown model. The sync method is the path of each frame: it offers the first snapshot,
 * imports pulled ones, migrates old shared history, retries a failed save and refreshes last. The
 * owner key must be adopted before local changes are made, since their ids contain it.
 */
#include "app/history_and_devices.hpp"

#include "app/app_logger.hpp"
#include "app/device_import.hpp"

#include "screens/watch_player_state.hpp"
#include "stores/document_maps.hpp"
#include "stores/library_document.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>

namespace ambro::app {

bool is_valid_video_id(std::string_view id)
{
    if (id.empty() || id.size() > 256) return false;
    return std::ranges::none_of(id, [](char c) {
        // Plain char may be signed: without the cast a UTF-8 byte such as 0xC3 would compare as
        // -61, fall below 0x20 and be refused as a control character.
        auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7f || c == ' ' || c == '/' || c == '?' || c == '#' || c == '&';
    });
}
namespace {

// A key file that could not be read leaves the owner unknown: nothing may be saved under a stand-in.
OwnerHistoryStore open_history_of(const AppSetup& setup)
{
    OwnerIdentity owner = setup.owner();
    if (owner.key_unreadable)
        return OwnerHistoryStore{automerge::Document(), std::nullopt, true, std::nullopt, std::nullopt};
    return setup.open_history(owner.key);
}

} // namespace

HistoryAndDevices::HistoryAndDevices(HistoryProjection& shown, const AmbroModel& model, const AppSetup& setup,
                                     const kesto_actions::ActionHost& library_host, LibraryProjector& projector,
                                     Navigation& navigation)
    : shown_(shown), model_(model), setup_(setup), library_host_(library_host), projector_(projector),
      navigation_(navigation), history_(open_history_of(setup)), history_host_(owner_history_host()),
      devices_(placeholder_sync_state())
{
    adopt_owner_key();
    // Remembered apart from the store, so that a later failed change is still explained as a
    // history that could not be opened.
    open_failed_ = history_.recovery_required;
    if (open_failed_) shown_.error = std::string(history_open_failed_text);
}

void HistoryAndDevices::adopt_owner_key()
{
    OwnerIdentity owner = setup_.owner();
    shown_.owner = std::move(owner.key);
    if (owner.notice) (void)navigation_.add_lasting_notice(std::move(*owner.notice));
}

void HistoryAndDevices::start_in_memory()
{
    history_ = new_owner_history();
    open_failed_ = false;
}

bool HistoryAndDevices::apply_change(const OwnerHistoryAction& action)
{
    bool applied = apply_owner_history_action(history_, history_host_, action);
    note_write();
    if (applied) return true;
    shown_.error =
        std::string(open_failed_ || history_.recovery_required ? history_open_failed_text : history_save_failed_text);
    return false;
}

bool HistoryAndDevices::record_watched(const std::string& video_id)
{
    std::uint64_t now = this->now();
    // The clock is read once, so the entry's time and its id agree: owner k watching abc at 5000
    // gives k:watch:abc:5000.
    owner_history::SetEntry entry{video_id, now, true, fmt::format("{}:watch:{}:{}", shown_.owner, video_id, now)};
    if (!apply_change(entry)) return false;
    refresh();
    return true;
}

void HistoryAndDevices::remove_entry(const std::string& video_id)
{
    std::uint64_t now = this->now();
    // A removal is stored as an entry with presence false, not as a missing row. import_history
    // still finds the id and so does not bring the video back from a device.
    owner_history::SetEntry entry{video_id, now, false, fmt::format("{}:remove:{}:{}", shown_.owner, video_id, now)};
    if (apply_change(entry)) refresh();
}

void HistoryAndDevices::clear(bool with_notice)
{
    std::uint64_t now = this->now();
    if (!apply_change(owner_history::Clear{now, fmt::format("{}:clear:all:{}", shown_.owner, now)})) return;
    refresh();
    if (with_notice) navigation_.push_notice("Watch history cleared for this profile");
}

void HistoryAndDevices::note_write()
{
    std::optional<std::string> problem;
    if (history_.unsaved) {
        // Each failed try moves the next one on from the current time: a failure at 5000 waits
        // until 6000, and another there until 7000.
        retry_at_ = now() + retry_ms;
        problem = fmt::format("Your watch history could not be saved ({}). It is kept and saving is tried again.",
                              *history_.unsaved);
    }
    // After a save that worked the problem is empty and differs from the shown text, which takes
    // the message away. The same problem again marks nothing as changed.
    if (problem == shown_.unsaved) return;
    shown_.unsaved = std::move(problem);
    changed_ = true;
}

void HistoryAndDevices::retry_save()
{
    if (!history_.unsaved || now() < retry_at_) return;
    (void)save_unsaved_history(history_);
    note_write();
}

std::optional<std::string> HistoryAndDevices::save_for_quit()
{
    // Quitting does not wait for retry_at_, as no later frame would come to try again.
    if (!history_.unsaved) return std::nullopt;
    (void)save_unsaved_history(history_);
    note_write();
    return shown_.unsaved;
}

void HistoryAndDevices::sync(automerge::Document* document, bool library_fresh, bool services_started)
{
    // Only the first document sets these flags; the library_fresh of later frames is ignored. This
    // comes before the first offer, which reads them to choose its scope.
    if (document && !library_seen_) {
        library_seen_ = true;
        library_fresh_ = library_fresh;
        library_partial_ = document->left_out() > 0;
    }
    if (services_started && !snapshot_sent_) {
        snapshot_sent_ = true;
        (void)offer_snapshot();
    }
    auto drained = drain_sync_events(devices_);
    if (drained.status_changed) changed_ = true;
    if (drained.snapshot_wanted) (void)offer_snapshot();
    for (const auto& snapshot : drained.pulled) {
        // Each snapshot is decided against what the ones before it left in the library.
        if (document && &snapshot != &drained.pulled.front() && projector_.read(*document)) changed_ = true;
        if (document) import_snapshot(*document, snapshot);
        if (import_history(snapshot)) changed_ = true;
    }
    // The loop reads the library before the second and later snapshots, so the last one is still
    // unread here. Three pulled snapshots cost three reads, a single one costs one.
    if (document && !drained.pulled.empty() && projector_.read(*document)) changed_ = true;
    if (document && !legacy_migration_done(history_.document)) migrate_legacy(*document);
    retry_save();
    refresh();
}

bool HistoryAndDevices::offer_snapshot()
{
    // Partial is tested first and wins over Fresh, so a document read only in part is not offered
    // as a new library.
    SyncSnapshot snapshot = sync_snapshot_from_model(model_, setup_.endpoints);
    // Without the library document, or with what could be read of it, the model is not the library.
    if (!library_seen_ || library_partial_)
        snapshot.scope = SnapshotScope::Partial;
    else if (library_fresh_)
        snapshot.scope = SnapshotScope::Fresh;
    bool sent = send_sync_command(devices_, sync_command::Sync{std::move(snapshot)});
    // The worker takes commands in order: once it has the fresh offer, later ones compare against
    // what that one left.
    if (sent) library_fresh_ = false;
    return sent;
}

void HistoryAndDevices::import_snapshot(automerge::Document& document, const SyncSnapshot& snapshot)
{
    const auto& endpoints = setup_.endpoints;
    PulledSubscriptions subscriptions = pulled_subscriptions(model_, snapshot, endpoints);
    // The library is read again once the frame's snapshots are in, not after each change: a read
    // costs the whole library.
    for (std::string& link : subscriptions.added)
        import_pulled_action(document, library_host_, action::SetSubscription{std::move(link), true});
    for (std::string& entry : subscriptions.removed)
        import_pulled_action(document, library_host_, action::SetSubscription{std::move(entry), false});
    if (!snapshot.settings) return;
    const LibrarySettings& pulled = *snapshot.settings;
    for (SettingFlag flag : all_setting_flags) {
        bool value = flag_value(pulled, flag);
        if (flag_value(model_.library.settings, flag) != value)
            import_pulled_action(document, library_host_, action::SetSetting{flag, value});
    }
    const auto& qualities = screens::watch::resolution_options;
    if (std::ranges::find(qualities, pulled.preferred_quality) != qualities.end() &&
        pulled.preferred_quality != model_.library.settings.preferred_quality)
        import_pulled_action(document, library_host_, action::SetPreferredQuality{pulled.preferred_quality});
    for (SponsorCategory category : all_sponsor_categories) {
        auto theirs = pulled.sponsor_categories.find(api_key(category));
        // A category the snapshot does not name keeps its local value, while one missing here is
        // taken from the snapshot.
        if (theirs == pulled.sponsor_categories.end()) continue;
        auto ours = model_.library.settings.sponsor_categories.find(api_key(category));
        if (ours == model_.library.settings.sponsor_categories.end() || ours->second != theirs->second)
            import_pulled_action(document, library_host_, action::SetSponsorCategory{category, theirs->second});
    }
}

bool HistoryAndDevices::import_history(const SyncSnapshot& snapshot)
{
    // The times are read with the index of snapshot.history, so both must keep the same order and
    // length.
    std::vector<std::uint64_t> times = pulled_watch_times(snapshot, now());
    std::vector<OwnerHistoryAction> entries;
    // Against the whole history, removed entries included: a pull never brings back what is here.
    std::set<std::string, std::less<>> seen;
    for (auto& [id, record] : history_rows(history_.document, true)) seen.insert(std::move(id));
    for (std::size_t i = 0; i < snapshot.history.size(); ++i) {
        auto id = video_id_from_history_item(snapshot.history[i], setup_.endpoints);
        // The insert both tests and marks the id, so the first mention in a snapshot wins. With a
        // held and a, b, b pulled, one entry is made: b with its first time.
        if (!id || !seen.insert(*id).second) continue;
        std::uint64_t watched = times[i];
        // Made in place: g++ 12 takes a moved variant's other alternatives for uninitialised.
        entries.emplace_back(std::in_place_type<owner_history::SetEntry>, *id, watched, true,
                             fmt::format("{}:device-sync:{}:{}", shown_.owner, *id, watched));
    }
    if (entries.empty()) return false;
    // One write for the round.
    bool applied = apply_owner_history_actions(history_, history_host_, entries);
    note_write();
    if (!applied && history_.recovery_required) shown_.error = std::string(history_open_failed_text);
    // True for a store that needs recovery as well, because the error text set above has to be
    // drawn.
    return applied || history_.recovery_required;
}

void HistoryAndDevices::migrate_legacy(const automerge::Document& document)
{
    auto ambro = child_map(document, automerge::ObjId::root(), "ambro");
    auto shared = ambro ? child_map(document, *ambro, "private_history") : std::nullopt;
    auto owner = shared ? child_map(document, *shared, shown_.owner) : std::nullopt;
    // The completion mark is not written here, so later frames look again and a map that arrives
    // afterwards is still migrated.
    if (!owner) return;
    std::size_t malformed = 0;
    for (const auto& [video_id, record] : history_rows_in(document, *owner, true)) {
        // Other replicas wrote these: a malformed id stays behind like any other from outside.
        if (!is_valid_video_id(video_id)) {
            ++malformed;
            continue;
        }
        // Built from the old record alone, the id is the same on each pass, also when an earlier
        // pass stopped halfway. Removed rows come along as removed.
        owner_history::SetEntry entry{video_id, record.watched_at_ms, record.present,
                                      fmt::format("legacy:{}", record.mutation_id)};
        if (!apply_change(entry)) return;
    }
    if (malformed > 0)
        logger().warn("left legacy shared history entries with malformed video ids behind",
                      {kesto_runtime::log::field("count", malformed)});
    logger().warn(
        "migrated legacy shared Ambro history locally; existing shared replicas and exports cannot be recalled");
    // Written last: a failed entry returns before it, and the next sync goes through the rows
    // again.
    if (apply_change(owner_history::LegacyMigrationComplete{})) changed_ = true;
}

void HistoryAndDevices::refresh()
{
    // Decoding every entry costs time in proportion to the history on every idle frame.
    auto heads = history_.document.heads();
    // Both halves matter: new heads mean the store changed, and a different list means the model
    // was changed from elsewhere and must be set again.
    if (read_ && read_->first == heads && read_->second == shown_.video_ids) return;
    ++decodes_;
    std::map<std::string, std::uint64_t, std::less<>> entries;
    for (auto& [id, record] : history_rows(history_.document, false)) entries.emplace(id, record.watched_at_ms);
    // An empty result with no history root leaves the shown list alone; with the root there, the
    // history is really empty and the list is emptied too.
    if (!entries.empty() || child_map(history_.document, automerge::ObjId::root(), owner_history_root_key)) {
        auto before = shown_.video_ids;
        shown_.set_from_entries(entries);
        if (shown_.video_ids != before) changed_ = true;
    }
    read_.emplace(std::move(heads), shown_.video_ids);
}

} // namespace ambro::app
