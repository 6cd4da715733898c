/*
 * Drives an AmbroApp the way a window or another program would, through input events, control
 * intents and encoded operations, and checks the model or the page that results. A test builds a
 * Harness, takes an app from it, acts on it and reads app.model() back. Library changes also go to
 * the automerge document that the harness owns: harness.sync brings app and document together, and
 * the document's heads tell whether anything was written. Where requests count, the test empties
 * the queue with take_requests first, so a later check sees just what was asked since. Refusals
 * are checked as closely as successes: the route, the heads and the queue must stay as they were.
 */
#include "app_harness.hpp"

#include "actions/action_contracts.hpp"
#include "actions/action_json.hpp"
#include "library/app_id.hpp"
#include "library/sample.hpp"
#include "shown_texts.hpp"
#include "stores/document_maps.hpp"
#include "stores/library_document.hpp"

#include <automerge/document.hpp>
#include <kesto_actions/action_host.hpp>

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace ambro::app {
namespace {

using kesto_ui::KeyInput;
using kesto_ui::Modifiers;
using kesto_ui::NamedKey;
using testing::Harness;

// Both helpers set the second field to true. The palette table below builds one key by hand with
// false there and expects the shortcut to ignore it.
KeyInput character(std::string text) { return KeyInput{NamedKey::Other, true, false, std::move(text)}; }
KeyInput named(NamedKey key) { return KeyInput{key, true, false, {}}; }

TEST(AppEvents, PaletteShortcut)
{
    // The toggles field is checked twice: as the state of the palette after the key and as the
    // value the event returns.
    struct Case {
        KeyInput key;
        Modifiers modifiers;
        bool toggles;
    };
    // The letter counts in either case and Shift may be held, but Ctrl is required, the text must
    // be the single letter ("kk" fails), and a key with its second field false does nothing.
    std::vector<Case> cases{
        {character("k"), {.ctrl = true}, true},
        {character("K"), {.ctrl = true}, true},
        {character("k"), {.shift = true, .ctrl = true}, true},
        {character("kk"), {.ctrl = true}, false},
        {character("k"), {}, false},
        {KeyInput{NamedKey::Other, false, false, "k"}, {.ctrl = true}, false},
    };
    Harness harness;
    for (const auto& c : cases) {
        // A new app for each case starts with the palette closed, so one case cannot leave it open
        // for the next.
        AmbroApp app = harness.app();
        bool handled = harness.event(app, c.key, c.modifiers);
        EXPECT_EQ(app.model().screen.palette_open, c.toggles) << c.key.character;
        EXPECT_EQ(handled, c.toggles);
        // The same key pressed again must close the palette, which shows that the shortcut toggles
        // and does not merely open.
        if (c.toggles) {
            harness.event(app, c.key, c.modifiers);
            EXPECT_FALSE(app.model().screen.palette_open);
        }
    }
}

// The palette and the search box hold different words here, so the route shows which of them Enter
// read. The event returns false although the route changes, so its result cannot be read as
// "nothing happened".
TEST(AppEvents, EnterSearchesTheSearchBoxEvenWithThePaletteOpen)
{
    Harness harness;
    AmbroApp app = harness.app().with_palette_query("palette words");
    // The words go into the app's shared search text, not into the model. The search carries them
    // over, which is why screen.search_query is checked as well as the route.
    publish_text(app.search_text(), "box words");
    bool handled = harness.event(app, named(NamedKey::Enter));
    EXPECT_FALSE(handled);
    EXPECT_EQ(app.model().screen.route, ViewRoute(route::Search{"box words"}));
    EXPECT_EQ(app.model().screen.search_query, "box words");
}

// Escape does one thing per press, in this order: close the palette, hide a shown rail on a
// compact window, go back. Each block sets up one of these steps and checks that the later ones
// did not run too.
TEST(AppEvents, EscapeAndBackKeys)
{
    Harness harness;
    // Palette open: Escape closes it, back keys do nothing.
    AmbroApp palette = harness.app().with_viewport_size(1000, 800).with_palette_query("x");
    // The pushed route gives the back key somewhere to go, so an unchanged route below means the
    // key was ignored and not that there was nothing earlier.
    palette.navigation().push_route(route::Trending{});
    EXPECT_FALSE(harness.event(palette, named(NamedKey::BrowserBack)));
    EXPECT_EQ(palette.model().screen.route, ViewRoute(route::Trending{}));
    EXPECT_TRUE(harness.event(palette, named(NamedKey::Escape)));
    EXPECT_FALSE(palette.model().screen.palette_open);
    EXPECT_EQ(palette.model().screen.route, ViewRoute(route::Trending{}));

    // Compact with the rail shown: Escape hides it and stays.
    AmbroApp compact = harness.app().with_viewport_size(600, 800);
    compact.navigation().push_route(route::Trending{});
    // The rail is shown explicitly, so that Escape has something to hide before it would go back.
    compact.navigation().set_state(NavState::Shown);
    // Hiding the rail returns false, unlike closing the palette, so the state has to be checked on
    // its own.
    EXPECT_FALSE(harness.event(compact, named(NamedKey::Escape)));
    EXPECT_EQ(compact.navigation().state(), NavState::Hidden);
    EXPECT_EQ(compact.model().screen.route, ViewRoute(route::Trending{}));

    // Wide: Escape goes back; Alt + Left goes back; with nothing earlier nothing happens.
    AmbroApp wide = harness.app().with_viewport_size(1000, 800);
    // The way back is now Home, Trending, History. Escape leads to Trending, Alt + Left to Home,
    // and the browser's back key then finds nothing earlier and returns false.
    wide.navigation().push_route(route::Trending{});
    wide.navigation().push_route(route::History{});
    EXPECT_TRUE(harness.event(wide, named(NamedKey::Escape)));
    EXPECT_EQ(wide.model().screen.route, ViewRoute(route::Trending{}));
    // Without Alt the arrow must not navigate. Had it gone back to Home here, the Alt + Left that
    // follows would find nothing earlier and fail its check.
    EXPECT_FALSE(harness.event(wide, named(NamedKey::ArrowLeft)));
    EXPECT_TRUE(harness.event(wide, named(NamedKey::ArrowLeft), {.alt = true}));
    EXPECT_EQ(wide.model().screen.route, ViewRoute(route::Home{}));
    EXPECT_FALSE(harness.event(wide, named(NamedKey::BrowserBack)));
    EXPECT_EQ(wide.model().screen.route, ViewRoute(route::Home{}));
}

TEST(AppEvents, EdgeSwipeBoundaries)
{
    // Distances are in the app's own units; the events below double them because they are sent at
    // scale 2.
    struct Case {
        double press_x;
        double dx;
        double dy;
        bool fires;
    };
    // The cases sit on both sides of three limits. The press may start at 24.0 but not at 24.5;
    // the travel must reach 80.0, and 79.9 is too short; and it must be larger sideways than
    // downwards, so 80.0 against 79.9 fires while 80.0 against 80.0 does not.
    std::vector<Case> cases{
        {24.0, 80.0, 79.9, true}, {24.5, 80.0, 0.0, false},  {10.0, 80.0, 80.0, false},
        {10.0, 79.9, 0.0, false}, {0.0, 200.0, -10.0, true},
    };
    Harness harness;
    for (const auto& c : cases) {
        AmbroApp app = harness.app();
        // Two routes are pushed so that one step back ends on Trending. A swipe that fired twice
        // would end on Home and be caught.
        app.navigation().push_route(route::Trending{});
        app.navigation().push_route(route::History{});
        // Positions arrive in window pixels at scale 2.
        harness.event(app, kesto_ui::PointerMoved{{c.press_x * 2, 200.0}}, {}, 2.0);
        harness.event(app, kesto_ui::PointerPressed{{c.press_x * 2, 200.0}}, {}, 2.0);
        // The press was at y 200, which is 100 at scale 2, so dy is counted from 100. In the first
        // case the pointer goes from (48, 200) to (208, 359.8) in window pixels, which is 80
        // across and 79.9 down.
        harness.event(app, kesto_ui::PointerMoved{{(c.press_x + c.dx) * 2, (100.0 + c.dy) * 2}}, {}, 2.0);
        // A fired swipe does not fire again before the next press.
        if (c.fires) harness.event(app, kesto_ui::PointerMoved{{(c.press_x + c.dx + 100) * 2, 200.0}}, {}, 2.0);
        SCOPED_TRACE(::testing::PrintToString(c.press_x) + " " + ::testing::PrintToString(c.dx) + " " +
                     ::testing::PrintToString(c.dy));
        EXPECT_EQ(app.model().screen.route, c.fires ? ViewRoute(route::Trending{}) : ViewRoute(route::History{}));
        harness.event(app, kesto_ui::PointerReleased{{0, 0}}, {}, 2.0);
    }
}

TEST(AppIntents, LibraryIntentsDispatchActions)
{
    Harness harness;
    AmbroApp app = harness.app();
    std::string id = app.model().fetched.videos.front().id;
    harness.sync(app);
    // The like is checked before and after the sync: first the model's immediate state, then what
    // is left once the document has been read.
    harness.carry_out(app, intent::ToggleLike{id});
    EXPECT_TRUE(app.model().library.is_liked(id));
    harness.sync(app);
    EXPECT_TRUE(app.model().library.is_liked(id)) << "the document holds the like";

    // The starting value is read rather than assumed, so the test holds whichever way the setting
    // begins.
    bool autoplay = app.model().library.settings.autoplay;
    harness.carry_out(app, intent::ToggleSetting{SettingFlag::Autoplay});
    harness.sync(app);
    EXPECT_EQ(app.model().library.settings.autoplay, !autoplay);

    // Heads name the latest changes of an automerge document, so equal heads mean that no change
    // was committed. "4k" must leave both the document and the model's setting alone.
    auto heads = harness.document.heads();
    std::string quality = app.model().library.settings.preferred_quality;
    harness.carry_out(app, intent::SetQuality{"4k"});
    EXPECT_EQ(harness.document.heads(), heads);
    EXPECT_EQ(app.model().library.settings.preferred_quality, quality);
    // A quality that is accepted shows that the intent works at all, so the unchanged heads above
    // stand for a refusal.
    harness.carry_out(app, intent::SetQuality{"480p"});
    harness.sync(app);
    EXPECT_EQ(app.model().library.settings.preferred_quality, "480p");
}

TEST(AppIntents, AClickShowsTheDocumentsAnswerAtOnce)
{
    // The document is the library's one writer: right after a click the model is what the document
    // holds, its other subscriptions left out as it leaves them out, and not the model's own guess.
    Harness harness;
    AmbroApp app = harness.app();
    harness.sync(app);
    std::string video = app.model().fetched.videos.front().id;
    const ControlIntent clicks[] = {
        intent::ToggleSubscription{"UCsubscribedbyaclick"},
        intent::ToggleSubscription{"UCsubscribedbyaclick"},
        intent::ToggleLike{video},
        intent::ToggleSetting{SettingFlag::Autoplay},
        intent::CycleSponsorMode{SponsorCategory::SelfPromo},
        intent::SetQuality{"480p"},
    };
    // There is no sync inside this loop. A sync would bring the model in line with the document
    // and hide any difference this test looks for.
    for (const auto& click : clicks) {
        auto heads = harness.document.heads();
        harness.carry_out(app, click);
        // Every click must commit a change, the second press on the same subscription included.
        EXPECT_NE(harness.document.heads(), heads) << click.index();
        // Hydration runs on a copy, so it cannot alter the app between clicks. A false result is
        // taken to mean that reading the document changed nothing, that is, the model already
        // agreed with it.
        AmbroModel projected = app.model();
        EXPECT_FALSE(hydrate_from_library_document(projected.library, projected.fetched, harness.document))
            << click.index();
    }
    // Two presses on the same channel cancel out, while the single like stays.
    EXPECT_FALSE(is_subscribed(app.model().library, app.model().fetched, "UCsubscribedbyaclick"));
    EXPECT_TRUE(app.model().library.is_liked(video));
}

TEST(AppIntents, SearchAndOpeningRules)
{
    Harness harness;
    AmbroApp app = harness.live_app();
    harness.sync(app);
    // Drops the requests made while the app started, so that the counts below begin at zero.
    harness.take_requests();

    // An empty search still opens the search page, but it asks for nothing and must not leave the
    // page loading.
    harness.carry_out(app, intent::SubmitSearch{});
    EXPECT_EQ(app.model().screen.route, ViewRoute(route::Search{""}));
    EXPECT_TRUE(harness.take_requests().empty());
    EXPECT_FALSE(app.model().fetch_status.search_loading);

    publish_text(app.search_text(), "cats");
    harness.carry_out(app, intent::SubmitSearch{});
    EXPECT_TRUE(app.model().fetch_status.search_loading);
    auto requests = harness.take_requests();
    // The size is asserted before the element is read, as an index into an empty list would be
    // undefined.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], api::FetchRequest(api::fetch_request::Search{"cats"}));

    // An empty or malformed id opens and records nothing.
    auto route = app.model().screen.route;
    // The three ids are empty, contain a space, and contain a line feed. None may change the
    // route.
    for (std::string link : {"ambro://watch/", "ambro://watch/a b", "ambro://watch/x\ny"}) {
        harness.carry_out(app, intent::OpenSearchResult{link});
        EXPECT_EQ(app.model().screen.route, route) << link;
    }
    // The rule covers an intent that carries the id directly, not just ids cut out of a link.
    // History and the request queue are then checked once for all four attempts.
    harness.carry_out(app, intent::OpenVideo{""});
    EXPECT_EQ(app.model().screen.route, route);
    EXPECT_TRUE(app.model().history.video_ids.empty());
    EXPECT_TRUE(harness.take_requests().empty());

    harness.carry_out(app, intent::OpenSearchResult{"ambro://channel/UC9"});
    EXPECT_EQ(app.model().screen.route, ViewRoute(route::Channel{"UC9"}));
    requests = harness.take_requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0], api::FetchRequest(api::fetch_request::Channel{"UC9"}));
}

