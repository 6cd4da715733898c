/*
 * Builds the complete watch page from the sample catalogue and checks its widget tree: player,
 * skip button, statistics, creator, comments and related videos. Each test creates a WatchPage,
 * edits its model, and then calls build, which returns the live widget tree together with a dump
 * of it. The dump serves checks on labels and bounds, while the tree is needed to activate
 * controls and read focus. The page also writes marks and a menu into a shared player, which a
 * test can inspect after the build.
 */
#include "page_fixture.hpp"

#include "library/sample.hpp"
#include "screens/builders.hpp"
#include "screens/screens.hpp"

#include <kesto_player/engine.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ambro::screens {
namespace {

using kesto_ui::widget::video_player::VideoPlayer;
using testing::Dump;

// The sample video most tests open; its segments, channel and comments are what their expected
// values refer to.
constexpr std::string_view compositor = "vid_async_compositor";

// Holds the state a page is built from. Tests make a new one per case, so edits to the model,
// queued intents and player marks do not leak from one case to the next.
struct WatchPage {
    AmbroModel model = sample_catalogue();
    SharedPendingInvocations pending = new_pending_invocations();
    // The page gets this same player, so whatever a build pushes into it stays visible here.
    widgets::player_host::SharedPlayer player = widgets::player_host::new_shared_player(VideoPlayer());

    // Builds and lays the page out in a frame `width` wide, as the application does for a
    // content area of that width.
    std::pair<kesto_ui::widget::Widget&, Dump> build(std::string_view video_id = compositor, std::uint32_t width = 1194,
                                                     std::uint32_t height = 800, float text_scale = 1.0f)
    {
        // The frame comes from a shared helper and does not belong to this object. The returned
        // tree reference points into that frame, so it should be used before another page is shown
        // there.
        testing::ScreenFrame& frame = testing::shared_frame(text_scale, width, height);
        Dump dump = testing::show_page(frame, watch_screen(model, frame.context(), pending, std::nullopt,
                                                           std::string(video_id), player, width, height));
        return {frame.root(), std::move(dump)};
    }

