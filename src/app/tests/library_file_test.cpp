// The library file as the launcher keeps it, read by the application: one written by another or a
// newer writer keeps what this version does not read, and one it cannot carry is left alone.
#include "shown_texts.hpp"

#include <automerge/document.hpp>
#include <base/hex.hpp>
#include <kesto_ui/persist.hpp>
#include <test_support/files.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace ambro::app {
namespace {

using testing::Harness;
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
// Made by the reference library: a change putting a counter, a form this version cannot carry.
constexpr const char* counter_change =
    "856f4a838af36f1f01210002aaaa0101000000061503340142025602570170027f0178017f017f18037f00";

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
        EXPECT_TRUE(app.model().is_liked("vid_donut"));
        EXPECT_FALSE(app.model().settings.autoplay);
        harness.carry_out(app, intent::ToggleLike{"vid_synth"});
        harness.sync(app);
        EXPECT_TRUE(app.model().is_liked("vid_synth"));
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
    EXPECT_TRUE(app.model().is_liked("vid_donut"));
    EXPECT_TRUE(app.model().is_liked("vid_synth"));
    EXPECT_FALSE(app.model().settings.autoplay);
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
    const auto path = harness.dir / "library.automerge";
    const base::Bytes written = *base::from_hex(counter_change);
    const std::string bytes(written.begin(), written.end());
    test_support::write_file(path, bytes);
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

} // namespace
} // namespace ambro::app
