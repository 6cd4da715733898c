// The library file as the launcher keeps it, read by the application: one written by another or a
// newer writer keeps what this version does not read, and one it cannot carry is left alone.
#include "library_fixtures.hpp"
#include "shown_texts.hpp"

#include <automerge/document.hpp>
#include <base/hex.hpp>
#include <kesto_runtime/log.hpp>
#include <kesto_ui/window/persist.hpp>
#include <test_support/files.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace ambro::app {
namespace {

using testing::Harness;
using testing::library_with_unreadable_changes;
using testing::shown_texts;
using testing::shows;

// Made by the reference library: "ambro" with likes {vid_donut: true}, settings {autoplay: false}
// and a list "pinned" [1, 2], and a text "shelf" at the root.
constexpr const char* library_with_a_list =
    "856f4a8305fe61b300ef0101107777777777777777777777777777777701f2a9cd9e2008ef7d9e366784dafbf04b49fe543ef56c4afeb6"
    "77d53d8303bc37060102030213022302400256020c0104020b1108130915382102230e340242085609570b8001027f007f017f127f007f"
    "007f0700021000000203017e02040206090900087f000001080000077c0007790a07017905616d62726f057368656c66056c696b6573"
    "0670696e6e65640873657474696e6773097669645f646f6e7574086175746f706c6179000b12007a010879047e7f02027e0102080107"
    "0b7b00040002000d0105007e0201021409160102736f6d652074657874120000";
// Made by the reference library: "ambro" with queue {vid_donut: true} and a list [1, 2] at "settings".
constexpr const char* library_with_a_settings_list =
    "856f4a8328a9e0f400aa010102aaaa01626c8b904d1020a13a2f77942b5d558fc95d08afdb94884e013841adef6d9bcb060102030213022306"
    "400256020c010402081104130515222102230234024206560657028001027f007f017f067fdaaa90d9067f007f0700010500000102017f0202"
    "0300057f0000047e00057c05616d62726f0571756575650873657474696e6773097669645f646f6e7574000206000601040202007f02030103"
    "007f0202140102060000";
// Made by the reference library: a change putting a counter, a form this version cannot carry.
constexpr const char* counter_change =
    "856f4a838af36f1f01210002aaaa0101000000061503340142025602570170027f0178017f017f18037f00";

struct WrittenLibrary {
    std::filesystem::path path;
    std::string bytes;
};

// The reference library's bytes where the launcher keeps the library.
WrittenLibrary write_library(const Harness& harness, const char* hex)
{
    const base::Bytes written = *base::from_hex(hex);
    WrittenLibrary library{harness.dir / "library.automerge", std::string(written.begin(), written.end())};
    test_support::write_file(library.path, library.bytes);
    return library;
}

bool shows_part(const std::vector<std::string>& texts, std::string_view part)
{
    return std::ranges::any_of(texts, [&](const std::string& text) { return text.find(part) != std::string::npos; });
}

TEST(LibraryFile, ALibraryHoldingAListShowsWhatItKnowsAndKeepsTheRestThroughSaves)
{
    Harness harness;
    const auto path = harness.dir / "library.automerge";
    const base::Bytes written = *base::from_hex(library_with_a_list);
    test_support::write_file(path, std::string(written.begin(), written.end()));
    {
        auto record = kesto_ui::persist::open(path);
        ASSERT_TRUE(record) << record.error().message;
        EXPECT_FALSE(record->take_notice());
        EXPECT_FALSE(record->kept_aside());
        harness.library = &record->document();
        AmbroApp app = harness.app();
        harness.sync(app);
        EXPECT_TRUE(app.model().library.is_liked("vid_donut"));
        EXPECT_FALSE(app.model().library.settings.autoplay);
        harness.carry_out(app, intent::ToggleLike{"vid_synth"});
        harness.sync(app);
        EXPECT_TRUE(app.model().library.is_liked("vid_synth"));
        ASSERT_TRUE(record->flush());
        harness.library = nullptr;
    }
    // What this version does not read is in the file as the other writer left it.
    const std::string saved = test_support::read_file(path);
    ASSERT_GT(saved.size(), written.size());
    EXPECT_EQ(saved.substr(0, written.size()), std::string(written.begin(), written.end()));

    auto reopened = kesto_ui::persist::open(path);
    ASSERT_TRUE(reopened) << reopened.error().message;
    EXPECT_FALSE(reopened->take_notice());
    harness.library = &reopened->document();
    AmbroApp app = harness.app();
    harness.sync(app);
    EXPECT_TRUE(app.model().library.is_liked("vid_donut"));
    EXPECT_TRUE(app.model().library.is_liked("vid_synth"));
    EXPECT_FALSE(app.model().library.settings.autoplay);
    auto ambro = reopened->document().get(automerge::ObjId::root(), "ambro").value();
    ASSERT_TRUE(ambro && std::holds_alternative<automerge::ObjectRef>(*ambro));
    auto pinned = reopened->document().get(std::get<automerge::ObjectRef>(*ambro).id, "pinned").value();
    ASSERT_TRUE(pinned && std::holds_alternative<automerge::ObjectRef>(*pinned));
    EXPECT_EQ(std::get<automerge::ObjectRef>(*pinned).type, automerge::ObjType::List);
    harness.library = nullptr;
}

TEST(LibraryFile, ALibraryThisVersionCannotCarryIsLeftAsItIsAndSaidSo)
{
    Harness harness;
    const auto [path, bytes] = write_library(harness, counter_change);
    auto record = kesto_ui::persist::open(path);
    ASSERT_TRUE(record) << record.error().message;
    EXPECT_TRUE(record->read_only());
    EXPECT_FALSE(record->kept_aside());
    harness.next_notice = record->take_notice();
    ASSERT_TRUE(harness.next_notice);
    const std::string notice = *harness.next_notice;
    harness.library = &record->document();
    AmbroApp app = harness.app();
    for (const ViewRoute& route : std::vector<ViewRoute>{route::Home{}, route::Settings{}}) {
        harness.carry_out(app, intent::Navigate{route});
        auto texts = shown_texts(harness, app);
        EXPECT_TRUE(shows(texts, notice)) << scroll_key(route);
    }
    harness.carry_out(app, intent::ToggleLike{"vid_synth"});
    harness.sync(app);
    ASSERT_TRUE(record->flush());
    harness.library = nullptr;
    EXPECT_EQ(test_support::read_file(path), bytes);
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(harness.dir.path())) files += entry.is_regular_file();
    EXPECT_EQ(files, 1u) << "a copy was kept aside or a new library written";
}

