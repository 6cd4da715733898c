/*
 * Runs compute_owner_identity and load_owner_identity against real files in temporary directories
 * and a substituted environment. Together the cases walk the sources a key can come from: an
 * injected signing key, the saved file, a newly made key, and a hash of the account and host when
 * nothing can be saved. Helpers above each test tell those apart by the key's shape or find the
 * copies of damaged files set aside. State that outlives a test, the injected key and the
 * environment, is put in place before the call that reads it.
 */
#include "stores/owner_identity.hpp"

#include "stores/history_store.hpp"

#include "base/fnv.hpp"
#include "kesto_signing/signing.hpp"
#include "test_support/files.hpp"
#include "test_support/scoped_env.hpp"
#include "test_support/temp_dir.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>

namespace ambro {
namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;

// Checks the shape only: the 5 characters of "user:" and 32 lower-case hex digits make 37. The
// search starts at 5 because letters of the prefix are not hex digits.
bool is_fresh_key(const std::string& key)
{
    return key.size() == 37 && key.starts_with("user:") &&
           key.find_first_not_of("0123456789abcdef", 5) == std::string::npos;
}

// The key expected when no file can be kept. Padding to 16 digits gives 21 characters, so it can't
// pass is_fresh_key.
std::string account_key(std::string_view joined) { return fmt::format("user:{:016x}", base::fnv1a_64(joined)); }

TEST(OwnerIdentity, SigningKeyWinsAndLeavesTheFileAlone)
{
    test_support::TempDir data;
    write_file(owner_identity_path(data.path()), "user:from-file");
    std::array<std::uint8_t, 32> key{};
    // The bytes run 0, 9, 18, which is 00 09 12 in hex, the digits looked for below. From i = 29
    // the product passes 255 and the cast keeps its low byte.
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i * 9);
    kesto_signing::testing::inject_public_key(key);
    std::string identity = compute_owner_identity(data.path()).key;
    // Taken back as soon as the key is copied out, so that later tests in this process don't run
    // with a signing key.
    kesto_signing::testing::inject_public_key(std::nullopt);

    // 5 characters of prefix and two hex digits for each of the 32 bytes: 5 + 64 = 69.
    EXPECT_EQ(identity.size(), 69u);
    EXPECT_EQ(identity.substr(0, 11), "user:000912");
    // The content is no well-formed key, so finding it unchanged also shows that the file was not
    // treated as damaged.
    EXPECT_EQ(read_file(owner_identity_path(data.path())), "user:from-file");
}

const std::string whole_key = "user:" + std::string(32, 'a');

// Lists the folder that holds the key file, which must exist or the iterator throws. The order is
// unspecified, so callers index the result only after checking that it has one entry.
std::vector<fs::path> kept_copies(const fs::path& path)
{
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(path.parent_path()))
        if (entry.path().filename().string().starts_with("history-owner.corrupt-")) found.push_back(entry.path());
    return found;
}

TEST(OwnerIdentity, AWholeKeyIsKeptAndADamagedFileIsKeptAsideNeverOverwritten)
{
    struct Case {
        const char* name;
        std::string content;
        // True: the key is taken and the file stays byte for byte. False: a new key is made and
        // the old content moves to a copy.
        bool whole;
    };
    // Blanks around a key are ignored, but one inside it is damage. The truncated case keeps 20
    // characters, the prefix and 15 digits.
    const Case cases[] = {
        {"whole", whole_key, true},
        {"whole with a line end", whole_key + "\n", true},
        {"whole with CRLF", whole_key + "\r\n", true},
        {"whole among blanks", " \t" + whole_key + " \r\n\n", true},
        {"empty", "", false},
        {"blank", " \r\n", false},
        {"prefix only", "user:", false},
        {"truncated", whole_key.substr(0, 20), false},
        {"other prefix", "owner:" + std::string(32, 'a'), false},
        {"blank inside", "user: " + std::string(32, 'a'), false},
        {"not UTF-8", "user:\xff\xfe", false},
        {"too large to read", "user:" + std::string(5000, 'a'), false},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        test_support::TempDir data;
        const fs::path path = owner_identity_path(data.path());
        write_file(path, item.content);
        OwnerIdentity identity = compute_owner_identity(data.path());
        EXPECT_FALSE(identity.key_unreadable);
        if (item.whole) {
            EXPECT_EQ(identity.key, whole_key);
            EXPECT_FALSE(identity.notice);
            EXPECT_TRUE(kept_copies(path).empty());
            // The blanks are trimmed from the key only; the file is not rewritten without them.
            EXPECT_EQ(read_file(path), item.content);
            continue;
        }
        EXPECT_TRUE(is_fresh_key(identity.key)) << identity.key;
        EXPECT_EQ(read_file(path), identity.key);
        auto kept = kept_copies(path);
        // Has to stop the test on failure, since kept[0] is read from here on.
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(read_file(kept[0]), item.content);
        ASSERT_TRUE(identity.notice);
        EXPECT_NE(identity.notice->find(kept[0].filename().string()), std::string::npos) << *identity.notice;
        // The next start keeps the new key and still tells of the kept copy, until the user
        // removes it.
        OwnerIdentity again = compute_owner_identity(data.path());
        EXPECT_EQ(again.key, identity.key);
        ASSERT_TRUE(again.notice);
        EXPECT_NE(again.notice->find(kept[0].filename().string()), std::string::npos) << *again.notice;
        // The second start found a good key, so it set nothing more aside.
        EXPECT_EQ(kept_copies(path).size(), 1u);
        fs::remove(kept[0]);
        OwnerIdentity after = compute_owner_identity(data.path());
        EXPECT_EQ(after.key, identity.key);
        // The notice follows from the copy being there: once it is gone, nothing else brings the
        // notice back.
        EXPECT_FALSE(after.notice);
    }
}

