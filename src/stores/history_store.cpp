/*
 * Keeps one watch history per owner as an Automerge document in memory and mirrors it to a private
 * file that several windows may write. Opening loads the file, or gives an empty store whose
 * missing path stops later writes. Applying actions dispatches them into the document, takes the
 * file's update lock, merges in what another window saved, compacts when the result is large, then
 * writes. The file digest ties document and file together: it tells whether the bytes on disk are
 * already part of the document. The readers at the end settle concurrent values and hide what a
 * clear covers.
 */
#include "stores/history_store.hpp"

#include "actions/action_contracts.hpp"
#include "library/app_id.hpp"
#include "stores/document_maps.hpp"
#include "stores/history_writer.hpp"

#include "automerge/fold.hpp"
#include "automerge/transaction.hpp"
#include "blake3/blake3.hpp"
#include "kesto_locations/locations.hpp"
#include "kesto_runtime/log.hpp"
#include "kesto_safewrite/owned_file.hpp"
#include "kesto_safewrite/safewrite.hpp"
#include "kesto_safewrite/stale_temporaries.hpp"
#include "kesto_safewrite/update_lock.hpp"

#include <fmt/format.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <system_error>

namespace ambro {
namespace {

namespace log = kesto_runtime::log;

const log::Logger& logger()
{
    static const log::Logger instance("ambro::history_store");
    return instance;
}

// Dropping the path is what protects the file: with no path and the recovery flag set,
// `write_owner_history` returns an error before it touches the disk, and a change applied to this
// store is rolled back.
OwnerHistoryStore recovery_store(const std::filesystem::path& path, std::string_view error)
{
    logger().warn("owner history recovery required; refusing to overwrite existing store",
                  {log::field("path", path.string()), log::field("error", error)});
    return OwnerHistoryStore{automerge::Document(), std::nullopt, true, std::nullopt, std::nullopt};
}

// The file's bytes, or why it cannot be used; `info` is its status without following a link.
std::expected<base::Bytes, std::string> read_history_file(const std::filesystem::path& path, const struct stat& info)
{
    // Size and ownership are judged from the status before the file is opened. The device and
    // inode of that status go along with the read, so that it is tied to the file that was
    // checked.
    if (auto checked = kesto_safewrite::check_owned_regular(info, history_file_limit); !checked)
        return std::unexpected(checked.error());
    return kesto_safewrite::read_owned_file(
        path, kesto_safewrite::OwnedFileRead{.max_bytes = history_file_limit,
                                             .expected = kesto_safewrite::FileIdentity{info.st_dev, info.st_ino},
                                             .enforce_private_mode = true});
}

// Merges in what another window saved to the file since this store last read or wrote it. A file
// that cannot be read or merged is not written over.
std::expected<void, std::string> take_in_history_file(OwnerHistoryStore& store)
{
    if (!store.path) return {};
    // A missing file has nothing to merge and counts as success, so the write that follows creates
    // it. Any other status failure stops that write.
    struct stat info {};
    if (::lstat(store.path->c_str(), &info) != 0)
        return errno == ENOENT ? std::expected<void, std::string>{}
                               : std::unexpected(std::system_category().message(errno));
    auto bytes = read_history_file(*store.path, info);
    if (!bytes) return std::unexpected(bytes.error());
    auto digest = base::sha256(*bytes);
    // Equal bytes are this store's own last read or write, so parsing and merging are skipped. A
    // store without a digest never compares equal and so merges whatever file it finds.
    if (digest == store.file_digest) return {};
    auto other = automerge::Document::load(*bytes, {history_file_limit});
    if (!other) return std::unexpected(fmt::format("history file changed elsewhere: {}", other.error().message));
    if (auto merged = store.document.merge(*other); !merged)
        return std::unexpected(fmt::format("history file changed elsewhere: {}", merged.error().message));
    // The maps both windows made before they met would show only one window's entries.
    if (auto folded = automerge::fold_concurrent_maps(store.document); !folded)
        return std::unexpected(fmt::format("history file changed elsewhere: {}", folded.error().message));
    // Set only once merge and fold have both succeeded. After a failure the old digest stays, so
    // the next attempt sees the file as foreign again instead of writing over it.
    store.file_digest = digest;
    return {};
}

// Another window's save between this store's read and its rename would be written over: saves of
// the file take turns. A write waits briefly; one that finds the file still busy stays unsaved.
using Turn = std::optional<kesto_safewrite::UpdateLock>;
// The lock lives in the returned value, so the caller must keep that value until its write is
// done. A store without a path gets an empty turn, which counts as success.
std::expected<Turn, std::string> take_turn(const OwnerHistoryStore& store)
{
    constexpr std::chrono::milliseconds patience{200};
    if (!store.path) return Turn{};
    auto turn = kesto_safewrite::UpdateLock::take(*store.path, patience);
    if (turn) return Turn{std::move(*turn)};
    // Only a lock still held after the 200 ms gets the message about another window; other lock
    // failures keep the system's own words.
    if (turn.error() == std::errc::resource_unavailable_try_again)
        return std::unexpected("another window is saving the history file");
    return std::unexpected(turn.error().message());
}

// Accepts digits only, over the whole text: "250" gives 250, while "", "25x", "-1" and a number
// above the 64-bit range give nothing.
std::optional<std::uint64_t> decimal(std::string_view text)
{
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// Orders by time and then by mutation id, so (5, "b") is below (6, "a") but above (5, "a"). The id
// breaks ties, which lets windows holding the same values pick the same winner.
bool entry_less(const HistoryEntryRecord& a, const HistoryEntryRecord& b)
{
    return std::tie(a.watched_at_ms, a.mutation_id) < std::tie(b.watched_at_ms, b.mutation_id);
}

// Two windows that wrote one key concurrently leave both values in the document. The greatest by
// `entry_less` wins, whatever order `get_all` lists them in; values that are not text or do not
// parse are passed over. Nothing is returned when no value can be read.
std::optional<HistoryEntryRecord> resolve_entry(const automerge::Document& document, const automerge::ObjId& entries,
                                                std::string_view key)
{
    auto values = document.get_all(entries, key);
    if (!values) return std::nullopt;
    std::optional<HistoryEntryRecord> best;
    for (const auto& value : *values) {
        auto text = text_value(value);
        if (!text) continue;
        auto record = history_entry_from_json(*text);
        if (record && (!best || entry_less(*best, *record))) best = std::move(*record);
    }
    return best;
}

std::optional<automerge::ObjId> history_root(const automerge::Document& document)
{
    return child_map(document, automerge::ObjId::root(), owner_history_root_key);
}

// Builds a new document from the current state alone, which sheds the accumulated change history
// that makes the old one large. Everything goes through the normal writer, so the layout stays the
// one the readers expect. An error abandons the new document and leaves the given one untouched.
std::expected<automerge::Document, std::string> compacted(const automerge::Document& document)
{
    const std::uint64_t latest_clear = latest_history_clear(document);
    // Without removals: removed entries, and those the latest clear covers, are not carried over.
    auto rows = history_rows(document, false);
    // Newest first, with equal times ordered by key so that the cut below does not depend on
    // chance. Of 80 rows the 50 most recent survive.
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        if (a.second.watched_at_ms != b.second.watched_at_ms) return a.second.watched_at_ms > b.second.watched_at_ms;
        return a.first < b.first;
    });
    if (rows.size() > history_compacted_entries) rows.resize(history_compacted_entries);

