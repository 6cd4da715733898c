/*
 * Exercises the owner history store on real files in temporary folders: opening, applying actions,
 * saving, joining what another window wrote, and compacting. An applied action changes the store's
 * document and tries to save it; if the save fails, the change stays in memory and the reason
 * stands in unsaved until a later save succeeds. A file that cannot be used at opening leads to a
 * recovery state instead, with no path and with actions refused. The last tests cover the JSON
 * form of actions and entries, and what is logged when a payload is refused.
 */
#include "stores/history_store.hpp"

#include "kesto_safewrite/update_lock.hpp"

#include "automerge/transaction.hpp"
#include "kesto_runtime/log.hpp"
#include "test_support/file_size_limit.hpp"
#include "test_support/files.hpp"
#include "test_support/temp_dir.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <map>

namespace ambro {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;

constexpr std::string_view owner = "user:test-owner";

owner_history::SetEntry entry(std::string video, std::uint64_t at, bool present = true)
{
    // The mutation id is built from the owner and the time alone, so a test can rebuild an
    // expected id by calling this again: time 30 gives "user:test-owner:set:30". Two videos set at
    // the same time would share an id.
    return {std::move(video), at, present, fmt::format("{}:set:{}", owner, at)};
}

std::vector<std::string> visible(const OwnerHistoryStore& store)
{
    std::vector<std::string> ids;
    // False asks for visible rows only; with true, entries recorded as not present are listed as
    // well.
    for (const auto& [id, record] : history_rows(store.document, false)) ids.push_back(id);
    return ids;
}

class HistoryStoreTest : public ::testing::Test {
protected:
    // Names the same file that opening the store under this folder and owner uses, so a test can
    // prepare, damage or read it behind the store's back.
    fs::path path() const { return owner_history_path(data.path(), owner); }