TEST(OwnerIdentity, AKeyWithALineEndKeepsTheHistoryEarlierRunsKeptUnderIt)
{
    // Earlier runs took such a file's key with its line end: their history is named after it.
    for (bool both : {false, true}) {
        SCOPED_TRACE(both ? "history under both spellings" : "history under the spelling with the line end");
        test_support::TempDir data;
        write_file(owner_identity_path(data.path()), whole_key + "\n");
        write_file(owner_history_path(data.path(), whole_key + "\n"), "history");
        if (both) write_file(owner_history_path(data.path(), whole_key), "history");
        // The trimmed key wins when history exists under it. With history only under the old
        // spelling, the key keeps its line end, or that history would no longer be found.
        EXPECT_EQ(compute_owner_identity(data.path()).key, both ? whole_key : whole_key + "\n");
    }
}

TEST(OwnerIdentity, NewKeyIsSavedPrivatelyAndReused)
{
    test_support::TempDir data;
    // The folder "fresh" does not exist yet, so this also covers creating it.
    std::string first = compute_owner_identity(data.path() / "fresh").key;
    ASSERT_TRUE(is_fresh_key(first));
    const fs::path path = owner_identity_path(data.path() / "fresh");
    // Compares the whole mode, so any bit for group or others fails.
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(compute_owner_identity(data.path() / "fresh").key, first);
}

TEST(OwnerIdentity, TemporariesOfKilledSavesAreRemovedWhenTheKeyIsLoaded)
{
    test_support::TempDir data;
    const fs::path path = owner_identity_path(data.path());
    write_file(path, whole_key);
    const fs::path old_temporary = path.parent_path() / ".history-owner.tmp-a1b2c3";
    // A save in progress right now.
    const fs::path new_temporary = path.parent_path() / ".history-owner.tmp-d4e5f6";
    write_file(old_temporary, "user:");
    write_file(new_temporary, "user:");
    // The two temporaries have the same content and name pattern; only their age tells a killed
    // save from a running one.
    fs::last_write_time(old_temporary, fs::file_time_type::clock::now() - std::chrono::minutes(5));
    EXPECT_EQ(compute_owner_identity(data.path()).key, whole_key);
    EXPECT_FALSE(fs::exists(old_temporary));
    EXPECT_TRUE(fs::exists(new_temporary));
    EXPECT_EQ(read_file(path), whole_key);
}

TEST(OwnerIdentity, FilesOfOthersAndLinksAreNotTrusted)
{
    if (::geteuid() != 0) GTEST_SKIP() << "changing a file's owner needs root";
    test_support::TempDir data;
    const fs::path path = owner_identity_path(data.path());
    write_file(path, whole_key);
    // Passing -1 as the group leaves it as it is, so only the owner differs.
    ASSERT_EQ(::chown(path.c_str(), ::geteuid() + 4242, static_cast<gid_t>(-1)), 0);
    EXPECT_NE(compute_owner_identity(data.path()).key, whole_key);

    test_support::TempDir other;
    write_file(other.path() / "planted", whole_key);
    fs::create_directories(owner_identity_path(other.path()).parent_path());
    fs::create_symlink(other.path() / "planted", owner_identity_path(other.path()));
    EXPECT_NE(compute_owner_identity(other.path()).key, whole_key);
    // The link's target is unchanged, so the new key was not written through the link.
    EXPECT_EQ(read_file(other.path() / "planted"), whole_key);
}

TEST(OwnerIdentity, UnwritableOrMissingDataDirectoryFallsBackToTheAccount)
{
    test_support::TempDir data;
    // A plain file where the folder should be keeps even root from creating anything below it,
    // which a permission bit would not.
    write_file(data.path() / "not-a-folder", "x");
    struct Case {
        std::optional<std::string> user, username, host;
        std::optional<std::string> expected; // none: a fresh key each time
    };
    // USER goes before USERNAME, and a missing part leaves its side of the "@" empty. With all
    // three missing there is nothing to tell accounts apart by, so no fixed key is expected.
    const Case cases[] = {
        {"ann", "other", "box", account_key("ann@box")},
        {std::nullopt, "bob", "box", account_key("bob@box")},
        {std::nullopt, std::nullopt, "box", account_key("@box")},
        {"ann", std::nullopt, std::nullopt, account_key("ann@")},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& item : cases) {
        test_support::ScopedEnv user("USER", item.user);
        test_support::ScopedEnv username("USERNAME", item.username);
        test_support::ScopedEnv host("HOSTNAME", item.host);
        for (const std::optional<fs::path>& dir :
             {std::optional(data.path() / "not-a-folder"), std::optional<fs::path>()}) {
            std::string first = compute_owner_identity(dir).key;
            std::string second = compute_owner_identity(dir).key;
            if (item.expected) {
                EXPECT_EQ(first, *item.expected);
                EXPECT_EQ(second, *item.expected);
            } else {
                EXPECT_TRUE(is_fresh_key(first));
                // Nothing could be saved, so the second call cannot find the first one's key.
                EXPECT_NE(first, second);
            }
        }
    }
}

TEST(OwnerIdentity, LoadedOncePerProcess)
{
    test_support::TempDir data;
    // Set before the first load, because the result then stays for the life of the process.
    test_support::ScopedEnv data_home("XDG_DATA_HOME", data.path().string());
    // Compares addresses, not values: both calls must return the same object.
    EXPECT_EQ(&load_owner_identity(), &load_owner_identity());
    EXPECT_TRUE(load_owner_identity().key.starts_with("user:"));
}

} // namespace
} // namespace ambro