TEST(AppIntents, ResultKindChipsFilterAsPressed)
{
    struct Case {
        std::string_view name;
        std::vector<ResultKind> presses;
        ResultKindFilter expected;
    };
    // All four kinds start on. In the last case the first press leaves Videos alone and the second
    // would leave no kind at all, so the filter falls back to all four. The expected flags put
    // Creators third, with Videos and Playlists as the first two.
    const Case cases[] = {
        {"from all kinds the pressed kind alone", {ResultKind::Creators}, {false, false, true, false}},
        {"a second kind joins", {ResultKind::Videos, ResultKind::Playlists}, {true, true, false, false}},
        {"the last kind off shows all again", {ResultKind::Videos, ResultKind::Videos}, {true, true, true, true}},
    };
    for (const Case& c : cases) {
        Harness harness;
        AmbroApp app = harness.app();
        for (ResultKind kind : c.presses) harness.carry_out(app, intent::ToggleResultKind{kind});
        EXPECT_EQ(app.model().screen.result_kinds, c.expected) << c.name;
    }
}

TEST(AppIntents, SponsorModeChipsStepFromTheModeShownWhileSponsorBlockIsOff)
{
    Harness harness;
    AmbroApp app = harness.app();
    harness.sync(app);
    // Pressed only when the setting is on, because the intent toggles: an unconditional press
    // would turn it on if it started off.
    if (app.model().library.settings.sponsorblock)
        harness.carry_out(app, intent::ToggleSetting{SettingFlag::SponsorBlock});
    harness.sync(app);
    ASSERT_FALSE(app.model().library.settings.sponsorblock);
    // The steps below depend on starting at Skip, so the test stops here if the stored mode is
    // another one.
    ASSERT_EQ(stored_sponsor_mode(app.model().library.settings, SponsorCategory::Sponsor), SponsorMode::Skip);
    // Three presses go once round, from Skip through Show and Disabled to Skip. A step counted
    // from some other mode shown while blocking is off would break this sequence.
    for (SponsorMode expected : {SponsorMode::Show, SponsorMode::Disabled, SponsorMode::Skip}) {
        harness.carry_out(app, intent::CycleSponsorMode{SponsorCategory::Sponsor});
        EXPECT_EQ(stored_sponsor_mode(app.model().library.settings, SponsorCategory::Sponsor), expected) << "at once";
        harness.sync(app);
        EXPECT_EQ(stored_sponsor_mode(app.model().library.settings, SponsorCategory::Sponsor), expected)
            << "in the document";
    }
}

