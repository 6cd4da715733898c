/*
 * Checks the tree of resources and actions built from a model, mostly against one fixed model that
 * mixes known records with ids that have none. Whole trees are dumped to text and compared with
 * golden files, while the other tests look up single resources and decode their payloads back into
 * actions or operations. That way they check what an invocation would do, not just how its JSON is
 * spelled. The bindings and encoders that build invocations outside the tree are tested last.
 */
#include "actions/action_resources.hpp"

#include "actions/action_json.hpp"
#include "test_support/files.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace ambro {
namespace {

namespace fs = std::filesystem;

Video video(std::string id, std::string title, std::vector<Comment> comments = {})
{
    Video v;
    v.id = std::move(id);
    v.title = std::move(title);
    v.comments = std::move(comments);
    return v;
}

// Every golden file is derived from this model, so changing a value here means rewriting them. The
// ids `gone`, `missing`, `nope` and `UCunknown` have no record in the fetched lists and exercise
// references that cannot be resolved.
AmbroModel fixed_model()
{
    AmbroModel model;
    model.library.settings = default_settings();
    model.library.settings.preferred_quality = "4k";
    model.library.settings.sponsor_categories["selfpromo"] = SponsorMode::Show;
    model.library.settings.sponsor_categories["intro"] = SponsorMode::Disabled;
    model.fetched.videos = {
        video("v1", "First\tvideo",
              {Comment{"Ann", "A", "  short   and\nsweet ", 1, "1 day ago", false, false, 0},
               Comment{"", "", std::string(48, 'x'), 0, "2 days ago", false, false, 0},
               Comment{"Bob", "B", std::string(49, 'y'), 0, "3 days ago", false, false, 0}}),
        video("v2", "Second video"),
    };
    Channel c1;
    c1.id = "UC1";
    c1.name = "Creator One";
    c1.handle = "@one";
    Channel c2;
    c2.id = "UC2";
    c2.name = "Creator Two";
    model.fetched.channels = {c1, c2};
    Playlist p1;
    p1.id = "PL1";
    p1.title = "Mix";
    model.fetched.playlists = {p1};
    model.library.subscriptions = {"https://youtube.com/@one", "UCunknown"};
    model.library.queue = {"v2", "gone"};
    model.history.video_ids = {"v1", "missing"};
    model.library.likes = {"v1"};
    model.screen.search_query = "  cats ";
    model.fetched.result_video_ids = {"v2", "nope"};
    model.fetched.result_playlist_ids = {"PL1"};
    model.fetched.result_channel_ids = {"UC2"};
    return model;
}

// The peers differ in their flag and optional numbers so that the dump meets several states, and
// one name ends in a control byte.
SyncStatus available_status()
{
    return SyncStatus{SyncStatusKind::Ready,
                      "   ",
                      {PeerRecord{"peer-a", "Phone\x07", false, std::nullopt, 10, std::nullopt, {}, 0},
                       PeerRecord{"peer-b", "Tablet", true, std::nullopt, std::nullopt, std::nullopt, {}, 0},
                       PeerRecord{"peer-c", "Old laptop", false, 99, std::nullopt, std::nullopt, {}, 0}},
                      std::nullopt};
}

// With AMBRO_UPDATE_GOLDEN set, even to an empty value, the file is written first and then read
// back, so the comparison is made against the new text. Such a run proves nothing about the
// output; the changed files have to be read.
void expect_golden(const std::string& name, const std::string& actual)
{
    const fs::path path = fs::path(AMBRO_SOURCE_DIR) / "src/actions/tests/fixtures/resources" / name;
    if (std::getenv("AMBRO_UPDATE_GOLDEN") != nullptr) test_support::write_file(path, actual);
    std::string expected = test_support::read_file(path);
    EXPECT_EQ(actual, expected) << "golden " << name << " differs (AMBRO_UPDATE_GOLDEN=1 rewrites it)";
}

TEST(ActionResources, GoldenTrees)
{
    AmbroModel home = fixed_model();
    home.screen.route = route::Home{};
    expect_golden("home.txt", kesto_actions::dump_resources(collect_action_resources(home, available_status())));

    AmbroModel watch = fixed_model();
    watch.screen.route = route::Watch{"v1"};
    expect_golden("watch.txt", kesto_actions::dump_resources(collect_action_resources(watch, available_status())));

    // Same model as home.txt with only the sync status exchanged, so the two files should differ
    // only where that status matters.
    expect_golden("sync_unavailable.txt",
                  kesto_actions::dump_resources(collect_action_resources(home, placeholder_sync_state().status)));
}

// The limit is 160 characters: 160 pass unchanged, while 161 are cut to 160 plus an ellipsis. Each
// control character becomes one space, including U+0085, which takes two bytes in UTF-8, so the
// work is done on characters rather than bytes. A space produced at the end is kept.
TEST(ActionResources, SanitizeLabel)
{
    const std::string long_text(161, 'a');
    const std::pair<std::string, std::string> cases[] = {
        {long_text, std::string(160, 'a') + "\u2026"},
        {std::string(160, 'b'), std::string(160, 'b')},
        {"tab\there", "tab here"},
        {"next\u0085line", "next line"},
        {"del\x7f", "del "},
        {"\u00e9t\u00e9", "\u00e9t\u00e9"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(sanitize_label(input), expected);
}

// UC1 has the handle @one and the library stores it as a link, so the unsubscribe payload must
// name that link; writing UC1 would leave the stored entry in place. UC2 is not subscribed and is
// therefore added under its plain id.
TEST(ActionResources, SubscribeWritesUnderTheStoredEntry)
{
    AmbroModel model = fixed_model();
    auto tree = build_action_tree(model);
    const auto* channel = tree.front().find("ambro.channel:UC1");
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(action_from_json(*channel->action("subscribe")->payload),
              AmbroAction(action::SetSubscription{"https://youtube.com/@one", false}));
    const auto* other = tree.front().find("ambro.channel:UC2");
    EXPECT_EQ(action_from_json(*other->action("subscribe")->payload),
              AmbroAction(action::SetSubscription{"UC2", true}));
}

// A stored entry may be a handle or a channel link, and both should lead to the fetched channel's
// name and id. Without a match the label falls back to the raw entry and there is no open action,
// but unsubscribing still works. The resource id is built from the entry as stored, not from the
// channel it resolves to.
TEST(ActionResources, SubscriptionsStoredAsLinksOrHandlesOpenTheirKnownChannel)
{
    AmbroModel model = fixed_model();
    model.library.subscriptions = {"@one", "https://youtube.com/channel/UC2", "https://youtube.com/channel/UCfuture",
                                   "@ghost"};
    auto tree = build_action_tree(model);
    struct Case {
        std::string entry;
        std::string label;
        std::optional<std::string> opens;
    };
    const Case cases[] = {
        {"@one", "Creator One", "UC1"},
        {"https://youtube.com/channel/UC2", "Creator Two", "UC2"},
        {"https://youtube.com/channel/UCfuture", "Subscribed creator https://youtube.com/channel/UCfuture",
         std::nullopt},
        {"@ghost", "Subscribed creator @ghost", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto* resource = tree.front().find("ambro.subscription:" + c.entry);
        ASSERT_NE(resource, nullptr) << c.entry;
        EXPECT_EQ(resource->label, c.label);
        EXPECT_EQ(action_from_json(*resource->action("unsubscribe")->payload),
                  AmbroAction(action::SetSubscription{c.entry, false}))
            << "unsubscribing removes the stored entry";
        const auto* open = resource->action("open");
        EXPECT_EQ(open != nullptr, c.opens.has_value()) << c.entry;
        // A mismatch was already reported above; this guard keeps it from turning into a null
        // dereference.
        if (open && c.opens) {
            EXPECT_EQ(operation_from_json(*open->payload), AmbroOperation(operation::OpenChannel{*c.opens}));
        }
    }
}

TEST(ActionResources, BindingsAndEncoders)
{
    AmbroModel model = fixed_model();
    EXPECT_FALSE(navigation_binding(route::Watch{"v1"}));
    ASSERT_TRUE(navigation_binding(route::Queue{}));
    EXPECT_EQ(navigation_binding(route::Queue{})->action, "queue");
    // Neither fetched nor queued, so there is nothing to bind yet. This has to run before the id
    // is pushed onto the queue below.
    EXPECT_FALSE(queue_binding(model.library, model.fetched, "unknown"));
    auto queue = queue_binding(model.library, model.fetched, "v2");
    ASSERT_TRUE(queue);
    auto invocation = queue->build_invocation();
    ASSERT_TRUE(invocation);
    EXPECT_EQ(invocation->resource_id, "ambro.video:v2");
    // v2 is in the fixed queue, so its toggle asks for removal.
    EXPECT_EQ(action_from_json(invocation->json), AmbroAction(action::SetQueueMembership{"v2", false}));
    // A queued id whose record has not arrived still leaves the queue from its row.
    model.library.queue.push_back("unknown");
    auto pending = queue_binding(model.library, model.fetched, "unknown");
    ASSERT_TRUE(pending);
    auto removal = pending->build_invocation();
    ASSERT_TRUE(removal);
    EXPECT_EQ(removal->resource_id, "ambro.queue:unknown");
    EXPECT_EQ(action_from_json(removal->json), AmbroAction(action::SetQueueMembership{"unknown", false}));

    auto reply = encode_comment_reply(
        "v1#00", kesto_actions::ActionArgs(std::map<std::string, std::string, std::less<>>{{"value", "hi"}}));
    ASSERT_TRUE(reply);
    EXPECT_EQ(action_from_json(reply->json),
              AmbroAction(action::SetCommentReply{"v1#00", reply_id_for("v1#00", "hi"), "hi", true}));
    // The invite is held to its declared 1 to 16384 characters before the operation is built.
    auto pair = pair_action_spec();
    auto invite = [](std::string text) {
        return kesto_actions::ActionArgs(std::map<std::string, std::string, std::less<>>{{"invite", std::move(text)}});
    };
    EXPECT_FALSE(pair.build_json(kesto_actions::ActionArgs()));
    // 16385 is one character over the limit; the call before it leaves the argument out
    // altogether.
    EXPECT_FALSE(pair.build_json(invite(std::string(16385, 'a'))));
    auto json = pair.build_json(invite("grayjay://pair/abc"));
    ASSERT_TRUE(json);
    EXPECT_EQ(operation_from_json(*json), AmbroOperation(operation::PairDevice{"grayjay://pair/abc"}));
}

} // namespace
} // namespace ambro
