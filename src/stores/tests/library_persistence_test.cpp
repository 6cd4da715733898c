/*
 * Checks that library changes reach a file on disk and survive restarts, competing windows, bad
 * files, failed writes and a killed process. A test opens a persist record, dispatches actions to
 * the record's document, saves, then opens the path again and hydrates a model to see what was
 * stored. Saving goes through note_changes, which is given the current time and may put the save
 * off, or through flush, which tries at once. Two records open on one path play the part of two
 * windows.
 */
#include "actions/action_contracts.hpp"
#include "library/app_id.hpp"
#include "library/model.hpp"
#include "stores/library_document.hpp"

#include "kesto_actions/action_host.hpp"
#include "kesto_safewrite/update_lock.hpp"
#include "kesto_ui/window/persist.hpp"
#include "test_support/file_size_limit.hpp"
#include "test_support/files.hpp"
#include "test_support/scoped_env.hpp"
#include "test_support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace ambro {
namespace {

using kesto_ui::persist::Clock;

// Returns void because ASSERT_TRUE needs that. A failure leaves only this helper, so the calling
// test is marked as failed but runs on. The host is new on each call, so nothing but the document
// carries over.
void dispatch(automerge::Document& document, const AmbroAction& action)
{
    kesto_actions::ActionRegistry registry;
    register_action_contracts(registry);
    kesto_actions::ActionHost host(std::move(registry));
    ASSERT_TRUE(host.dispatch_with_context(document, action_label(app_id, own_actor, action), encode_action(action)));
}

// Knows only the video "v1", so a like for any other id would not show in the result. Settings
// that the document does not hold come out as the defaults.
AmbroModel read_back(const automerge::Document& document)
{
    AmbroModel model;
    Video video;
    video.id = "v1";
    model.fetched.videos.push_back(video);
    model.library.settings = default_settings();
    hydrate_from_library_document(model.library, model.fetched, document);
    return model;
}

TEST(LibraryPersistenceTest, LikesAndSettingsSurviveARestartWithSavesCoalesced)
{
    test_support::TempDir home;
    // Set before the path is asked for, so that the library lands in the temporary folder and not
    // in the user's real data.
    test_support::ScopedEnv data("XDG_DATA_HOME", home.path().string());
    auto path = kesto_ui::persist::library_path("ambro");
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, home / "kesto/ambro/library.automerge");
    {
        auto record = kesto_ui::persist::open(*path);
        ASSERT_TRUE(record);
        // A file that does not exist yet is an ordinary first start and gives no notice.
        EXPECT_FALSE(record->take_notice());
        auto start = Clock::now();
        dispatch(record->document(), action::SetVideoLiked{"v1", true});
        // With no earlier save to wait for, the first change is written at once.
        record->note_changes(start);
        EXPECT_EQ(record->saves(), 1u);
        // A second change inside the interval waits for the deadline.
        dispatch(record->document(), action::SetSetting{SettingFlag::Autoplay, false});
        record->note_changes(start + std::chrono::milliseconds(300));
        EXPECT_EQ(record->saves(), 1u);
        // The deadline counts from the save at start, not from the second change 300 ms later, so
        // steady changes cannot keep pushing a save back.
        EXPECT_EQ(record->save_deadline(), start + kesto_ui::persist::save_interval);
        record->note_changes(start + kesto_ui::persist::save_interval);
        EXPECT_EQ(record->saves(), 2u);
        // With everything written, no save is due and the deadline is gone.
        EXPECT_FALSE(record->save_deadline());
        ASSERT_TRUE(record->flush()); // nothing new: no write
        EXPECT_EQ(record->saves(), 2u);
    }
    // Only the owner may read or write the library.
    EXPECT_EQ(test_support::mode_of(*path) & 0777, 0600u);
    auto reopened = kesto_ui::persist::open(*path);
    ASSERT_TRUE(reopened);
    auto model = read_back(reopened->document());
    EXPECT_TRUE(model.library.is_liked("v1"));
    EXPECT_FALSE(model.library.settings.autoplay);
}

TEST(LibraryPersistenceTest, TwoWindowsOnOneFileKeepEachOthersChanges)
{
    test_support::TempDir dir;
    const auto path = dir / "library.automerge";
    // Both records are opened before either saves, so neither starts out with the other's changes.
    auto first = kesto_ui::persist::open(path);
    auto second = kesto_ui::persist::open(path);
    ASSERT_TRUE(first && second);
    dispatch(first->document(), action::SetSetting{SettingFlag::Autoplay, false});
    ASSERT_TRUE(first->flush());
    dispatch(second->document(), action::SetSetting{SettingFlag::ShowComments, false});
    ASSERT_TRUE(second->flush());
    // The first window has not seen the second's save when it makes this change. Its flush has to
    // merge the file's content with its own document; simply writing its own copy would lose
    // show_comments.
    dispatch(first->document(), action::SetSetting{SettingFlag::ReturnDislike, false});
    ASSERT_TRUE(first->flush());
    auto reopened = kesto_ui::persist::open(path);
    ASSERT_TRUE(reopened);
    const AmbroModel model = read_back(reopened->document());
    EXPECT_FALSE(model.library.settings.autoplay);
    EXPECT_FALSE(model.library.settings.show_comments);
    EXPECT_FALSE(model.library.settings.return_dislike);
    // The first window shows the second's change once it saved.
    EXPECT_FALSE(read_back(first->document()).library.settings.show_comments);

    // A file another program left in a form this version cannot read is not written over.
    test_support::write_file(path, "not a document");
    // Gives the second window something unsaved, since a flush with nothing new would not write at
    // all.
    dispatch(second->document(), action::SetVideoLiked{"v1", true});
    EXPECT_FALSE(second->flush());
    ASSERT_TRUE(second->save_problem());
    EXPECT_NE(second->save_problem()->find("cannot read"), std::string::npos) << *second->save_problem();
    EXPECT_EQ(test_support::read_file(path), "not a document");
}