// A video whose reply named no creator: its page offers no Subscribe, the action stores no empty
// entry, and a library that already holds one loads without it.
TEST(AppIntents, ACreatorlessVideoOffersNoSubscription)
{
    Harness harness;
    Video orphan = testing::sample_video("orphan00001", "");
    // The name is cleared as well, so nothing on the video names a creator.
    orphan.channel_name.clear();
    AmbroModel with_orphan = sample_catalogue();
    with_orphan.fetched.videos.push_back(orphan);
    AmbroApp app = harness.app().with_model(std::move(with_orphan));
    harness.sync(app);
    // Copied before any attempt, to compare with the list after the bad ids have been tried.
    const std::vector<std::string> subscriptions = app.model().library.subscriptions;
    app.navigation().push_route(route::Watch{orphan.id});
    auto texts = testing::shown_texts(harness, app);
    EXPECT_FALSE(testing::shows(texts, "Subscribe"));
    // Both labels are ruled out, since a button in either state would still offer a subscription.
    EXPECT_FALSE(testing::shows(texts, "Subscribed"));

    auto heads = harness.document.heads();
    // Empty, blank and control-character ids all stop before the document: after a sync its heads
    // are still the same.
    for (std::string id : {"", "  ", "UC\nb"}) harness.carry_out(app, intent::ToggleSubscription{id});
    harness.sync(app);
    EXPECT_EQ(harness.document.heads(), heads) << "nothing dispatched";
    EXPECT_EQ(app.model().library.subscriptions, subscriptions);

    // A host of its own bypasses the app's intent handling, so this checks that the action refuses
    // an empty id by itself. The contracts must be registered before the registry is moved into
    // the host.
    kesto_actions::ActionRegistry registry;
    register_action_contracts(registry);
    kesto_actions::ActionHost host(std::move(registry));
    action::SetSubscription empty{"", true};
    EXPECT_FALSE(
        host.dispatch_with_context(harness.document, action_label(app_id, own_actor, empty), encode_action(empty)));

    // As an older build stored it, beside a real one.
    {
        // Writes straight into the document, past both the intent and the action, because neither
        // would store the empty key.
        auto tx = harness.document.transaction();
        auto root = ensure_child_map(tx, automerge::ObjId::root(), "ambro");
        ASSERT_TRUE(root);
        auto map = ensure_child_map(tx, *root, "subscriptions");
        ASSERT_TRUE(map);
        ASSERT_TRUE(tx.put(*map, "", true));
        ASSERT_TRUE(tx.put(*map, "UCreal", true));
        // The commit has to come before the sync below, which is to find both entries in the
        // document.
        tx.commit();
    }
    // "UCreal" arriving shows that the stored map was read, so the missing empty entry was left
    // out on loading and not just overlooked.
    harness.sync(app);
    EXPECT_EQ(std::ranges::count(app.model().library.subscriptions, ""), 0);
    EXPECT_EQ(std::ranges::count(app.model().library.subscriptions, "UCreal"), 1);
    EXPECT_FALSE(is_subscribed(app.model().library, app.model().fetched, ""));
    // The orphan video is in this catalogue, so an empty subscription would be able to match it.
    for (const Video* video : subscription_videos(app.model().library, app.model().fetched))
        EXPECT_NE(video->channel_id, "") << video->id;
}

