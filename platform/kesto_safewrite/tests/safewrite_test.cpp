/*
 * Exercises the writers, the owned-file reader and the update lock against real files in a
 * temporary folder. The write tests check the contents, the modes and the number of entries left,
 * so a forgotten temporary file shows up as a wrong count. The reader tests pin the exact problem
 * texts. The lock test is one sequence in which each step relies on who holds the lock after the
 * step before.
 */
#include "kesto_safewrite/keep_previous.hpp"
#include "kesto_safewrite/owned_file.hpp"
#include "kesto_safewrite/safewrite.hpp"
#include "kesto_safewrite/update_lock.hpp"

#include "test_support/file_size_limit.hpp"
#include "test_support/files.hpp"
#include "test_support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>

namespace kesto_safewrite {
namespace {

namespace fs = std::filesystem;
using test_support::mode_of;
using test_support::read_file;

// Hidden names are counted too, which is what lets the tests notice a temporary file, since its
// name begins with a dot.
std::size_t entries_in(const fs::path& dir)
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(SafeWrite, PrivateWriteCreatesParentsAndSetsModes)
{
    test_support::TempDir tmp;
    fs::path target = tmp / "a/b/c/file.bin";
    ASSERT_TRUE(write_private(target, base::as_bytes("hello")).has_value());
    EXPECT_EQ(read_file(target), "hello");
    EXPECT_EQ(mode_of(target), 0600u);
    EXPECT_EQ(mode_of(tmp / "a"), 0700u);
    EXPECT_EQ(mode_of(tmp / "a/b/c"), 0700u);

    // The second write replaces an existing file and takes the mode it is given; the 0600 of the
    // file before is not carried over.
    ASSERT_TRUE(write_creating_parent_with_mode(target, base::as_bytes("again"), 0640).has_value());
    EXPECT_EQ(read_file(target), "again");
    EXPECT_EQ(mode_of(target), 0640u);
    EXPECT_EQ(entries_in(tmp / "a/b/c"), 1u);
}

TEST(SafeWrite, LinkAtTargetIsReplacedNotFollowed)
{
    test_support::TempDir tmp;
    fs::path victim = tmp / "victim";
    // The stream is a temporary that closes at the end of the statement, so the bytes are in the
    // file before the write below.
    std::ofstream(victim) << "keep";
    fs::create_symlink(victim, tmp / "target");
    ASSERT_TRUE(write_private(tmp / "target", base::as_bytes("new")).has_value());
    // Unchanged contents here show that the rename replaced the link itself and did not write
    // through it.
    EXPECT_EQ(read_file(victim), "keep");
    EXPECT_FALSE(fs::is_symlink(tmp / "target"));
    EXPECT_EQ(read_file(tmp / "target"), "new");
}

TEST(SafeWrite, AFullDiskLeavesOldBytesAndNoTemporaryFile)
{
    test_support::TempDir tmp;
    fs::path target = tmp / "file";
    ASSERT_TRUE(write_private(target, base::as_bytes("old")).has_value());
    {
        // The limit of 4 lets "old" stand with its three bytes but stops "new bytes", which needs
        // nine, while the temporary file is being filled.
        test_support::ScopedFileSizeLimit disk_full(4);
        auto result = write_private(target, base::as_bytes("new bytes"));
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), std::errc::file_too_large);
    }
    EXPECT_EQ(read_file(target), "old");
    EXPECT_EQ(entries_in(tmp.path()), 1u);
    // The limit ended with the scope above, so this write shows that the failed one left nothing
    // that blocks a later save.
    ASSERT_TRUE(write_private(target, base::as_bytes("later")).has_value());
}

TEST(SafeWrite, AFolderInTheWayFailsTheRenameAndLeavesNoTemporaryFile)
{
    test_support::TempDir tmp;
    fs::path target = tmp / "file";
    test_support::write_file(target / "inside", "kept");
    // A file cannot be renamed over a folder, so the failure comes after the temporary file is
    // complete and must still remove it.
    auto result = write_private(target, base::as_bytes("new bytes"));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(read_file(target / "inside"), "kept");
    EXPECT_EQ(entries_in(tmp.path()), 1u);
}

TEST(SafeWrite, ParentThatIsAFileIsAnError)
{
    test_support::TempDir tmp;
    std::ofstream(tmp / "plain") << "x";
    // The parent exists but is not a folder, so the write ends in create_parents before any
    // temporary file is made.
    auto result = write_private(tmp / "plain/child", base::as_bytes("y"));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(read_file(tmp / "plain"), "x");
}

