// What the user must know about their data is shown above every page, not only where it arose.
#include "shown_texts.hpp"

#include <stores/owner_identity.hpp>
#include <test_support/files.hpp>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace ambro::app {
namespace {

using testing::Harness;
using testing::shown_texts;
using testing::shows;

// The owner notice is set before the application is built, the reset notice and the save problem
// after it, so both ways in are covered. Each of the four routes must show all three texts.
TEST(LastingNotices, DataProblemsShowOnEveryPageWhileTheyHold)
{
    const std::string reset = "Your library could not be read and was reset. The old file was kept as x.";
    const std::string owner = "Your earlier watch history is hidden: its owner file was damaged.";
    const std::string unsaved = "Your library could not be saved (No space left on device).";
    for (bool live : {false, true}) {
        SCOPED_TRACE(live ? "live" : "offline");
        Harness harness;
        harness.owner_notice = owner;
        AmbroApp app = live ? harness.live_app() : harness.app();
        harness.next_notice = reset;
        harness.save_problem = unsaved;
        for (const ViewRoute& route :
             std::vector<ViewRoute>{route::Home{}, route::History{}, route::Trending{}, route::Settings{}}) {
            harness.carry_out(app, intent::Navigate{route});
            auto texts = shown_texts(harness, app);
            EXPECT_TRUE(shows(texts, reset)) << scroll_key(route);
            EXPECT_TRUE(shows(texts, owner)) << scroll_key(route);
            EXPECT_TRUE(shows(texts, unsaved)) << scroll_key(route);
        }
        // Once a save succeeds the save problem goes; what happened at start stays.
        harness.save_problem.reset();
        // Read on Settings, the last route visited; only the harness's save problem has changed
        // since the check there.
        auto texts = shown_texts(harness, app);
        EXPECT_FALSE(shows(texts, unsaved));
        EXPECT_TRUE(shows(texts, reset));
        EXPECT_TRUE(shows(texts, owner));
    }
}

// The identity as a process computes it that may not read the key file. Root reads any file, so
// as root a child computes it under another user's ids, that user owning the folder and the file.
OwnerIdentity identity_without_read_permission(const std::filesystem::path& data_dir)
{
    // Mode none refuses even the file's owner, but not root, hence the child below.
    std::filesystem::permissions(owner_identity_path(data_dir), std::filesystem::perms::none);
    if (::geteuid() != 0) return compute_owner_identity(data_dir);
    constexpr uid_t other = 65534;
    // Once it owns the files, the child is refused by the mode alone, not because they belong to
    // someone else.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data_dir))
        EXPECT_EQ(::lchown(entry.path().c_str(), other, other), 0);
    EXPECT_EQ(::lchown(data_dir.c_str(), other, other), 0);
    int fds[2];
    if (::pipe(fds) != 0) return {};
    pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        // The group goes first: after setuid the process no longer has the right to change it.
        if (::setgid(other) != 0 || ::setuid(other) != 0) ::_exit(2);
        OwnerIdentity identity = compute_owner_identity(data_dir);
        // Three fields parted by NUL bytes: key "k" with no notice and an unreadable file travels
        // as k, NUL, NUL, 1. A short write exits with 3, and _exit skips the exit handlers and
        // stream buffers copied from the test process.
        std::string out =
            identity.key + '\0' + identity.notice.value_or("") + '\0' + (identity.key_unreadable ? "1" : "0");
        ::_exit(::write(fds[1], out.data(), out.size()) == static_cast<ssize_t>(out.size()) ? 0 : 3);
    }
    ::close(fds[1]);
    // read returns 0 only once every write end is closed, which is why the parent closed its own
    // first. Draining the pipe before waitpid keeps a child with a long message from blocking on a
    // full pipe while the parent waits for it.
    std::string in;
    char buffer[512];
    for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        in.append(buffer, static_cast<std::size_t>(got));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    OwnerIdentity identity;
    // For k, NUL, NUL, 1 the separators are at 1 and 2; nothing lies between them, so the notice
    // stays unset. With no separator at all, first + 1 wraps to 0 and the second search fails too,
    // which returns the default identity.
    auto first = in.find('\0'), second = in.find('\0', first + 1);
    if (second == std::string::npos) return identity;
    identity.key = in.substr(0, first);
    if (second > first + 1) identity.notice = in.substr(first + 1, second - first - 1);
    identity.key_unreadable = in.substr(second + 1) == "1";
    return identity;
}

TEST(LastingNotices, AKeyFileWithCrlfKeepsItsHistoryAndOneThatCannotBeReadIsSaidEveryStart)
{
    const std::string key = "user:" + std::string(32, 'c');
    Harness harness;
    const auto data = harness.dir.path();
    {
        // Scoped so that this store is gone before the application opens the same history.
        OwnerHistoryStore earlier = open_owner_history_in(data, key);
        ASSERT_TRUE(apply_owner_history_action(earlier, owner_history_host(),
                                               owner_history::SetEntry{"watched1", 1'600'000'000'000, true, "m1"}));
    }
    // Copied from another system: a CRLF line end.
    test_support::write_file(owner_identity_path(data), key + "\r\n");
    harness.owner = compute_owner_identity(data);
    {
        AmbroApp app = with_live_services(harness.app());
        harness.sync(app);
        EXPECT_EQ(app.model().history.owner, key);
        EXPECT_EQ(app.model().history.video_ids, std::vector<std::string>{"watched1"});
        EXPECT_TRUE(app.model().screen.lasting_notices.empty());
    }
    // The line end is dropped only in the computed key; the file keeps its bytes.
    EXPECT_EQ(test_support::read_file(owner_identity_path(data)), key + "\r\n");

    // A key file that cannot be read: said on every page and at every start, and nothing written.
    const auto history_file = owner_history_path(data, key);
    const std::string history_bytes = test_support::read_file(history_file);
    // The second start shows that the notice comes again and is not used up by the first.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        harness.owner = identity_without_read_permission(data);
        ASSERT_TRUE(harness.owner->key_unreadable);
        ASSERT_TRUE(harness.owner->notice);
        EXPECT_NE(harness.owner->notice->find("could not be read"), std::string::npos) << *harness.owner->notice;
        AmbroApp app = with_live_services(harness.app());
        for (const ViewRoute& route : std::vector<ViewRoute>{route::Home{}, route::History{}}) {
            harness.carry_out(app, intent::Navigate{route});
            EXPECT_TRUE(shows(shown_texts(harness, app), *harness.owner->notice)) << scroll_key(route);
        }
        // An opened video must not enter a history whose owner could not be read: the list stays
        // empty and the error says so.
        app.playback().open_video("watched2");
        EXPECT_TRUE(app.model().history.video_ids.empty());
        EXPECT_EQ(app.model().history.error, std::string(history_open_failed_text));
    }
    // Without this, a run that is not root could not read the key file back.
    std::filesystem::permissions(owner_identity_path(data), std::filesystem::perms::owner_read);
    EXPECT_EQ(test_support::read_file(owner_identity_path(data)), key + "\r\n");
    EXPECT_EQ(test_support::read_file(history_file), history_bytes);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data))
        names.push_back(entry.path().filename().string());
    // The one file expected is the history written at the top of the test.
    EXPECT_EQ(std::ranges::count_if(names, [](const std::string& name) { return name.ends_with(".automerge"); }), 1)
        << "a history was started under another owner";
    // A key file that cannot be read must not be treated as a damaged one.
    EXPECT_EQ(std::ranges::count_if(
                  names, [](const std::string& name) { return name.find(".corrupt-") != std::string::npos; }),
              0);
}

} // namespace
} // namespace ambro::app