// Twenty subscribed channels: a tile for each, the last one opens its channel, and no text says
// that some were left out.
TEST(AppPages, EverySubscribedChannelHasATileThatOpens)
{
    Harness harness;
    AmbroModel with_tiles = sample_catalogue();
    // Two digits make text order and number order agree, so Tile 20 is last by either. Without the
    // padding "UCtile9" would sort after "UCtile20".
    for (int i = 1; i <= 20; ++i) {
        Channel channel;
        channel.id = fmt::format("UCtile{:02}", i);
        channel.name = fmt::format("Tile {:02}", i);
        with_tiles.fetched.upsert_channel(channel);
    }
    AmbroApp app = harness.app().with_model(std::move(with_tiles));
    harness.sync(app);
    // One press for each channel: the intent toggles, so a repeated id would unsubscribe again.
    for (int i = 1; i <= 20; ++i) harness.carry_out(app, intent::ToggleSubscription{fmt::format("UCtile{:02}", i)});
    harness.carry_out(app, intent::Navigate{route::Subscriptions{}});
    auto texts = testing::shown_texts(harness, app);
    EXPECT_FALSE(std::ranges::any_of(texts, [](const std::string& text) { return text.starts_with("and "); }));
    // Tiles are recognised by their accessible name. Widgets without a node or a name are passed
    // over before the name is read.
    auto tiles = screens::testing::find_all(app, [](const kesto_ui::widget::Widget& w) {
        auto node = w.accessibility();
        return node && node->name && node->name->starts_with("Open creator: Tile ");
    });
    ASSERT_EQ(tiles.size(), 20u);
    EXPECT_EQ(*tiles.back()->accessibility()->name, "Open creator: Tile 20");
    // The search hands back const widgets, but activate needs a mutable one. The cast is not
    // checked at run time, so a tile must remain a Flex; if its widget type changes, this line has
    // to change with it.
    auto* last =
        const_cast<kesto_ui::widget::flex::Flex*>(static_cast<const kesto_ui::widget::flex::Flex*>(tiles.back()));
    ASSERT_TRUE(last->activate());
    // Activating a tile only queues its intent. The test takes the queue and carries it out, and
    // not until then does the route change.
    for (const ControlIntent& next : app.pending_invocations()->take_invocations()) harness.carry_out(app, next);
    EXPECT_EQ(app.model().screen.route, ViewRoute(route::Channel{"UCtile20"}));
}