    // Returns the video inside the model, so edits through the reference affect the next build but
    // not a page already built. An id missing from the sample throws, which makes a renamed sample
    // video fail loudly instead of leaving the edit without effect.
    Video& video(std::string_view id = compositor)
    {
        for (Video& video : model.fetched.videos)
            if (video.id == id) return video;
        throw std::logic_error("no such sample video");
    }
};

// The player starts without marks or menu, so finding both still empty shows that the page gave up
// before pushing any state into it.
TEST(WatchScreenTest, AnUnknownVideoIsUnavailableAndLeavesThePlayerAlone)
{
    WatchPage page;
    auto [tree, dump] = page.build("no_such_video");
    EXPECT_TRUE(dump.has_label("Video unavailable")) << dump.text();
    EXPECT_FALSE(dump.has_id("watch_video_surface"));
    EXPECT_TRUE(page.player->sponsor_marks().empty());
    EXPECT_TRUE(page.player->settings().empty());
}

// Switching SponsorBlock off removes the timeline id and the marks together, but the resolution
// menu is still set, since it does not depend on sponsor segments.
TEST(WatchScreenTest, TheTimelineIdAndMarksFollowTheSponsorBlockSwitch)
{
    for (bool on : {true, false}) {
        WatchPage page;
        page.model.library.settings.sponsorblock = on;
        auto [tree, dump] = page.build();
        EXPECT_EQ(dump.has_id("sb_timeline"), on) << dump.text();
        EXPECT_EQ(page.player->sponsor_marks().empty(), !on);
        ASSERT_EQ(page.player->settings().size(), 1u);
        EXPECT_EQ(page.player->settings()[0].key, "resolution");
    }
}

TEST(WatchScreenTest, TheSkipButtonShowsOnlyInsideAShownSegmentAndSkipsToItsEnd)
{
    // The compositor video: Intro 0-18, Sponsor 1440-1570, Interaction 540-552, Outro 1565-1620.
    struct Case {
        std::string name;
        SponsorMode sponsor;
        SponsorMode outro;
        double position;
        std::string label; // empty: no button
        double skips_to;
    };
    // Position 1566 lies in both the sponsor segment and the outro, so it shows that the first in
    // stored order wins. At 1580 the sponsor is over and the outro takes the button. At 1570 the
    // sponsor has just ended, as the end is exclusive, and the outro in Skip mode offers no
    // button.
    const std::vector<Case> cases{
        {"skip mode never gets a button", SponsorMode::Skip, SponsorMode::Skip, 1500, "", 0},
        {"show mode inside the segment", SponsorMode::Show, SponsorMode::Skip, 1500, "Skip Sponsor", 1570},
        {"show mode at the segment's end", SponsorMode::Show, SponsorMode::Skip, 1570, "", 0},
        {"two shown segments: the first in stored order", SponsorMode::Show, SponsorMode::Show, 1566, "Skip Sponsor",
         1570},
        {"only the later one contains the position", SponsorMode::Show, SponsorMode::Show, 1580,
         "Skip Endcards / outro", 1620},
        {"disabled categories give nothing", SponsorMode::Disabled, SponsorMode::Disabled, 1566, "", 0},
    };
    for (const Case& c : cases) {
        WatchPage page;
        // Just these two categories are set; the others keep their sample modes, and the master
        // switch must be on in the sample for a button to appear.
        page.model.library.settings.sponsor_categories["sponsor"] = c.sponsor;
        page.model.library.settings.sponsor_categories["outro"] = c.outro;
        page.model.playback.position = c.position;
        auto [tree, dump] = page.build();
        const testing::TreeRow* button = dump.by_id("sb_skip_btn");
        if (c.label.empty()) {
            EXPECT_EQ(button, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(button, nullptr) << c.name << "\n" << dump.text();
        EXPECT_EQ(button->label, c.label) << c.name;
        EXPECT_TRUE(testing::find_widget(tree, "sb_skip_btn")->is_focusable());
        const testing::TreeRow* surface = dump.by_id("watch_video_surface");
        ASSERT_NE(surface, nullptr);
        // The bounds are compared with the video surface and not with the page, because the
        // surface is centred and moves with the width. Half a unit is allowed for rounding.
        EXPECT_LE(button->bounds.x1, surface->bounds.x1 - 16 + 0.5) << "inside the player, 16 from its right";
        EXPECT_LE(button->bounds.y1, surface->bounds.y1 - 52 + 0.5) << "above the player's controls";
        // The target is the end of the segment that owns the button, so at 1566 the press seeks to
        // 1570, which is still inside the outro.
        auto queued = testing::activate(*testing::find_widget(tree, "sb_skip_btn"), page.pending);
        EXPECT_EQ(queued, std::vector<ControlIntent>{intent::SkipTo{c.skips_to}}) << c.name;
    }
}

// The 900 counts the content between side margins of 20, so the page itself has to be 940 wide:
// 939 leaves 899 and stays in one column.
TEST(WatchScreenTest, UpNextMovesBesideTheVideoFromAContentWidthOf900)
{
    struct Case {
        std::uint32_t width;
        bool beside;
    };
    for (const Case& c : {Case{939, false}, Case{940, true}, Case{1194, true}, Case{600, false}}) {
        WatchPage page;
        auto [tree, dump] = page.build(compositor, c.width);
        const testing::TreeRow* up_next = dump.by_label("Up next");
        const testing::TreeRow* title = dump.by_label(display_title(page.model.library, page.video()));
        ASSERT_NE(up_next, nullptr);
        ASSERT_NE(title, nullptr);
        if (c.beside) {
            // At 1194 the column starts at 1194 - 20 - 360 = 814, and the title has to end by 790
            // to keep the gap of 24.
            EXPECT_NEAR(up_next->bounds.x0, c.width - 20 - 360, 0.5) << c.width;
            EXPECT_LT(up_next->bounds.y0, title->bounds.y1) << "the columns start together";
            EXPECT_LE(title->bounds.x1, up_next->bounds.x0 - 24 + 0.5);
        } else {
            // In one column the list starts at the left margin, below the title.
            EXPECT_NEAR(up_next->bounds.x0, 20, 0.5) << c.width;
            EXPECT_GT(up_next->bounds.y0, title->bounds.y1) << "Up next comes below";
        }
        EXPECT_EQ(testing::overflowing(dump, c.width), std::vector<std::string>{}) << c.width;
    }
}

TEST(WatchScreenTest, ThePlayerIsSixteenByNineWithinTheViewportAndCentred)
{
    struct Case {
        std::uint32_t width;
        std::uint32_t height;
        double player_width;
    };
    // At 1194 by 800 the height limit is 520, which gives a width of about 924.4 and a left edge
    // near 134.8. At 500 by 800 the width limits instead, and the player fills the page from edge
    // to edge without the side margins.
    for (const Case& c :
         {Case{1194, 600, 600 * 0.65 * 16 / 9}, Case{1194, 800, 800 * 0.65 * 16 / 9}, Case{500, 800, 500}}) {
        WatchPage page;
        auto [tree, dump] = page.build(compositor, c.width, c.height);
        const testing::TreeRow* surface = dump.by_id("watch_video_surface");
        ASSERT_NE(surface, nullptr);
        EXPECT_NEAR(surface->bounds.x1 - surface->bounds.x0, c.player_width, 0.1);
        EXPECT_NEAR(surface->bounds.y1 - surface->bounds.y0, c.player_width * 9 / 16, 0.1);
        EXPECT_NEAR(surface->bounds.x0, (c.width - c.player_width) / 2, 0.5) << "centred";
        EXPECT_EQ(surface->bounds.y0, 0);
    }
}

// The user's own like is added to the service's count: 999 becomes 1000 and is shortened to "1K".
// A missing dislike count shows a dash so that it is not mistaken for zero, while turning dislikes
// off removes the pill altogether.
TEST(WatchScreenTest, StatsRowShowsLikesDislikesQueueAndShare)
{
    struct Case {
        std::string name;
        bool return_dislike;
        bool stored_dislikes;
        bool liked;
        std::string like_text;
        std::string dislike_text; // empty: no pill
    };
    const std::vector<Case> cases{
        {"stored count", true, true, false, "999", "2.3K"},
        {"no stored count", true, false, false, "999", "—"},
        {"dislikes off", false, true, false, "999", ""},
        {"own like counts", true, true, true, "1K", "2.3K"},
    };
    for (const Case& c : cases) {
        WatchPage page;
        page.video().likes = 999;
        page.model.library.settings.return_dislike = c.return_dislike;
        // The count is cleared or overwritten explicitly, so the result does not depend on what
        // the sample holds for this video.
        if (!c.stored_dislikes)
            page.model.fetched.dislikes.clear();
        else
            page.model.fetched.dislikes[std::string(compositor)] = 2300;
        if (c.liked) page.model.library.likes.push_back(std::string(compositor));
        auto [tree, dump] = page.build();
        const testing::TreeRow* like = dump.by_id("like_btn");
        ASSERT_NE(like, nullptr) << c.name;
        EXPECT_EQ(like->label, c.like_text) << c.name;
        auto* like_chip = dynamic_cast<Flex*>(testing::find_widget(tree, "like_btn"));
        ASSERT_NE(like_chip, nullptr);
        ASSERT_TRUE(like_chip->surface.has_value());
        // The accent fill must be present exactly when the video is liked, so a chip that is
        // always filled fails too. The comparison assumes the shared frame uses the dark theme.
        EXPECT_EQ(like_chip->surface->fill_color == kesto_ui::Theme::dark().accent_fill, c.liked) << c.name;
        if (c.dislike_text.empty()) {
            EXPECT_FALSE(dump.has_id("dislike_pill")) << c.name;
        } else {
            // Looking at just the pill's subtree, and at its complete list of texts, rules out
            // both a match elsewhere on the page and an extra text inside the pill.
            Dump pill = dump.subtree("dislike_pill");
            EXPECT_EQ(pill.labels_of("Text"), std::vector<std::string>{c.dislike_text}) << c.name;
            EXPECT_FALSE(testing::find_widget(tree, "dislike_pill")->is_focusable()) << "the pill is not a control";
        }
        EXPECT_TRUE(dump.has_id("queue_btn_vid_async_compositor"));
        EXPECT_EQ(dump.by_id("share_btn")->label, "Share");
        // The like intent is the same whether or not the video is already liked; it asks for a
        // toggle and leaves the outcome to its handler.
        EXPECT_EQ(testing::activate(*testing::find_widget(tree, "like_btn"), page.pending),
                  std::vector<ControlIntent>{intent::ToggleLike{std::string(compositor)}});
        EXPECT_EQ(testing::activate(*testing::find_widget(tree, "share_btn"), page.pending),
                  std::vector<ControlIntent>{intent::CopyShareLink{std::string(compositor)}});
    }
}

// A count of zero is treated as unknown and left out instead of being shown as "0 subscribers".
// When the channel record is missing, the name is still there, so it cannot depend on that record.
TEST(WatchScreenTest, CreatorRowNamesTheChannelAndItsSubscribersWhenKnown)
{
    struct Case {
        std::string name;
        bool known;
        std::uint64_t subscribers;
        bool subscribed;
        std::vector<std::string> texts;
        std::string subscribe_label;
    };
    const std::vector<Case> cases{
        {"known channel", true, 742000, true, {"Byte Cellar", "742K subscribers"}, "Subscribed"},
        {"no subscribers", true, 0, false, {"Byte Cellar"}, "Subscribe"},
        {"unknown channel", false, 742000, false, {"Byte Cellar"}, "Subscribe"},
    };
    for (const Case& c : cases) {
        WatchPage page;
        for (Channel& channel : page.model.fetched.channels)
            if (channel.id == "ch_bytecellar") channel.subscribers = c.subscribers;
        // The record is removed after its count was set, so the 742000 of the unknown case must
        // not appear anywhere in the row.
        if (!c.known)
            std::erase_if(page.model.fetched.channels, [](const Channel& ch) { return ch.id == "ch_bytecellar"; });
        // Clearing the list first makes the subscribed state depend on the case alone.
        page.model.library.subscriptions.clear();
        if (c.subscribed) page.model.library.subscriptions.push_back("ch_bytecellar");
        auto [tree, dump] = page.build();
        auto* creator = testing::find_labelled(tree, "Open creator: Byte Cellar");
        ASSERT_NE(creator, nullptr) << c.name << "\n" << dump.text();
        Dump texts(testing::dump_tree(*creator));
        EXPECT_EQ(texts.labels_of("Text"), c.texts) << c.name;
        EXPECT_EQ(dump.by_id("subscribe_btn")->label, c.subscribe_label) << c.name;
        // Opening and subscribing go by the channel id, so both work even when the channel record
        // is unknown.
        EXPECT_EQ(testing::activate(*creator, page.pending),
                  std::vector<ControlIntent>{intent::OpenChannel{"ch_bytecellar"}});
        EXPECT_EQ(testing::activate(*testing::find_widget(tree, "subscribe_btn"), page.pending),
                  std::vector<ControlIntent>{intent::ToggleSubscription{"ch_bytecellar"}});
    }
}

// The list is cut at six: with 6 related videos all are shown, and with more the rest are dropped.
TEST(WatchScreenTest, UpNextListsAtMostSixRelatedVideos)
{
    struct Case {
        std::size_t related;
        std::size_t shown;
    };
    for (const Case& c : {Case{0, 0}, Case{3, 3}, Case{6, 6}, Case{11, 6}}) {
        WatchPage page;
        // The entry is filled up to the wanted length with other catalogue videos. The current one
        // is skipped, since a video is not related to itself.
        std::vector<std::string>& related = page.model.fetched.related[std::string(compositor)];
        for (const Video& video : page.model.fetched.videos)
            if (video.id != compositor && related.size() < c.related) related.push_back(video.id);
        // Keeps the first catalogue entry alone, so this case needs the compositor video to be
        // that entry; otherwise the page would be unavailable.
        if (c.related == 0) page.model.fetched.videos.resize(1); // nothing else to relate by category either
        auto [tree, dump] = page.build();
        std::size_t rows = 0;
        // Rows are recognised by their accessible name, which starts with a fixed phrase, so the
        // count does not depend on which videos were chosen.
        for (const std::string& label : dump.labels_of("Flex"))
            if (label.starts_with("Open video: ")) ++rows;
        EXPECT_EQ(rows, c.shown) << c.related;
        // The autoplay heading stays even when there are no rows below it.
        EXPECT_TRUE(dump.by_label("Autoplay") != nullptr);
    }
}

// The first page holds a few of the comments; the header gives the service's count of them all.
TEST(WatchScreenTest, CommentHeaderCountsWhatTheServiceCounts)
{
    WatchPage page;
    // The sample carries four comments, so a header that counted the loaded ones would read "4
    // Comments"; 21051 is shortened to "21K".
    page.video().comment_count = 21'051;
    auto [tree, dump] = page.build();
    EXPECT_TRUE(dump.has_label("21K Comments")) << dump.text();
    EXPECT_FALSE(dump.has_label("4 Comments"));
}

// A video that takes no comments says so in the service's words; it has no count to show.
TEST(WatchScreenTest, TurnedOffCommentsAreNotZeroComments)
{
    WatchPage page;
    // Both the list and the count are removed, which leaves the notice as the sole information
    // about comments.
    page.video().comments.clear();
    page.video().comment_count.reset();
    page.video().comments_turned_off = "Comments are turned off.";
    auto [tree, dump] = page.build();
    EXPECT_TRUE(dump.has_label("Comments are turned off.")) << dump.text();
    // Searches for the word with its leading space, so a header with any number in front of it
    // would be found, not just a zero.
    EXPECT_EQ(dump.text().find(" Comments"), std::string::npos) << dump.text();
}

// What the reply states in words stays in words: a live audience is not a view count, and a
// hidden like count is not zero.
TEST(WatchScreenTest, StatesTheReplyStatesAreShownAsStated)
{
    WatchPage page;
    Video& video = page.video();
    video.live = true;
    // A view count is set on purpose, as it would read "4.3K views"; the test then shows that the
    // audience text takes its place instead of standing beside it.
    video.views = 4'321;
    video.watching_text = "10,226 watching now";
    // With the count hidden, the zero is a placeholder, so the button falls back to the word
    // "Like".
    video.likes = 0;
    video.likes_hidden = true;
    auto [tree, dump] = page.build();
    std::string text = dump.text();
    EXPECT_NE(text.find("10,226 watching now"), std::string::npos) << text;
    EXPECT_EQ(text.find("4.3K views"), std::string::npos) << text;
    EXPECT_TRUE(dump.has_label("Like")) << text;
    EXPECT_FALSE(dump.has_label("0")) << text;
}

// Hiding comments replaces the list with a notice but keeps the header and its count. The author
// name kernel_kit serves as the sign that the list itself is there.
TEST(WatchScreenTest, CommentsShowTagsRepliesOrTheHiddenNotice)
{
    for (bool shown : {true, false}) {
        WatchPage page;
        page.model.library.settings.show_comments = shown;
        auto [tree, dump] = page.build();
        EXPECT_TRUE(dump.has_label("4 Comments")) << "the header counts every comment";
        EXPECT_EQ(dump.has_label("Comments hidden (enable in settings)."), !shown);
        EXPECT_EQ(dump.has_label("kernel_kit"), shown);
        if (!shown) continue;
        EXPECT_TRUE(dump.has_label("Pinned"));
        EXPECT_TRUE(dump.has_label("41 replies"));
        EXPECT_TRUE(dump.has_label("7 replies"));
        std::size_t replies = 0;
        // Counting the texts by their ending shows that just the two comments with replies carry
        // one, so "0 replies" would be noticed.
        for (const std::string& label : dump.labels_of("Text"))
            if (label.ends_with(" replies")) ++replies;
        EXPECT_EQ(replies, 2u) << "comments without replies have no replies text";
        EXPECT_TRUE(dump.has_label("Pinned"));
        std::size_t pinned = 0;
        for (const std::string& label : dump.labels_of("Text"))
            if (label == "Pinned") ++pinned;
        // The badge belongs to a single comment; showing it on each of them would still pass a
        // plain presence check.
        EXPECT_EQ(pinned, 1u);
    }
}

TEST(WatchScreenTest, EveryControlIsFocusableAndNamed)
{
    WatchPage page;
    // These settings bring out the optional parts: position 1500 lies inside the sponsor segment,
    // so the skip button exists, and the notice adds its own area to the page.
    page.model.library.settings.sponsor_categories["sponsor"] = SponsorMode::Show;
    page.model.playback.position = 1500;
    page.model.screen.push_notice("Link copied");
    auto [tree, dump] = page.build();
    std::vector<std::string> focusable;
    for (const testing::Focusable& control : testing::focus_order(tree)) {
        EXPECT_FALSE(control.label.empty()) << "id=" << control.id;
        // The id is preferred because labels can change with the data. A control without an id,
        // like the creator row, is listed by its label.
        focusable.push_back(control.id.empty() ? control.label : control.id);
    }
    // Reading order: player, skip, settings, like, dislike is no control, queue, share, creator,
    // subscribe, autoplay, then the related rows.
    ASSERT_GE(focusable.size(), 10u) << dump.text();
    // The first nine are compared as an exact sequence, so a control that is added, lost or moved
    // among them fails. The dislike pill must not turn up here, as it takes no focus.
    EXPECT_EQ(std::vector<std::string>(focusable.begin(), focusable.begin() + 9),
              (std::vector<std::string>{"watch_video_surface", "sb_skip_btn", "watch_settings", "like_btn",
                                        "queue_btn_vid_async_compositor", "share_btn", "Open creator: Byte Cellar",
                                        "subscribe_btn", "autoplay_switch"}));
    EXPECT_TRUE(focusable[9].starts_with("Open video: ")) << focusable[9];
    EXPECT_TRUE(dump.has_id("notices"));
    EXPECT_TRUE(dump.has_label("Link copied"));
    EXPECT_EQ(testing::activate(*testing::find_widget(tree, "watch_settings"), page.pending),
              std::vector<ControlIntent>{intent::Navigate{route::Settings{}}});
    // Picks the first switch in the tree, which works as long as autoplay comes before any other
    // switch on the page.
    EXPECT_EQ(testing::activate(*testing::find_first_named(tree, "Switch"), page.pending),
              std::vector<ControlIntent>{intent::ToggleSetting{SettingFlag::Autoplay}});
}

// Titles, descriptions, comments and author names come from outside, so they must appear
// literally, without markup being applied or entities decoded, and must not push the layout past
// the page edge.
TEST(WatchScreenTest, RemoteTextIsPlainAndStaysOnThePage)
{
    // A word of 180 wide letters has no space to break at, so wrapping at spaces alone would
    // overflow.
    const std::string long_word(180, 'W');
    struct Case {
        std::string name;
        std::string title;
        std::string description;
        std::string comment;
        std::string author;
    };
    const std::vector<Case> cases{
        {"markup stays text", "<b>Bold</b> &amp; <i>not</i>", "<span color='red'>x</span>", "<u>u</u>", "<a>"},
        {"one long word", long_word, "https://example.invalid/" + long_word, long_word, long_word},
        {"right to left", "مرحبا بالعالم هذا عنوان طويل جدا للفيديو",
         "שלום עולם, זהו תיאור ארוך של הסרטון עם מילים רבות", "تعليق باللغة العربية", "مستخدم"},
        {"emoji and combining marks", "🎬🎥 Cafe\u0301 nai\u0308ve 👩‍👩‍👧‍👦 🇫🇷",
         "Z\u0351\u0352\u0353a\u0300\u0301lgo", "👍🏽👍🏽👍🏽", "e\u0301"},
    };
    for (const Case& c : cases) {
        // The widths cover both layouts: at 1194 the related list stands beside the video, at 700
        // it comes below.
        for (std::uint32_t width : {1194u, 700u}) {
            WatchPage page;
            Video& video = page.video();
            video.title = c.title;
            // An alternative title could be displayed in place of the original, so it is removed
            // to make the title under test the one shown.
            video.dearrow_title.reset();
            video.description = c.description;
            video.comments.front().text = c.comment;
            video.comments.front().author = c.author;
            auto [tree, dump] = page.build(compositor, width);
            // Labels are compared with the original strings, so a text that was escaped, stripped
            // or cut short would not be found.
            EXPECT_TRUE(dump.has_label(c.title)) << c.name;
            EXPECT_TRUE(dump.has_label(c.description)) << c.name;
            EXPECT_TRUE(dump.has_label(c.comment)) << c.name;
            EXPECT_EQ(testing::overflowing(dump, width), std::vector<std::string>{}) << c.name << " at " << width;
        }
    }
}

} // namespace
} // namespace ambro::screens