TEST(LibraryPersistenceTest, ASaveWaitsWhileAnotherWindowIsBetweenItsReadAndItsRename)
{
    test_support::TempDir dir;
    const auto path = dir / "library.automerge";
    auto first = kesto_ui::persist::open(path);
    auto second = kesto_ui::persist::open(path);
    ASSERT_TRUE(first && second);
    // Both records save first, so the file exists and its content can be compared while the lock
    // is held.
    ASSERT_TRUE(first->flush());
    ASSERT_TRUE(second->flush());
    const std::string before = test_support::read_file(path);

    // The second window has read the file and is about to rename its save over it.
    auto turn = kesto_safewrite::UpdateLock::take(path, std::chrono::milliseconds(0));
    // Taken with no waiting time, so this fails unless both flushes have let go of the lock.
    ASSERT_TRUE(turn);
    dispatch(first->document(), action::SetSetting{SettingFlag::Autoplay, false});
    const auto now = Clock::now();
    // The time is handed in, two seconds ahead, so nothing has to sleep. With the lock held
    // elsewhere the save is put off: the file stays the same, no problem is reported and a
    // deadline remains for the next try.
    first->note_changes(now + std::chrono::seconds(2));
    EXPECT_EQ(test_support::read_file(path), before);
    EXPECT_FALSE(first->save_problem()) << "another window's save is no failure";
    EXPECT_TRUE(first->save_deadline());
    dispatch(second->document(), action::SetSetting{SettingFlag::ShowComments, false});
    // The second window's save is done by hand while the lock is held, as a plain write of its
    // document's bytes.
    const base::Bytes theirs = second->document().save();
    test_support::write_file(path, std::string(theirs.begin(), theirs.end()));
    // Assigning an error destroys the lock held in turn, which releases it.
    turn = std::unexpected(std::error_code());

    // The file has changed since the first window last read it. The delayed save must take in the
    // new content, or show_comments would be lost.
    first->note_changes(now + std::chrono::seconds(4));
    auto reopened = kesto_ui::persist::open(path);
    ASSERT_TRUE(reopened);
    const AmbroModel model = read_back(reopened->document());
    EXPECT_FALSE(model.library.settings.autoplay);
    EXPECT_FALSE(model.library.settings.show_comments);
}

TEST(LibraryPersistenceTest, AnUnreadableFileIsKeptAsideAndReported)
{
    test_support::TempDir dir;
    auto path = dir / "library.automerge";
    test_support::write_file(path, "not a document");
    auto record = kesto_ui::persist::open(path);
    // Opening still succeeds on a bad file: the content is moved to a separate name and the user
    // gets a usable record with a notice.
    ASSERT_TRUE(record);
    auto notice = record->take_notice();
    ASSERT_TRUE(notice);
    EXPECT_NE(notice->find("reset"), std::string::npos);
    ASSERT_TRUE(record->kept_aside());
    EXPECT_EQ(test_support::read_file(*record->kept_aside()), "not a document");
    // The notice names the file that was kept, so the user can find it.
    EXPECT_NE(notice->find(record->kept_aside()->filename().string()), std::string::npos);
    // Saves a new library at the original path, which must then open normally while the kept file
    // stays untouched.
    ASSERT_TRUE(record->flush());
    EXPECT_TRUE(kesto_ui::persist::open(path).has_value());
    EXPECT_EQ(test_support::read_file(*record->kept_aside()), "not a document");

    // A second bad file in the same second gets its own name.
    test_support::write_file(path, "broken again");
    auto again = kesto_ui::persist::open(path);
    ASSERT_TRUE(again && again->kept_aside());
    // With the same name, the second bad file would overwrite the first one that was kept.
    EXPECT_NE(*again->kept_aside(), *record->kept_aside());
    EXPECT_EQ(test_support::read_file(*record->kept_aside()), "not a document");
}