TEST(AppIntents, SeekAndSkipClampToTheVideo)
{
    Harness harness;
    // The model is copied, changed and given to a second app, the one under test. With autoplay
    // off, a seek to the very end is not mixed up with moving on to another video.
    AmbroModel model = harness.app().model();
    model.library.settings.autoplay = false;
    AmbroApp app = harness.app().with_model(model);
    // This refers into the app's model, so the id and the duration are copied out before any
    // intent can change that model.
    const Video& video = app.model().fetched.videos.front();
    std::string id = video.id;
    double duration = video.duration;
    app.navigation().push_route(route::Watch{id});
    // A fraction of 1.5 stands for one and a half times the duration and must stop at the duration
    // itself.
    harness.carry_out(app, intent::SeekFraction{1.5});
    EXPECT_DOUBLE_EQ(app.model().playback.position, duration);
    // A target before the start becomes 0, and the notice gives the clamped time, not the one
    // asked for.
    harness.carry_out(app, intent::SkipTo{-5.0});
    EXPECT_DOUBLE_EQ(app.model().playback.position, 0.0);
    EXPECT_EQ(app.model().screen.notices.front(), "Skipped to 0:00");
}

// "Link copied" names the video of the page it was given on, and leaves with that page.
TEST(AppOperations, ACopiedLinkNoticeLeavesWithItsPage)
{
    Harness harness;
    AmbroApp app = harness.app();
    ASSERT_GE(app.model().fetched.videos.size(), 2u);
    const std::string first = app.model().fetched.videos[0].id;
    const std::string second = app.model().fetched.videos[1].id;
    app.playback().open_video(first);
    auto share = encode_operation(operation::Share{first});
    EXPECT_EQ(app.perform_operation(1, {share.contract, share.json}), kesto_ui::widget::OperationOutcome::Handled);
    auto copied = [](const std::vector<std::string>& texts) {
        return std::ranges::any_of(texts, [](const std::string& text) { return text.starts_with("Link copied: "); });
    };
    EXPECT_TRUE(copied(testing::shown_texts(harness, app)));
    // This second notice is tied to no page. It must survive the change of video, which shows that
    // the link notice is removed on its own and the list is not simply emptied.
    app.navigation().push_notice("Playback stalled");

    app.playback().open_video(second);
    auto texts = testing::shown_texts(harness, app);
    EXPECT_FALSE(copied(texts)) << "another video's page";
    EXPECT_TRUE(testing::shows(texts, "Playback stalled")) << "other notices stay";
    // Going back leads to the first video again, where a notice that was merely hidden would
    // reappear.
    harness.carry_out(app, intent::GoBack{});
    EXPECT_FALSE(copied(testing::shown_texts(harness, app))) << "it does not come back";
}