    // A fresh actor: the compacted changes must not reuse (actor, seq) pairs of the old history.
    automerge::Document fresh(automerge::ActorId::random());
    auto transaction = fresh.transaction();
    for (const auto& [video_id, record] : rows) {
        auto applied = history_document_writer().apply(
            owner_history::SetEntry{video_id, record.watched_at_ms, true, record.mutation_id}, transaction);
        if (!applied) return std::unexpected(applied.error().text());
    }
    // Zero stands for no clear. The clear is carried over although the rows it hid are gone,
    // because it must still hide old entries that a later merge brings in. Its id comes from its
    // time, so a clear at 1700 is stored under "compacted-clear:1700".
    if (latest_clear != 0) {
        auto applied = history_document_writer().apply(
            owner_history::Clear{latest_clear, fmt::format("compacted-clear:{}", latest_clear)}, transaction);
        if (!applied) return std::unexpected(applied.error().text());
    }
    // Without this the new document would report the legacy migration as still to be done.
    if (legacy_migration_done(document)) {
        auto applied = history_document_writer().apply(owner_history::LegacyMigrationComplete{}, transaction);
        if (!applied) return std::unexpected(applied.error().text());
    }
    transaction.commit();
    return fresh;
}

} // namespace

OwnerHistoryStore new_owner_history() { return OwnerHistoryStore{}; }

// The file name is the hex hash of the owner key, so slashes or other odd characters in a key
// cannot affect the path, and each key keeps finding the same file.
std::filesystem::path owner_history_path(const std::filesystem::path& data_dir, std::string_view owner_key)
{
    return data_dir / "kesto" / "ambro" / "history" /
           fmt::format("{}.automerge", blake3::hash_hex(base::as_bytes(owner_key)));
}

OwnerHistoryStore open_owner_history(std::string_view owner_key)
{
    return open_owner_history_in(kesto_locations::data_dir(), owner_key);
}

