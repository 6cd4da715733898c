#pragma once

// The owner-local watch history: an Automerge document per history owner, saved privately in the
// local data directory and never written over a file that could not be read.

#include "actions/owner_history_action.hpp"

#include "automerge/document.hpp"
#include "base/bytes.hpp"
#include "base/sha256.hpp"
#include "kesto_actions/action_host.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ambro {

inline constexpr std::size_t history_file_limit = std::size_t{4} << 20;
inline constexpr std::size_t history_compaction_threshold = std::size_t{512} << 10;
inline constexpr std::size_t history_compacted_entries = 50;

struct OwnerHistoryStore {
    automerge::Document document;
    // Absent for a store kept in memory only.
    std::optional<std::filesystem::path> path;
    // The file exists but could not be used: nothing may be written over it.
    bool recovery_required = false;
    // Why the last write failed while the document holds changes the file lacks; they are kept
    // and written by the next change or `save_unsaved_history`.
    std::optional<std::string> unsaved;
    // The file's bytes as this store last read or wrote them. Other bytes are another window's save,
    // which is merged in before the next write so that neither window's history is lost.
    std::optional<base::Sha256Digest> file_digest;
};

OwnerHistoryStore new_owner_history();
// Never fails: problems give a store in memory, in the recovery state when a file is in the way.
OwnerHistoryStore open_owner_history(std::string_view owner_key);
OwnerHistoryStore open_owner_history_in(const std::optional<std::filesystem::path>& data_dir,
                                        std::string_view owner_key);
std::filesystem::path owner_history_path(const std::filesystem::path& data_dir, std::string_view owner_key);

std::expected<void, std::string> persist_owner_history(const OwnerHistoryStore& store);
// Writes the changes a failed write left in memory; nothing to do when there are none.
std::expected<void, std::string> save_unsaved_history(OwnerHistoryStore& store);
void restore_owner_history(OwnerHistoryStore& store, base::ByteView snapshot);

// A host whose registry knows the owner-history contract.
kesto_actions::ActionHost owner_history_host();

// True when the action is in the document: saved, or kept in memory when the file could not be
// written (`unsaved` says why). False when it was refused, could not be compacted, or no file may
// be written (the recovery state); the document is then as it was before the action.
bool apply_owner_history_action(OwnerHistoryStore& store, const kesto_actions::ActionHost& host,
                                const OwnerHistoryAction& action);
// The same for several actions with one write; refused ones are skipped. False when none applied.
bool apply_owner_history_actions(OwnerHistoryStore& store, const kesto_actions::ActionHost& host,
                                 std::span<const OwnerHistoryAction> actions);

// Readers. Concurrent values resolve to the greatest (watched_at_ms, mutation_id).
bool legacy_migration_done(const automerge::Document& document);
std::uint64_t latest_history_clear(const automerge::Document& document);
// Entries newer than the latest clear, in key order; removals only when asked for.
std::vector<std::pair<std::string, HistoryEntryRecord>> history_rows(const automerge::Document& document,
                                                                     bool include_removed);
// The same readers over any map laid out like the history root ("clears", "entries"), such as
// the legacy per-owner map of the shared library document.
std::uint64_t latest_clear_in(const automerge::Document& document, const automerge::ObjId& owner);
std::vector<std::pair<std::string, HistoryEntryRecord>>
history_rows_in(const automerge::Document& document, const automerge::ObjId& owner, bool include_removed);

} // namespace ambro