// An operation ends in one of three ways: Handled, NotHandled for one that is not this app's, or
// an error for one that is but is malformed. Opening a video belongs to kind 2; sharing,
// downloading, history and device sync run as kind 1.
TEST(AppOperations, KindsAndContracts)
{
    Harness harness;
    AmbroApp app = harness.app();
    std::string id = app.model().fetched.videos.front().id;
    auto open = encode_operation(operation::OpenVideo{id});
    auto route = app.model().screen.route;

    EXPECT_EQ(app.perform_operation(1, {open.contract, open.json}),
              std::unexpected(std::string("Ambro operation kind does not match its declared contract")));
    EXPECT_EQ(app.model().screen.route, route);
    // Kind 0 and an absent kind are passed on as NotHandled, even with a valid contract and
    // payload.
    EXPECT_EQ(app.perform_operation(0, {open.contract, open.json}), kesto_ui::widget::OperationOutcome::NotHandled);
    EXPECT_EQ(app.perform_operation(std::nullopt, {open.contract, open.json}),
              kesto_ui::widget::OperationOutcome::NotHandled);
    // A contract the app does not know is passed on too, although the kind is right.
    EXPECT_EQ(app.perform_operation(2, {"ambro.action", open.json}), kesto_ui::widget::OperationOutcome::NotHandled);
    // With kind and contract both right, a payload that cannot be parsed is an error and no longer
    // NotHandled.
    EXPECT_FALSE(app.perform_operation(2, {open.contract, "{not json"}).has_value());
    EXPECT_EQ(app.perform_operation(2, {open.contract, open.json}), kesto_ui::widget::OperationOutcome::Handled);
    EXPECT_EQ(app.model().screen.route, ViewRoute(route::Watch{id}));

    // A well-formed operation counts as Handled even when its video is unknown; the user learns of
    // it from the notice at the front of the list.
    auto missing = encode_operation(operation::OpenVideo{"not-in-model"});
    EXPECT_EQ(app.perform_operation(2, {missing.contract, missing.json}), kesto_ui::widget::OperationOutcome::Handled);
    EXPECT_EQ(app.model().screen.notices.front(), "That video is no longer available");

    auto download = encode_operation(operation::Download{id});
    EXPECT_EQ(app.perform_operation(1, {download.contract, download.json}),
              kesto_ui::widget::OperationOutcome::Handled);
    EXPECT_EQ(app.model().screen.notices.front(), "Downloads are unavailable for " + id + ": no storage capability");

    auto sync = encode_operation(operation::SyncDevices{});
    app.perform_operation(1, {sync.contract, sync.json});
    EXPECT_EQ(app.model().screen.notices.front(), "Device sync is busy or unavailable");
}