TEST(LibraryPersistenceTest, ALikeOnAFullDiskIsReportedKeptAndSavedOnceSpaceReturns)
{
    test_support::TempDir dir;
    auto path = dir / "library.automerge";
    auto record = kesto_ui::persist::open(path);
    ASSERT_TRUE(record);
    // Saves the empty document, so that its size can serve as the limit below.
    ASSERT_TRUE(record->flush());
    const auto empty_size = test_support::read_file(path).size();
    auto start = Clock::now();
    {
        // The limit equals the present file size, so the save with the added like is too big and
        // fails with file_too_large, much as on a full disk. It is lifted at the end of the block.
        test_support::ScopedFileSizeLimit disk_full(empty_size);
        dispatch(record->document(), action::SetVideoLiked{"v1", true});
        record->note_changes(start);
        ASSERT_TRUE(record->save_problem());
        EXPECT_NE(record->save_problem()->find("could not be saved"), std::string::npos) << *record->save_problem();
        EXPECT_NE(record->save_problem()->find(std::make_error_code(std::errc::file_too_large).message()),
                  std::string::npos)
            << *record->save_problem();
        // The like stays in memory and the save stays due.
        EXPECT_TRUE(read_back(record->document()).library.is_liked("v1"));
        // A failed attempt sets the next one a full interval later, so a full disk is not tried
        // again on every change.
        EXPECT_EQ(record->save_deadline(), start + kesto_ui::persist::save_interval);
        EXPECT_FALSE(record->flush());
        EXPECT_TRUE(record->save_problem());
    }
    // The failed saves left the earlier file readable and without the like.
    EXPECT_FALSE(read_back(kesto_ui::persist::open(path)->document()).library.is_liked("v1"));
    // Two intervals after start is past the deadline, so the save is tried again without any new
    // change. Its success clears both the problem and the deadline.
    record->note_changes(start + 2 * kesto_ui::persist::save_interval);
    EXPECT_FALSE(record->save_problem());
    EXPECT_FALSE(record->save_deadline());
    auto reopened = kesto_ui::persist::open(path);
    ASSERT_TRUE(reopened);
    EXPECT_TRUE(read_back(reopened->document()).library.is_liked("v1"));
}

TEST(LibraryPersistenceTest, KillDuringSavesLeavesAWholeFile)
{
    test_support::TempDir dir;
    auto path = dir / "library.automerge";
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    // The child saves without end until it is killed, while the parent counts the saves through
    // the pipe.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipe_fds[0]);
        auto record = kesto_ui::persist::open(path);
        // The child leaves through _exit, which skips the cleanup of the test process it was
        // copied from. Any such exit also fails the WIFSIGNALED check below.
        if (!record) ::_exit(2);
        // Ever larger documents, each saved whole; a byte on the pipe after each save.
        for (int i = 0;; ++i) {
            // The number makes each id new and the padding adds 200 characters, so every round
            // adds a change and the file keeps growing.
            AmbroAction like{action::SetVideoLiked{"video-" + std::to_string(i) + std::string(200, 'x'), true}};
            kesto_actions::ActionRegistry registry;
            register_action_contracts(registry);
            kesto_actions::ActionHost host(std::move(registry));
            (void)host.dispatch_with_context(record->document(), action_label(app_id, own_actor, like),
                                             encode_action(like));
            if (!record->flush()) ::_exit(3);
            char done = 1;
            // Sent only after flush has succeeded, so each byte the parent reads stands for one
            // finished save.
            if (::write(pipe_fds[1], &done, 1) != 1) ::_exit(4);
        }
    }
    ::close(pipe_fds[1]);
    char byte = 0;
    // The parent has closed its own write end, so if the child dies early the read returns 0 and
    // the test fails instead of hanging.
    for (int saves = 0; saves < 40; ++saves) ASSERT_EQ(::read(pipe_fds[0], &byte, 1), 1);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(pipe_fds[0]);
    EXPECT_TRUE(WIFSIGNALED(status));
    auto record = kesto_ui::persist::open(path);
    ASSERT_TRUE(record);
    // The kill can fall in the middle of a save. The path must still hold a complete document; an
    // unreadable one would have been kept aside on opening.
    EXPECT_FALSE(record->kept_aside()) << "a torn file was found";
    // Each save followed one new like, so 40 bytes mean at least 40 changes. The child may have
    // gone further before the signal arrived.
    EXPECT_GE(record->document().change_count(), 40u);
    // Whatever temporary the killed save left goes at the next start once it is stale.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        if (entry.path().filename().string().starts_with(".library.automerge.tmp-"))
            std::filesystem::last_write_time(entry.path(),
                                             std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5));
    // The kill may leave no temporary behind, so one is planted to make sure there is something to
    // clean up. Its time is set back five minutes so that it counts as stale.
    test_support::write_file(dir / ".library.automerge.tmp-left", "partial");
    std::filesystem::last_write_time(dir / ".library.automerge.tmp-left",
                                     std::filesystem::file_time_type::clock::now() - std::chrono::minutes(5));
    // Opening the library is what removes the stale temporaries.
    ASSERT_TRUE(kesto_ui::persist::open(path));
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".library.automerge.tmp-")) << entry.path();
}

} // namespace
} // namespace ambro