    test_support::TempDir data;
    kesto_actions::ActionHost host = owner_history_host();
};

// Each case puts something unusable where the history file belongs. Opening must report recovery,
// and neither that object nor the target of a link may change, even after an action and a save are
// attempted.
TEST_F(HistoryStoreTest, UnusableFilesGiveTheRecoveryStateAndStayUntouched)
{
    struct Case {
        const char* name;
        std::function<void(const fs::path&, const fs::path& outside)> prepare;
    };
    const Case cases[] = {
        {"link",
         [](const fs::path& p, const fs::path& outside) {
             write_file(outside, "target bytes");
             fs::create_directories(p.parent_path());
             fs::create_symlink(outside, p);
         }},
        {"folder", [](const fs::path& p, const fs::path&) { fs::create_directories(p); }},
        {"too large",
         [](const fs::path& p, const fs::path&) { write_file(p, std::string(history_file_limit + 1, 'x')); }},
        {"garbage", [](const fs::path& p, const fs::path&) { write_file(p, "no automerge bytes here"); }},
        {"other owner",
         [](const fs::path& p, const fs::path&) {
             write_file(p, std::string(automerge::Document().save().size(), '\0'));
             // A group of -1 leaves the group alone, so only the owning user changes, to an id
             // that differs from the effective user running the test.
             ASSERT_EQ(::chown(p.c_str(), ::geteuid() + 4242, static_cast<gid_t>(-1)), 0);
         }},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        if (std::string_view(item.name) == "other owner" && ::geteuid() != 0) continue; // chown needs root
        // Each case gets its own folder, so nothing prepared by an earlier one is in the way.
        test_support::TempDir local;
        const fs::path p = owner_history_path(local.path(), owner);
        const fs::path outside = local.path() / "outside";
        item.prepare(p, outside);
        // This check follows links, so for the link case it reads the target's bytes; for the
        // folder case the text stays empty.
        const std::string before = fs::is_regular_file(p) ? read_file(p) : std::string();
        const std::string outside_before = read_file(outside);

        // The capture has to exist before the store is opened, because the warning is logged
        // during opening.
        kesto_runtime::log::Capture capture;
        OwnerHistoryStore store = open_owner_history_in(local.path(), owner);
        EXPECT_TRUE(store.recovery_required);
        EXPECT_FALSE(store.path);
        EXPECT_TRUE(capture.contains(kesto_runtime::log::Level::Warn,
                                     "owner history recovery required; refusing to overwrite existing store"));

        EXPECT_FALSE(apply_owner_history_action(store, host, entry("v1", 10)));
        EXPECT_TRUE(visible(store).empty());
        EXPECT_EQ(persist_owner_history(store).error(), "owner history persistence is disabled pending recovery");
        // Unlike the check before opening, this one does not follow links. The link case is
        // therefore skipped here and covered by comparing the outside file instead.
        if (fs::is_regular_file(fs::symlink_status(p))) {
            EXPECT_EQ(read_file(p), before);
        }
        EXPECT_EQ(read_file(outside), outside_before);
    }
}

TEST_F(HistoryStoreTest, SavesReloadsAndTightensMode)
{
    OwnerHistoryStore store = open_owner_history_in(data.path(), owner);
    ASSERT_EQ(store.path, path());
    ASSERT_TRUE(apply_owner_history_action(store, host, entry("v1", 10)));
    ASSERT_TRUE(apply_owner_history_action(store, host, owner_history::LegacyMigrationComplete{}));
    EXPECT_EQ(fs::status(path()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(path().parent_path()).permissions(), fs::perms::owner_all);

    // Loosens the file to 0644. The reopen must accept it, still read v1 and the migration mark,
    // and bring the mode back to 0600.
    fs::permissions(path(),
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    OwnerHistoryStore reopened = open_owner_history_in(data.path(), owner);
    EXPECT_FALSE(reopened.recovery_required);
    EXPECT_THAT(visible(reopened), ElementsAre("v1"));
    EXPECT_TRUE(legacy_migration_done(reopened.document));
    EXPECT_EQ(fs::status(path()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(HistoryStoreTest, TemporariesOfKilledSavesAreRemovedAtOpen)
{
    OwnerHistoryStore store = open_owner_history_in(data.path(), owner);
    ASSERT_TRUE(apply_owner_history_action(store, host, entry("v1", 10)));
    const fs::path folder = path().parent_path();
    const std::string name = path().filename().string();
    // The flag old says whether the file time is set back, and removed whether the next open must
    // delete the file. Deletion needs both this store's own temporary name and age: another
    // store's temporary and the set-aside corrupt copy stay although they are old.
    struct Leftover {
        std::string name;
        bool old;
        bool removed;
    };
    const Leftover leftovers[] = {
        {"." + name + ".tmp-a1b2c3", true, true},
        {"." + name + ".tmp-d4e5f6", true, true},
        // A save in progress right now.
        {"." + name + ".tmp-070809", false, false},
        {".other.automerge.tmp-a1b2c3", true, false},
        {name + ".corrupt-20261214T171900Z", true, false},
    };
    for (const auto& item : leftovers) {
        test_support::write_file(folder / item.name, "partial");
        // Files not marked old keep the time of the write just above, which makes them look like a
        // save that is still running.
        if (item.old)
            fs::last_write_time(folder / item.name, fs::file_time_type::clock::now() - std::chrono::minutes(5));
    }
    OwnerHistoryStore reopened = open_owner_history_in(data.path(), owner);
    EXPECT_THAT(visible(reopened), ElementsAre("v1"));
    for (const auto& item : leftovers) EXPECT_EQ(fs::exists(folder / item.name), !item.removed) << item.name;
}

TEST_F(HistoryStoreTest, LinkedFolderIsNotFollowed)
{
    const fs::path elsewhere = data.path() / "elsewhere";
    fs::create_directories(elsewhere);
    // The group bits make the folder 0750, so tightening it to 0700 through the link would show in
    // the last check.
    fs::permissions(elsewhere, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    // Only the level above the store's folder is made as a real folder; the store's folder itself
    // becomes the link.
    fs::create_directories(path().parent_path().parent_path());
    fs::create_directory_symlink(elsewhere, path().parent_path());

    OwnerHistoryStore store = open_owner_history_in(data.path(), owner);
    // Not written there: kept in memory, with the reason, as on any failed write.
    EXPECT_TRUE(apply_owner_history_action(store, host, entry("v1", 10)));
    EXPECT_TRUE(store.unsaved);
    EXPECT_FALSE(save_unsaved_history(store));
    EXPECT_TRUE(fs::is_empty(elsewhere));
    EXPECT_EQ(fs::status(elsewhere).permissions(),
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

TEST_F(HistoryStoreTest, WithoutDataDirectoryChangesStayInMemory)
{
    // Having no data directory is not a recovery case: the path is empty as it is there, but
    // actions are accepted.
    OwnerHistoryStore store = open_owner_history_in(std::nullopt, owner);
    EXPECT_FALSE(store.path);
    EXPECT_FALSE(store.recovery_required);
    EXPECT_TRUE(apply_owner_history_action(store, host, entry("v1", 10)));
    EXPECT_THAT(visible(store), ElementsAre("v1"));
}

TEST_F(HistoryStoreTest, ClearHidesOlderEntriesUntilTheyAreSetAgain)
{
    OwnerHistoryStore store = new_owner_history();
    ASSERT_TRUE(apply_owner_history_action(store, host, entry("v1", 10)));
    ASSERT_TRUE(apply_owner_history_action(store, host, entry("v2", 20)));
    ASSERT_TRUE(apply_owner_history_action(store, host, entry("v3", 30, false)));
    // The clear at 20 covers v1 at 10 and also v2 at exactly 20, so the limit is inclusive. The
    // entry for v3 at 30 is later than the clear but not present, so it appears only in the full
    // listing.
    ASSERT_TRUE(apply_owner_history_action(store, host, owner_history::Clear{20, "clear-a"}));
    EXPECT_TRUE(visible(store).empty());
    EXPECT_EQ(latest_history_clear(store.document), 20u);
    EXPECT_THAT(history_rows(store.document, true),
                ElementsAre(Pair("v3", HistoryEntryRecord{false, 30, entry("v3", 30).mutation_id})));
    // Setting v1 at 25, after the clear at 20, makes it visible again; v2 stays hidden.
    ASSERT_TRUE(apply_owner_history_action(store, host, entry("v1", 25)));
    EXPECT_THAT(visible(store), ElementsAre("v1"));
}

TEST_F(HistoryStoreTest, ConcurrentValuesResolveToTheLatestEntry)
{
    const auto host_ref = std::cref(host);
    struct Case {
        owner_history::SetEntry left;
        owner_history::SetEntry right;
        HistoryEntryRecord expected;
    };
    // The later time wins whichever side wrote it: 20 from the right beats 10, and 30 from the
    // left beats 20. With both at 10, the not-present entry with id b is expected over the present
    // one with id a.
    const Case cases[] = {
        {{"v", 10, true, "a"}, {"v", 20, false, "b"}, {false, 20, "b"}},
        {{"v", 30, true, "z"}, {"v", 20, true, "b"}, {true, 30, "z"}},
        {{"v", 10, true, "a"}, {"v", 10, false, "b"}, {false, 10, "b"}},
    };
    for (const auto& item : cases) {
        OwnerHistoryStore left = new_owner_history();
        // The shared ancestor holds the entries map, so both sides write into the same map.
        ASSERT_TRUE(apply_owner_history_action(left, host_ref, owner_history::SetEntry{"seed", 1, false, "s"}));
        // The fork shares the seed change and nothing later, so the two settings of v are
        // concurrent and meet only in the merge below.
        OwnerHistoryStore right{left.document.fork(), std::nullopt, false, std::nullopt, std::nullopt};
        ASSERT_TRUE(apply_owner_history_action(left, host_ref, item.left));
        ASSERT_TRUE(apply_owner_history_action(right, host_ref, item.right));
        ASSERT_TRUE(left.document.merge(right.document));
        EXPECT_THAT(history_rows(left.document, true),
                    ElementsAre(Pair("seed", HistoryEntryRecord{false, 1, "s"}), Pair("v", item.expected)));
    }
}

TEST_F(HistoryStoreTest, CompactionKeepsTheNewestVisibleEntries)
{
    OwnerHistoryStore store = open_owner_history_in(data.path(), owner);
    // These four actions prepare what compaction must carry over or drop: the migration mark and
    // the later clear, at 9, have to survive, while the entry that is not present has to go.
    ASSERT_TRUE(apply_owner_history_action(store, host, owner_history::LegacyMigrationComplete{}));
    ASSERT_TRUE(apply_owner_history_action(store, host, entry("gone", 5, false)));
    ASSERT_TRUE(apply_owner_history_action(store, host, owner_history::Clear{7, "first"}));
    ASSERT_TRUE(apply_owner_history_action(store, host, owner_history::Clear{9, "second"}));
    // Remembered before any compaction so that the last check can tell that the actor was
    // replaced.
    const automerge::ActorId first_actor = store.document.actor();
    // Mutation ids that do not compress push the saved size past the threshold quickly.
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    // Each call gives 512 pieces of 16 hex digits, 8192 characters. The state is captured by
    // reference, so every id differs, and the fixed start value makes each run the same. That
    // value must not be zero, since shifting and xoring zero gives zero again.
    auto noise = [&] {
        std::string text;
        for (int i = 0; i < 512; ++i) {
            state ^= state << 13, state ^= state >> 7, state ^= state << 17;
            text += fmt::format("{:016x}", state);
        }
        return text;
    };
    std::size_t applied = 0;
    bool compacted = false;
    while (!compacted) {
        // The three-digit names make id order equal to age order, v009 before v010, which the
        // check of the last row relies on. Times start at 100, above the clear at 9, so no entry
        // is hidden by it.
        ASSERT_TRUE(apply_owner_history_action(
            store, host, owner_history::SetEntry{fmt::format("v{:03}", applied), 100 + applied, true, noise()}));
        ++applied;
        // Compaction is recognised from outside: more entries were applied than a compacted
        // history may hold, yet no more than that are visible. Without the first condition the
        // loop would end at once, when there are simply few entries.
        compacted = applied > history_compacted_entries && visible(store).size() <= history_compacted_entries;
        // Ends the test with a failure if compaction does not happen, where the loop would
        // otherwise go on without end.
        ASSERT_LT(applied, 400u);
    }
    auto rows = history_rows(store.document, false);
    ASSERT_LE(rows.size(), history_compacted_entries);
    // The size is taken from the file, so this shows that the compacted form was also saved and is
    // not only in memory.
    EXPECT_LT(read_file(path()).size(), history_compaction_threshold);
    EXPECT_TRUE(legacy_migration_done(store.document));
    EXPECT_EQ(latest_history_clear(store.document), 9u);
    // Equal counts with and without hidden rows mean that the not-present entry "gone" was
    // dropped.
    EXPECT_THAT(history_rows(store.document, true).size(), rows.size());
    // The entry applied last must be among those kept; its name sorts to the end.
    EXPECT_EQ(rows.back().first, fmt::format("v{:03}", applied - 1));
    OwnerHistoryStore reopened = open_owner_history_in(data.path(), owner);
    EXPECT_EQ(history_rows(reopened.document, false), rows);

    // The compacted changes start a new history: under the old actor they would reuse its
    // sequence numbers for different changes.
    EXPECT_NE(store.document.actor(), first_actor);
}

TEST_F(HistoryStoreTest, AFailedSaveKeepsTheChangeUntilAWriteSucceeds)
{
    OwnerHistoryStore store = open_owner_history_in(data.path(), owner);
    ASSERT_TRUE(apply_owner_history_action(store, host, entry("v1", 10)));
    const std::string on_disk = read_file(path());

    // Declared outside the limited scope so that the log can still be examined after the limit is
    // lifted.
    kesto_runtime::log::Capture capture;
    {
        // The limit equals the size of the file as it stands, so a document that also holds v2 no
        // longer fits and the write fails. It ends with this scope, before the save that must
        // succeed.
        test_support::ScopedFileSizeLimit disk_full(on_disk.size());
        // Watched on a full disk: kept in memory, the file as it was, and the reason told.
        EXPECT_TRUE(apply_owner_history_action(store, host, entry("v2", 20)));
        EXPECT_THAT(visible(store), ElementsAre("v1", "v2"));
        EXPECT_EQ(read_file(path()), on_disk);
        ASSERT_TRUE(store.unsaved);
        EXPECT_EQ(*store.unsaved, std::make_error_code(std::errc::file_too_large).message());
        EXPECT_FALSE(save_unsaved_history(store));
        // A further change is accepted while an earlier one is still unsaved, and the reason stays
        // set because this save fails too.
        EXPECT_TRUE(apply_owner_history_actions(store, host, std::vector<OwnerHistoryAction>{entry("v3", 30)}));
        EXPECT_TRUE(store.unsaved);
    }
    EXPECT_TRUE(capture.contains(kesto_runtime::log::Level::Warn, "could not persist owner-local Ambro history"));
    // One successful save is enough to write both v2 and v3.
    ASSERT_TRUE(save_unsaved_history(store));
    EXPECT_FALSE(store.unsaved);
    EXPECT_THAT(visible(open_owner_history_in(data.path(), owner)), ElementsAre("v1", "v2", "v3"));
}

TEST_F(HistoryStoreTest, TwoWindowsOfOneOwnerKeepEachOthersHistory)
{
    OwnerHistoryStore first = open_owner_history_in(data.path(), owner);
    // Both windows open before anything is saved, so neither starts with the other's entries. All
    // three survive only because a save takes in what the file already holds.
    OwnerHistoryStore second = open_owner_history_in(data.path(), owner);
    ASSERT_TRUE(apply_owner_history_action(first, host, entry("v1", 10)));
    ASSERT_TRUE(apply_owner_history_action(second, host, entry("v2", 20)));
    ASSERT_TRUE(apply_owner_history_action(first, host, entry("v3", 30)));
    EXPECT_THAT(visible(open_owner_history_in(data.path(), owner)), ElementsAre("v1", "v2", "v3"));

    // The second window is between its read and its rename: the first one's save waits its turn.
    {
        // Holds the lock in place of the second window. Its zero wait applies only to this call,
        // which must succeed at once because nobody else holds it.
        auto turn = kesto_safewrite::UpdateLock::take(path(), std::chrono::milliseconds(0));
        ASSERT_TRUE(turn);
        EXPECT_TRUE(apply_owner_history_action(first, host, entry("v5", 50)));
        EXPECT_TRUE(first.unsaved);
        // Works on a copy without a path, so applying v6 changes only memory and does not try to
        // save while the lock is held.
        OwnerHistoryStore renaming = second;
        renaming.path.reset();
        ASSERT_TRUE(apply_owner_history_action(renaming, host, entry("v6", 60)));
        const base::Bytes theirs = renaming.document.save();
        // Written by hand as the second window's finished save. The file now holds v1, v2 and v6
        // but not v3, which that window had not seen; v3 returns from the first window's memory
        // when it saves below.
        write_file(path(), std::string(theirs.begin(), theirs.end()));
    }
    ASSERT_TRUE(save_unsaved_history(first));
    EXPECT_THAT(visible(open_owner_history_in(data.path(), owner)), ElementsAre("v1", "v2", "v3", "v5", "v6"));

    // A file that cannot be read is not written over; what was watched stays in memory.
    write_file(path(), "not a document");
    ::chmod(path().c_str(), 0600);
    // The second store was opened while the file was good, so it is not in recovery. The action is
    // accepted, and only the save is refused.
    EXPECT_TRUE(apply_owner_history_action(second, host, entry("v4", 40)));
    ASSERT_TRUE(second.unsaved);
    EXPECT_THAT(visible(second), ElementsAre("v1", "v2", "v4"));
    EXPECT_EQ(read_file(path()), "not a document");
    EXPECT_FALSE(save_unsaved_history(second));
    EXPECT_EQ(read_file(path()), "not a document");
}

TEST(OwnerHistoryAction, RefusedPayloadsAreLoggedByPlaceNotByValue)
{
    struct Case {
        const char* name;
        std::string payload;
        std::string path;
    };
    // Each payload hides the word "secret" in a different place: a value, a variant name, and a
    // text with a broken UTF-8 sequence, where \xC3 is not followed by a continuation byte. Only
    // the first failure has a field path to report.
    const Case cases[] = {
        {"wrong type", R"({"SetEntry":{"video_id":"v","watched_at_ms":"secret-1","present":true,"mutation_id":"m"}})",
         "SetEntry.watched_at_ms"},
        {"unknown variant", R"({"secret-variant":{}})", ""},
        {"invalid UTF-8", "{\"SetEntry\":{\"video_id\":\"secret\xC3(\"}}", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        automerge::Document document;
        kesto_runtime::log::Capture capture;
        // The contract name is the right one and only the payload is bad, so the error must be of
        // the decoding kind.
        auto result = owner_history_host().dispatch_with_context(document, {"org.example.test", "tester", "Set"},
                                                                 {std::string(owner_history_contract), c.payload});
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind, kesto_actions::ActionError::Kind::Decode);
        auto records = capture.records();
        ASSERT_EQ(records.size(), 1u);
        std::map<std::string, std::string> fields;
        for (const auto& field : records[0].fields) fields[field.key] = field.value;
        EXPECT_EQ(fields["path"], c.path);
        EXPECT_THAT(fields["position"], ::testing::StartsWith("line 1 column "));
        // Searches the fields of the record, whatever their names, so a new field that repeated
        // the input would fail here.
        for (const auto& [key, value] : fields) EXPECT_EQ(value.find("secret"), std::string::npos) << key;
    }
}

TEST(OwnerHistoryAction, JsonRoundTripsAndEntryDecodingIsLenientAboutOrder)
{
    // An action with fields is an object under its variant name, while one without fields is a
    // bare string. Both directions are checked against the same text, which also fixes the key
    // order when writing.
    const std::pair<OwnerHistoryAction, std::string> cases[] = {
        {owner_history::SetEntry{"v", 5, true, "m"},
         R"({"SetEntry":{"video_id":"v","watched_at_ms":5,"present":true,"mutation_id":"m"}})"},
        {owner_history::Clear{7, "c"}, R"({"Clear":{"cleared_at_ms":7,"clear_id":"c"}})"},
        {owner_history::LegacyMigrationComplete{}, R"("LegacyMigrationComplete")"},
    };
    for (const auto& [action, json] : cases) {
        EXPECT_EQ(to_json(action), json);
        EXPECT_EQ(owner_history_action_from_json(json), action);
    }
    EXPECT_EQ(to_json(HistoryEntryRecord{true, 3, "m"}), R"({"present":true,"watched_at_ms":3,"mutation_id":"m"})");
    // Keys in another order and an unknown key are accepted when reading.
    EXPECT_EQ(history_entry_from_json(R"({"mutation_id":"m","extra":1,"watched_at_ms":3,"present":false})"),
              (HistoryEntryRecord{false, 3, "m"}));
    // A missing mutation_id is not filled in with a default; there is no entry at all.
    EXPECT_FALSE(history_entry_from_json(R"({"present":true,"watched_at_ms":3})"));
}

} // namespace
} // namespace ambro
