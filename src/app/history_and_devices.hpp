#pragma once

// The owner's watch history and what paired devices bring: the history store and its owner key,
// its writes and their retries, the device-sync link, the snapshots offered to it and the pulls
// imported into the history and the shared library.

#include "app/library_projector.hpp"
#include "app/navigation.hpp"
#include "app/setup.hpp"

#include "actions/device_sync.hpp"
#include "actions/owner_history_action.hpp"
#include "library/model.hpp"
#include "stores/history_store.hpp"

#include <automerge/document.hpp>
#include <kesto_actions/action_host.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ambro::app {

// Ids come from cards, links and other devices: an empty or malformed one opens and records nothing.
// Non-empty, at most 256 bytes, no control characters, spaces or link punctuation.
bool is_valid_video_id(std::string_view id);

inline constexpr std::string_view history_open_failed_text =
    "Watch history couldn't be opened. The existing local file was preserved; new history will not save. "
    "Restore or replace it in Ambro's local data folder, then restart.";
inline constexpr std::string_view history_save_failed_text =
    "Watch history could not be saved locally. Your shared library was not changed; retry after checking local "
    "storage.";

class HistoryAndDevices {
public:
    // Watch history a failed write kept in memory is written again this often, and at quit.
    static constexpr std::uint64_t retry_ms = 1000;

    // Opens the owner's history through the setup's hooks and shows it in `shown`, the model's
    // history piece; pulled library changes go through `library_host` onto the shared document,
    // and `projector` shows its answer. Notices go through `navigation`.
    HistoryAndDevices(HistoryProjection& shown, const AmbroModel& model, const AppSetup& setup,
                      const kesto_actions::ActionHost& library_host, LibraryProjector& projector,
                      Navigation& navigation);

    const OwnerHistoryStore& store() const { return history_; }
    // How often the store was read into the model: once per change, not per frame.
    std::size_t decodes() const { return decodes_; }
    bool unsaved() const { return history_.unsaved.has_value(); }
    // Something the page shows changed since the last take.
    bool changed() const { return changed_; }
    bool take_changed() { return std::exchange(changed_, false); }

    // Reads the history owner key, and what the user must be told about it.
    void adopt_owner_key();
    // A history of its own in memory, for a model handed in whole.
    void start_in_memory();

    bool apply_change(const OwnerHistoryAction& action);
    // Records the video as watched now; whether the store took it.
    bool record_watched(const std::string& video_id);
    void remove_entry(const std::string& video_id);
    void clear(bool with_notice);
    // Writes what a failed write kept; the problem that remains, if any.
    std::optional<std::string> save_for_quit();

    const DeviceSyncState& devices() const { return devices_; }
    DeviceSyncState& devices_mut() { return devices_; }
    void start_devices() { devices_ = setup_.start_sync(); }
    // Offers the library to device sync as it is now; whether the worker took it.
    bool offer_snapshot();
    // One frame: the library document as the frame brings it, whether the services run. Offers the
    // first snapshot, imports what devices pulled, migrates the old shared history, retries a
    // failed write and reads the store into the model.
    void sync(automerge::Document* document, bool library_fresh, bool services_started);

private:
    void import_snapshot(automerge::Document& document, const SyncSnapshot& snapshot);
    bool import_history(const SyncSnapshot& snapshot);
    void migrate_legacy(const automerge::Document& document);
    void refresh();
    // After every write: schedules the next try while changes wait, and tells the user.
    void note_write();
    void retry_save();
    std::uint64_t now() const { return setup_.clock(); }

    HistoryProjection& shown_;
    const AmbroModel& model_;
    const AppSetup& setup_;
    const kesto_actions::ActionHost& library_host_;
    LibraryProjector& projector_;
    Navigation& navigation_;
    OwnerHistoryStore history_;
    kesto_actions::ActionHost history_host_;
    bool open_failed_ = false;
    // The store's heads and the list read from it at the last refresh.
    std::optional<std::pair<automerge::Heads, std::vector<std::string>>> read_;
    std::size_t decodes_ = 0;
    std::uint64_t retry_at_ = 0;
    DeviceSyncState devices_;
    bool snapshot_sent_ = false;
    // Whether a library document has reached `sync`, and whether it started afresh this run; a
    // fresh one is offered as such until the worker has taken one offer. One read only in part
    // (a newer version saved what this one cannot read) is offered as partial, always.
    bool library_seen_ = false;
    bool library_fresh_ = false;
    bool library_partial_ = false;
    bool changed_ = false;
};

} // namespace ambro::app