OwnerHistoryStore open_owner_history_in(const std::optional<std::filesystem::path>& data_dir,
                                        std::string_view owner_key)
{
    // No data directory gives a store that lives in memory without the recovery flag, so its
    // writes succeed by doing nothing.
    if (!data_dir) return new_owner_history();
    std::filesystem::path path = owner_history_path(*data_dir, owner_key);
    // Writers killed mid-save leave their temporary files; nothing else removes them.
    kesto_safewrite::remove_stale_temporaries(path);
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        // The first use of this owner: the path is kept, so the first save creates the file.
        if (errno == ENOENT) return OwnerHistoryStore{automerge::Document(), path, false, std::nullopt, std::nullopt};
        logger().warn("could not inspect owner history store; persistence disabled",
                      {log::field("path", path.string()), log::field("error", std::system_category().message(errno))});
        return OwnerHistoryStore{automerge::Document(), std::nullopt, true, std::nullopt, std::nullopt};
    }
    auto bytes = read_history_file(path, info);
    if (!bytes) return recovery_store(path, bytes.error());
    auto document = automerge::Document::load(*bytes, {history_file_limit});
    if (!document) return recovery_store(path, document.error().message);
    // The digest of the bytes just loaded spares the first save from merging the same file into
    // itself.
    return OwnerHistoryStore{std::move(*document), std::move(path), false, std::nullopt, base::sha256(*bytes)};
}

namespace {

std::expected<void, std::string> write_owner_history(const OwnerHistoryStore& store, base::ByteView bytes)
{
    // Two kinds of store have no path: a recovery store must report that nothing was saved, while
    // a memory-only store has nothing to save and succeeds.
    if (!store.path) {
        if (store.recovery_required) return std::unexpected("owner history persistence is disabled pending recovery");
        return {};
    }
    if (!store.path->has_parent_path()) return std::unexpected("history path has no parent");
    if (auto folder = kesto_safewrite::ensure_private_folder(store.path->parent_path()); !folder) return folder;
    // The same limit that reading applies: a larger file could be written but not opened again.
    if (bytes.size() > history_file_limit) return std::unexpected("history store exceeds its size limit");
    auto written = kesto_safewrite::write_creating_parent_with_mode(*store.path, bytes, 0600);
    if (!written) return std::unexpected(written.error().message());
    return {};
}

} // namespace

// Writes the document as it stands: it takes no turn, merges nothing and leaves `file_digest` and
// `unsaved` as they were.
std::expected<void, std::string> persist_owner_history(const OwnerHistoryStore& store)
{
    if (!store.path) return write_owner_history(store, {});
    return write_owner_history(store, store.document.save());
}

std::expected<void, std::string> save_unsaved_history(OwnerHistoryStore& store)
{
    if (!store.unsaved) return {};
    // The turn is held until the function returns, so no other window that takes turns can save
    // between the merge and the write.
    auto turn = take_turn(store);
    std::expected<void, std::string> saved = turn ? take_in_history_file(store) : std::unexpected(turn.error());
    // Serialized after the merge, so the bytes hold both windows' entries.
    base::Bytes bytes = store.document.save();
    if (saved) saved = write_owner_history(store, bytes);
    if (!saved) {
        // The newest reason replaces the old one; the changes stay in the document for another
        // try.
        store.unsaved = saved.error();
        return saved;
    }
    store.unsaved.reset();
    store.file_digest = base::sha256(bytes);
    return {};
}

// The snapshot is loaded in full before the document is replaced, so an unreadable one leaves the
// current document in place. The path, digest and unsaved reason are not touched.
void restore_owner_history(OwnerHistoryStore& store, base::ByteView snapshot)
{
    auto document = automerge::Document::load(snapshot);
    if (!document) {
        logger().error("could not restore owner history after persistence failure",
                       {log::field("restore_error", document.error().message)});
        return;
    }
    store.document = std::move(*document);
}

kesto_actions::ActionHost owner_history_host()
{
    kesto_actions::ActionRegistry registry;
    register_owner_history_contract(registry, history_document_writer());
    return kesto_actions::ActionHost(std::move(registry));
}

bool apply_owner_history_action(OwnerHistoryStore& store, const kesto_actions::ActionHost& host,
                                const OwnerHistoryAction& action)
{
    return apply_owner_history_actions(store, host, std::span(&action, 1));
}