// Each write keeps what the file held before it, whole, beside it; the first write has nothing
// to keep, and nothing but the file and its previous copy is left in the folder.
TEST(SafeWrite, AWriteKeepsTheContentsBeforeIt)
{
    test_support::TempDir tmp;
    fs::path target = tmp / "state/list.json";
    ASSERT_TRUE(write_private_keeping_previous(target, base::as_bytes("first")).has_value());
    EXPECT_FALSE(fs::exists(previous_path(target)));
    ASSERT_TRUE(write_private_keeping_previous(target, base::as_bytes("second")).has_value());
    ASSERT_TRUE(write_private_keeping_previous(target, base::as_bytes("third")).has_value());
    EXPECT_EQ(read_file(target), "third");
    // One earlier state is kept: the third write put "second" in place of "first".
    EXPECT_EQ(read_file(previous_path(target)), "second");
    EXPECT_EQ(previous_path(target), tmp / "state/list.json.previous");
    EXPECT_EQ(mode_of(previous_path(target)), 0600u);
    // Two entries are the file and its previous copy; the staged second name must be gone.
    EXPECT_EQ(entries_in(tmp / "state"), 2u);

    // The file gone (kept aside as damaged): the previous copy stays for the next load.
    fs::remove(target);
    // With no file to keep, the write leaves the previous copy alone, so "second" outlives the
    // save of "fourth".
    ASSERT_TRUE(write_private_keeping_previous(target, base::as_bytes("fourth")).has_value());
    EXPECT_EQ(read_file(previous_path(target)), "second");
    EXPECT_EQ(read_file(target), "fourth");
}

// One reader serves the history, the library cache, the owner key and the sync records: what it
// says of a file names that file, never another.
TEST(OwnedFile, ProblemsNameTheFileTheyAreAbout)
{
    test_support::TempDir tmp;
    const fs::path cache = tmp / "library-cache.json";
    test_support::write_file(cache, "0123456789");
    // A folder can be opened for reading, so this case gets past the open and is turned away by
    // the check of its type.
    fs::create_directory(tmp / "grayjay-peers.json");
    fs::create_symlink(cache, tmp / "linked.json");
    struct Case {
        fs::path path;
        std::string problem;
    };
    for (const Case& c : {Case{cache, "library-cache.json exceeds its size limit"},
                          Case{tmp / "grayjay-peers.json", "grayjay-peers.json is not a regular file"}}) {
        // The cache holds ten bytes against a limit of four, while the folder fails on its type
        // before its size is looked at.
        auto read = read_owned_file_classified(c.path, {.max_bytes = 4, .expected = std::nullopt});
        ASSERT_FALSE(read.has_value()) << c.path;
        EXPECT_EQ(read.error().kind, OwnedFileProblem::Kind::Untrusted);
        EXPECT_EQ(read.error().text, c.problem);
    }
    // Device 0 and inode 0 do not match the cache file, which plays the part of a file swapped
    // between the caller's look and the open.
    auto swapped = read_owned_file(cache, {.max_bytes = 64, .expected = FileIdentity{0, 0}});
    ASSERT_FALSE(swapped.has_value());
    EXPECT_EQ(swapped.error(), "library-cache.json changed while opening");
    EXPECT_FALSE(read_owned_file(tmp / "linked.json", {.max_bytes = 64}).has_value()) << "a link is not followed";

    struct ::stat info {};
    ASSERT_EQ(::lstat(cache.c_str(), &info), 0);
    auto checked = check_owned_regular(info, 4);
    ASSERT_FALSE(checked.has_value());
    EXPECT_EQ(checked.error(), "exceeds its size limit") << "the caller names the file it checked";
}

TEST(UpdateLock, WritersTakeTurnsAndALinkIsNotFollowed)
{
    test_support::TempDir dir;
    fs::path file = dir.path() / "new" / "library.automerge";
    // A patience of zero still tries once, and the missing folder "new" is made on the way.
    auto first = UpdateLock::take(file, std::chrono::milliseconds(0));
    ASSERT_TRUE(first) << first.error().message();
    struct stat info {};
    ASSERT_EQ(::stat(update_lock_path(file).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A second open of the lock file is another writer, even in this process.
    auto second = UpdateLock::take(file, std::chrono::milliseconds(10));
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), std::make_error_code(std::errc::resource_unavailable_try_again));

    UpdateLock moved = std::move(*first);
    // The lock has moved out, so dropping the emptied object must not release it; the take that
    // follows still fails.
    first = std::unexpected(std::error_code());
    EXPECT_FALSE(UpdateLock::take(file, std::chrono::milliseconds(0)));
    {
        // The lock moves into this scope and is released at its end, which is why the next take
        // succeeds.
        UpdateLock dropped = std::move(moved);
    }
    EXPECT_TRUE(UpdateLock::take(file, std::chrono::milliseconds(0)));

    fs::path linked = dir.path() / "linked";
    // The link points at nothing yet. If it were followed, creating the lock file would make
    // "elsewhere", which the check below would find.
    fs::create_symlink(dir.path() / "elsewhere", update_lock_path(linked));
    EXPECT_FALSE(UpdateLock::take(linked, std::chrono::milliseconds(0)));
    EXPECT_FALSE(fs::exists(dir.path() / "elsewhere"));
    // Nor is a linked folder: the lock would be made where the link points.
    fs::create_directory(dir.path() / "real");
    fs::create_directory_symlink(dir.path() / "real", dir.path() / "folder-link");
    EXPECT_FALSE(UpdateLock::take(dir.path() / "folder-link" / "file", std::chrono::milliseconds(0)));
    EXPECT_TRUE(fs::is_empty(dir.path() / "real"));
}

} // namespace
} // namespace kesto_safewrite