TEST(LibraryFile, ALibraryWithChangesThisVersionCannotReadShowsWhatItCanAndRefusesChangesInWords)
{
    Harness harness;
    const auto [path, bytes] = write_library(harness, library_with_unreadable_changes);
    auto record = kesto_ui::persist::open(path);
    ASSERT_TRUE(record) << record.error().message;
    EXPECT_TRUE(record->read_only());
    EXPECT_FALSE(record->kept_aside());
    EXPECT_FALSE(record->started_fresh());
    harness.next_notice = record->take_notice();
    ASSERT_TRUE(harness.next_notice);
    const std::string notice = *harness.next_notice;
    harness.library = &record->document();
    harness.library_fresh = record->started_fresh();
    AmbroApp app = harness.live_app();

    // What the file queues is shown, with what it holds beside it.
    harness.carry_out(app, intent::Navigate{route::Queue{}});
    auto texts = shown_texts(harness, app);
    EXPECT_TRUE(shows(texts, notice));
    EXPECT_EQ(app.model().library.queue, std::vector<std::string>{"vid_donut"});
    EXPECT_TRUE(shows(texts, "vid_donut")) << ::testing::PrintToString(texts);
    EXPECT_FALSE(shows_part(texts, "queue is empty"));
    EXPECT_FALSE(app.model().library.settings.autoplay);
    // Device sync is offered it as part of a library, never as a fresh one.
    auto commands = harness.take_sync_commands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(std::get<sync_command::Sync>(commands[0]).snapshot.scope, SnapshotScope::Partial);

    // A switch flipped, a video liked, a channel left: each refused as it is made, in words, and
    // nothing moves.
    const AmbroModel before = app.model();
    const ControlIntent changes[] = {intent::ToggleSetting{SettingFlag::ShowComments}, intent::ToggleLike{"vid_synth"},
                                     intent::ToggleSubscription{"UCaaaaaaaaaaaaaaaaaaaaaa"}};
    for (const ControlIntent& change : changes) {
        harness.carry_out(app, change);
        record->note_changes(kesto_ui::persist::Clock::now());
        texts = shown_texts(harness, app);
        EXPECT_EQ(app.model().library.settings, before.library.settings);
        EXPECT_EQ(app.model().library.likes, before.library.likes);
        EXPECT_EQ(app.model().library.subscriptions, before.library.subscriptions);
        ASSERT_FALSE(app.model().screen.notices.empty());
        EXPECT_EQ(app.model().screen.notices.front(),
                  "Your change was not saved: this library was saved by a newer version and is read-only here.");
        EXPECT_TRUE(shows_part(texts, "this library was saved by a newer version and is read-only here"));
    }
    EXPECT_EQ(record->saves(), 0u);

    // The quit says it again, and the file is as the newer version left it.
    kesto_runtime::log::Capture capture;
    ASSERT_TRUE(record->flush());
    EXPECT_TRUE(capture.contains(kesto_runtime::log::Level::Warn,
                                 "changes were refused: this library was saved by a newer version and is read-only "
                                 "here"));
    harness.library = nullptr;
    EXPECT_EQ(test_support::read_file(path), bytes);
}