// Works in stages: dispatch each action, merge the file, compact if needed, write. The copy taken
// first is the way back when compaction fails or no file may be written; a failed write to a
// usable path keeps the changes instead.
bool apply_owner_history_actions(OwnerHistoryStore& store, const kesto_actions::ActionHost& host,
                                 std::span<const OwnerHistoryAction> actions)
{
    // A copy shares the actor and costs far less than saving and loading the whole document again.
    automerge::Document before = store.document;
    const std::optional<base::Sha256Digest> digest_before = store.file_digest;
    bool applied = false;
    for (const auto& action : actions) {
        // Actions are dispatched one by one, so a refusal does not undo its neighbours: of three
        // with the second refused, two are applied and share one write.
        auto dispatched = host.dispatch_with_context(store.document, owner_history_label(app_id, action),
                                                     encode_owner_history_action(action));
        if (dispatched)
            applied = true;
        else
            logger().warn("refused owner-local Ambro history action", {log::field("error", dispatched.error().text())});
    }
    // With nothing applied, neither the lock nor the file is touched.
    if (!applied) return false;
    // What another window saved meanwhile joins in first, so that compaction keeps the newest of
    // both; a file that cannot be taken in is not written over.
    auto turn = take_turn(store);
    // A failure here is held back rather than returned: the changes stay in memory, and the check
    // before the write sees `taken` and skips it.
    std::expected<void, std::string> taken = turn ? take_in_history_file(store) : std::unexpected(turn.error());
    // One save serves the size check and the write.
    base::Bytes bytes = store.document.save();
    // Above 512 KiB the document is rebuilt from its newest entries. Without a history root there
    // would be nothing to rebuild from.
    if (bytes.size() > history_compaction_threshold && history_root(store.document)) {
        auto smaller = compacted(store.document);
        if (!smaller) {
            logger().warn("could not compact owner-local Ambro history", {log::field("error", smaller.error())});
            // Document and digest must go back together. With the newer digest left in place, the
            // next save would take the file for already merged and write over the other window's
            // entries.
            store.document = std::move(before);
            // What was taken in from the file went with it.
            store.file_digest = digest_before;
            return false;
        }
        store.document = std::move(*smaller);
        // The earlier bytes describe the document before compaction, so it is serialized again.
        bytes = store.document.save();
    }
    if (auto saved = taken ? write_owner_history(store, bytes) : taken; !saved) {
        logger().warn("could not persist owner-local Ambro history", {log::field("error", saved.error())});
        // A full disk comes and goes: what was watched stays to be written later. With no file to
        // write to, it never could be.
        if (!store.path) {
            // Only a recovery store gets here, since a memory-only store's write succeeds. The
            // digest needs no reset: without a path no file was taken in.
            store.document = std::move(before);
            return false;
        }
        store.unsaved = saved.error();
        return true;
    }
    store.unsaved.reset();
    // Taken from the bytes written, so the next change does not merge this store's own save.
    if (store.path) store.file_digest = base::sha256(bytes);
    return true;
}

bool legacy_migration_done(const automerge::Document& document)
{
    auto root = history_root(document);
    auto value = root ? value_at(document, *root, legacy_migration_key) : std::nullopt;
    // A missing value, one that is not a boolean, and false all count as not done.
    return value && bool_value(*value) == true;
}

std::uint64_t latest_history_clear(const automerge::Document& document)
{
    auto root = history_root(document);
    return root ? latest_clear_in(document, *root) : 0;
}

// Takes the maximum over every key and every concurrent value under it, so clears from several
// windows combine: "100" under one key and "250" and "300" under another give 300. Values that are
// not decimal text are skipped, and 0 means no clear was found.
std::uint64_t latest_clear_in(const automerge::Document& document, const automerge::ObjId& owner)
{
    auto clears = child_map(document, owner, "clears");
    if (!clears) return 0;
    auto keys = document.keys(*clears);
    if (!keys) return 0;
    std::uint64_t latest = 0;
    for (const auto& key : *keys) {
        auto values = document.get_all(*clears, key);
        if (!values) continue;
        for (const auto& value : *values) {
            auto text = text_value(value);
            if (auto number = text ? decimal(*text) : std::nullopt) latest = std::max(latest, *number);
        }
    }
    return latest;
}

std::vector<std::pair<std::string, HistoryEntryRecord>> history_rows(const automerge::Document& document,
                                                                     bool include_removed)
{
    auto root = history_root(document);
    if (!root) return {};
    return history_rows_in(document, *root, include_removed);
}

std::vector<std::pair<std::string, HistoryEntryRecord>>
history_rows_in(const automerge::Document& document, const automerge::ObjId& owner, bool include_removed)
{
    std::vector<std::pair<std::string, HistoryEntryRecord>> rows;
    auto entries = child_map(document, owner, "entries");
    if (!entries) return rows;
    auto keys = document.keys(*entries);
    if (!keys) return rows;
    const std::uint64_t latest_clear = latest_clear_in(document, owner);
    for (auto& key : *keys) {
        auto record = resolve_entry(document, *entries, key);
        // The clear's own moment is covered too: with a clear at 200, an entry watched at 200 is
        // hidden and one at 201 is shown.
        if (!record || record->watched_at_ms <= latest_clear) continue;
        // Tested after the winner is chosen, so a newer removal hides the entry even when an older
        // concurrent value still says it is present.
        if (!record->present && !include_removed) continue;
        rows.emplace_back(std::move(key), std::move(*record));
    }
    return rows;
}

} // namespace ambro