TEST(AppOperations, HistoryOperations)
{
    Harness harness;
    AmbroApp app = harness.app();
    auto record = encode_operation(operation::RecordHistory{"abc"});
    app.perform_operation(1, {record.contract, record.json});
    EXPECT_EQ(app.model().history.video_ids.front(), "abc");
    // The clock moves on so that the removal carries a later time than the record it removes.
    harness.clock += 5;
    auto remove = encode_operation(operation::RemoveHistory{"abc"});
    app.perform_operation(1, {remove.contract, remove.json});
    EXPECT_EQ(std::ranges::count(app.model().history.video_ids, "abc"), 0);
    harness.sync(app);
    // Checked again after the sync, so that the document cannot bring the removed entry back.
    EXPECT_EQ(std::ranges::count(app.model().history.video_ids, "abc"), 0);
}

} // namespace
} // namespace ambro::app

namespace ambro::app {
namespace {

TEST(AppIntents, DeviceActionsQueueInvocationsOrSayWhy)
{
    testing::Harness harness;
    AmbroApp app = harness.live_app();
    // Without an invite the press is answered by a notice and leaves nothing to take from the
    // queue.
    harness.carry_out(app, intent::PairDevice{});
    EXPECT_EQ(app.model().screen.notices.front(), "Paste a pairing invite first, or unlock the desktop secret broker");
    EXPECT_EQ(app.take_control_invocation(), std::nullopt);

    *app.history().devices().invite.lock() = "  grayjay://invite  ";
    harness.carry_out(app, intent::PairDevice{});
    auto invocation = app.take_control_invocation();
    ASSERT_TRUE(invocation.has_value());
    EXPECT_EQ(invocation->action, "pair");
    EXPECT_TRUE(app.history().devices().invite.lock()->empty()) << "the invite is wiped once taken";

    // The invite is bounded as its action declares: refused with the reason, nothing queued.
    *app.history().devices().invite.lock() = std::string(16385, 'a');
    // One character over the limit of 16384 is refused; the next press, with exactly 16384, goes
    // through.
    harness.carry_out(app, intent::PairDevice{});
    EXPECT_EQ(app.take_control_invocation(), std::nullopt);
    EXPECT_EQ(app.model().screen.notices.front(),
              "The pairing invite was refused: action pair: invite allows at most 16384 characters");
    *app.history().devices().invite.lock() = std::string(16384, 'a');
    harness.carry_out(app, intent::PairDevice{});
    EXPECT_TRUE(app.take_control_invocation().has_value()) << "the longest allowed invite passes";

    // No device called "nobody" has been set up, so both actions answer with a notice of their
    // own.
    harness.carry_out(app, intent::ApproveDevice{"nobody"});
    EXPECT_EQ(app.model().screen.notices.front(), "Device approval is unavailable");
    harness.carry_out(app, intent::RevokeDevice{"nobody"});
    EXPECT_EQ(app.model().screen.notices.front(), "Device revocation is unavailable");
}

} // namespace
} // namespace ambro::app