TEST(LibraryFile, ANewerVersionsListWhereSettingsAreKeptSurvivesASwitchWhichIsRefusedInWords)
{
    Harness harness;
    const auto [path, bytes] = write_library(harness, library_with_a_settings_list);
    auto record = kesto_ui::persist::open(path);
    ASSERT_TRUE(record) << record.error().message;
    EXPECT_FALSE(record->read_only());
    harness.library = &record->document();
    AmbroApp app = harness.app();
    harness.carry_out(app, intent::Navigate{route::Settings{}});
    const bool autoplay = app.model().library.settings.autoplay;
    harness.carry_out(app, intent::ToggleSetting{SettingFlag::Autoplay});
    auto texts = shown_texts(harness, app);
    EXPECT_EQ(app.model().library.settings.autoplay, autoplay) << "the switch moved";
    EXPECT_TRUE(shows(texts, "Your change was not saved: \"settings\" holds a list saved by a newer version, which "
                             "this version leaves as it is."));
    // The queue beside it still takes changes, and the list is in the file after the save.
    harness.carry_out(app, intent::ToggleLike{"vid_synth"});
    ASSERT_TRUE(record->flush());
    harness.library = nullptr;
    auto reread = automerge::Document::load(base::as_bytes(test_support::read_file(path)));
    ASSERT_TRUE(reread) << reread.error().message;
    auto ambro = reread->get(automerge::ObjId::root(), "ambro").value();
    ASSERT_TRUE(ambro && std::holds_alternative<automerge::ObjectRef>(*ambro));
    auto settings = reread->get(std::get<automerge::ObjectRef>(*ambro).id, "settings").value();
    ASSERT_TRUE(settings && std::holds_alternative<automerge::ObjectRef>(*settings));
    EXPECT_EQ(std::get<automerge::ObjectRef>(*settings).type, automerge::ObjType::List);
    auto likes = reread->get(std::get<automerge::ObjectRef>(*ambro).id, "likes").value();
    EXPECT_TRUE(likes.has_value());
}

} // namespace
} // namespace ambro::app
