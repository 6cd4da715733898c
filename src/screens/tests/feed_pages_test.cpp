/*
 * Checks the Home, Trending and Subscriptions pages for the content they show in their loading,
 * failed, empty and filled states, and for their layout inside the shell. A test changes a copy of
 * the sample catalogue, builds the page from card_sources and the fetch status, and then searches
 * the widget tree for card ids, texts and tile names. Pages are moved into a ScreenFrame when
 * bounds or pictures matter; otherwise the built page is searched directly. The model must be
 * fully prepared before the page is built from it.
 */
#include "screen_frame.hpp"

#include "screens/screens.hpp"

#include "library/sample.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>

namespace ambro::screens {
namespace {

using kesto_ui::widget::Widget;
using testing::find_all;
using testing::find_by_id;
using testing::find_named;
using testing::ScreenFrame;
using testing::texts_of;

// The feed pages as one table of builders over the whole model, beside the subscriptions page.
Scrollable home_of(const AmbroModel& m, const LayoutContext& ctx, const SharedPendingInvocations& p, const Images& i)
{
    return home_screen(card_sources(m), m.fetch_status, ctx, p, i);
}

// Shares its signature with the Home and Subscriptions builders, so a plain function pointer can
// stand for any of the three in the layout tables.
Scrollable trending_of(const AmbroModel& m, const LayoutContext& ctx, const SharedPendingInvocations& p,
                       const Images& i)
{
    return trending_screen(card_sources(m), m.fetch_status, ctx, p, i);
}

Scrollable subscriptions_of(const AmbroModel& m, const LayoutContext& ctx, const SharedPendingInvocations& p,
                            const Images& i)
{
    return subscriptions_screen(card_sources(m), m.fetch_status, ctx, p, i);
}

// Returns the video ids in tree order with the prefix cut off: "video_card_vid_donut" becomes
// "vid_donut". Placeholders carry no such id, so an empty result also tells a loading grid from a
// filled one.
std::vector<std::string> card_ids(const Widget& root)
{
    std::vector<std::string> out;
    for (const Widget* w : find_all(root, [](const Widget& w) { return w.id() && w.id()->starts_with("video_card_"); }))
        out.emplace_back(w->id()->substr(std::string_view("video_card_").size()));
    return out;
}

// Compares whole texts, not parts of them, so an expected message has to match the displayed
// string exactly.
bool contains(const std::vector<std::string>& texts, std::string_view text)
{
    return std::ranges::find(texts, text) != texts.end();
}

TEST(HomeScreen, BodyForEachFeedState)
{
    struct Case {
        std::string name;
        bool videos;
        bool loading;
        std::optional<std::string> error;
        std::string status;
        std::string expected_title;
        std::size_t placeholders;
    };
    // The table fixes which state wins. Videos stay visible while a refresh is running, even with
    // an error set, but once loading has ended the error replaces leftover videos. Without videos,
    // loading gives twelve placeholders, then come an error, an offline status in upper or lower
    // case, and last the plain empty message.
    const Case cases[] = {
        {"videos while loading and failed", true, true, "timed out", "sample data", "", 0},
        {"loading", false, true, std::nullopt, "sample data", "", 12},
        {"failed", false, false, "trending timed out", "sample data", "Home refresh delayed", 0},
        {"leftovers after a failed feed", true, false, "trending timed out", "sample data", "Home refresh delayed", 0},
        {"offline", false, false, std::nullopt, "offline \u2014 network unavailable", "You're offline", 0},
        {"offline any case", false, false, std::nullopt, "OFFLINE", "You're offline", 0},
        {"nothing", false, false, std::nullopt, "sample data", "Nothing to show yet", 0},
    };
    for (const Case& c : cases) {
        ScreenFrame frame;
        AmbroModel model = sample_catalogue();
        if (!c.videos) model.fetched.videos.clear();
        model.fetch_status.trending_loading = c.loading;
        model.fetch_status.trending_error = c.error;
        // Just the text of the status is replaced; its other member keeps the value from the
        // sample.
        model.fetch_status.status.text = c.status;
        auto pending = new_pending_invocations();
        ASSERT_TRUE(
            frame.show(home_screen(card_sources(model), model.fetch_status, frame.context(), pending, std::nullopt)));
        auto texts = texts_of(frame.root());
        // The page title comes first in every state, so a message or an error may add to the page
        // but not replace its heading.
        EXPECT_EQ(texts.front(), "Home") << c.name;
        const Widget* grid = find_by_id(frame.root(), "video_grid");
        // Three outcomes are told apart: a grid with one card per video, a grid of placeholders,
        // or a message and no grid. The leftovers case has videos and a title, so it must take the
        // last branch.
        if (c.videos && c.expected_title.empty()) {
            ASSERT_NE(grid, nullptr);
            EXPECT_EQ(card_ids(*grid).size(), model.fetched.videos.size()) << c.name;
        } else if (c.placeholders) {
            ASSERT_NE(grid, nullptr);
            EXPECT_EQ(grid->children().size(), c.placeholders);
            EXPECT_TRUE(card_ids(*grid).empty());
        } else {
            EXPECT_EQ(grid, nullptr) << c.name;
            EXPECT_TRUE(contains(texts, c.expected_title)) << c.name;
        }
        // The first case has an error but no title, because its videos are still shown, so it is
        // left out here. Both remaining failures use the same error text.
        if (!c.expected_title.empty() && c.error) {
            EXPECT_TRUE(contains(texts, "trending timed out"));
        }
    }
}

TEST(TrendingScreen, MostViewedFirstAndEqualViewsKeepModelOrder)
{
    AmbroModel model = sample_catalogue();
    model.fetched.videos.resize(4);
    // B and C tie at 500, and B comes first in the model, so the expected order is B, C, A, D. A
    // sort that does not keep equal elements in place could swap the two.
    const std::pair<std::string, std::uint64_t> views[] = {{"A", 10}, {"B", 500}, {"C", 500}, {"D", 3}};
    for (std::size_t i = 0; i < 4; ++i) {
        model.fetched.videos[i].id = views[i].first;
        model.fetched.videos[i].views = views[i].second;
    }
    ScreenFrame frame;
    auto pending = new_pending_invocations();
    // Order can be read from the page as built, so this test needs no layout.
    Scrollable page = trending_screen(card_sources(model), model.fetch_status, frame.context(), pending, std::nullopt);
    EXPECT_EQ(card_ids(page), (std::vector<std::string>{"B", "C", "A", "D"}));
}

TEST(TrendingScreen, LoadingFailedAndEmptyStates)
{
    struct Case {
        std::string name;
        bool videos;
        bool loading;
        std::optional<std::string> error;
        std::string expected_title;
    };
    // Trending hides leftover videos during a refresh as well as after a failure, unlike Home,
    // which keeps showing them while it loads.
    const Case cases[] = {
        {"loading over leftovers", true, true, std::nullopt, ""},
        {"failed over leftovers", true, false, "feed timed out", "Trending unavailable"},
        {"empty", false, false, std::nullopt, "Nothing trending yet"},
    };
    for (const Case& c : cases) {
        AmbroModel model = sample_catalogue();
        if (!c.videos) model.fetched.videos.clear();
        model.fetch_status.trending_loading = c.loading;
        model.fetch_status.trending_error = c.error;
        ScreenFrame frame;
        auto pending = new_pending_invocations();
        ASSERT_TRUE(frame.show(
            trending_screen(card_sources(model), model.fetch_status, frame.context(), pending, std::nullopt)));
        // No case may show a real card, including the two whose model still holds videos.
        EXPECT_TRUE(card_ids(frame.root()).empty()) << c.name;
        auto texts = texts_of(frame.root());
        if (!c.expected_title.empty()) {
            EXPECT_TRUE(contains(texts, c.expected_title)) << c.name;
        }
        if (c.error) {
            EXPECT_TRUE(contains(texts, *c.error)) << c.name;
        }
        if (c.loading) {
            // A grid without any card ids means that placeholders are standing in for the videos.
            EXPECT_NE(find_by_id(frame.root(), "video_grid"), nullptr) << c.name;
        }
    }
}

// Finds tiles by their accessible name. The filter has already established that node and name
// exist, which is what allows the unchecked dereference when the name is copied.
std::vector<std::string> tile_labels(const Widget& root)
{
    std::vector<std::string> out;
    for (const Widget* w : find_all(root, [](const Widget& w) {
             auto node = w.accessibility();
             return node && node->name && node->name->starts_with("Open creator: ");
         }))
        out.push_back(*w->accessibility()->name);
    return out;
}

TEST(SubscriptionsScreen, TilesForKnownChannelsHoweverTheEntryNamesThem)
{
    struct Case {
        std::string name;
        std::vector<std::string> entries;
        std::vector<std::string> tiles;
    };
    // The link prefix is read from the library, so the links in the table stay valid when the
    // sample uses another one.
    std::string prefix = sample_catalogue().library.channel_link_prefix;
    // A subscription may be a bare id, a handle, the prefix followed by a handle, or the prefix
    // followed by "channel/" and an id. A link with a different prefix gives no tile even though
    // its handle is known, and three spellings of one channel give a single tile.
    const Case cases[] = {
        {"known and unknown id", {"ch_farlight", "ch_gone"}, {"Open creator: Farlight"}},
        {"handle", {"@bytecellar"}, {"Open creator: Byte Cellar"}},
        {"handle link", {prefix + "@hushnet"}, {"Open creator: Hushnet"}},
        {"channel link", {prefix + "channel/ch_timbre"}, {"Open creator: Timbre Notes"}},
        {"unknown forms",
         {"@nobody", prefix + "@nobody", prefix + "channel/ch_gone", "https://elsewhere.invalid/@farlight"},
         {}},
        {"one tile per channel",
         {"ch_lullwave", "@lullwave", prefix + "channel/ch_lullwave"},
         {"Open creator: Lullwave"}},
    };
    for (const Case& c : cases) {
        AmbroModel model = sample_catalogue();
        model.library.subscriptions = c.entries;
        ScreenFrame frame;
        auto pending = new_pending_invocations();
        Scrollable page =
            subscriptions_screen(card_sources(model), model.fetch_status, frame.context(), pending, std::nullopt);
        EXPECT_EQ(tile_labels(page), c.tiles) << c.name;
        // The heading counts subscription entries, not tiles: the three spellings of Lullwave read
        // "3 channels" above one tile, and a lone handle reads "1 channel".
        EXPECT_TRUE(contains(texts_of(page),
                             fmt::format("{} {}", c.entries.size(), c.entries.size() == 1 ? "channel" : "channels")))
            << c.name;
    }
}

TEST(SubscriptionsScreen, WithoutUploadsThePageSaysWhyAndNeverThatThereAreNoSubscriptions)
{
    struct Case {
        const char* name;
        std::vector<std::string> subscriptions;
        bool loading;
        std::map<std::string, std::string, std::less<>> errors;
        std::vector<std::string> shown;
    };
    // The page separates four reasons for having no uploads. In the failure case two channels are
    // subscribed and one has an error, so the summary says "1 channel" and repeats that error; the
    // other channel is not counted.
    const Case cases[] = {
        {"none", {}, false, {}, {"No subscriptions yet"}},
        {"still asked for", {"ch_new"}, true, {}, {"Loading the latest uploads…", "ch_new", "Loading…"}},
        {"could not be loaded",
         {"ch_new", "ch_hushnet"},
         false,
         {{"ch_new", "The channel could not be loaded (down)."}},
         {"Latest uploads unavailable", "Unavailable",
          "1 channel could not be loaded. The channel could not be loaded (down)."}},
        {"answered without uploads", {"ch_hushnet"}, false, {}, {"No uploads to show"}},
    };
    for (const Case& c : cases) {
        AmbroModel model = sample_catalogue();
        // Removing this channel's videos makes a subscription to it one that was answered but has
        // nothing to show.
        std::erase_if(model.fetched.videos, [](const Video& v) { return v.channel_id == "ch_hushnet"; });
        model.library.subscriptions = c.subscriptions;
        model.fetch_status.subscriptions_loading = c.loading;
        model.fetch_status.channel_errors = c.errors;
        ScreenFrame frame;
        auto pending = new_pending_invocations();
        ASSERT_TRUE(frame.show(
            subscriptions_screen(card_sources(model), model.fetch_status, frame.context(), pending, std::nullopt)));
        auto texts = texts_of(frame.root());
        for (const std::string& text : c.shown) EXPECT_TRUE(contains(texts, text)) << c.name << ": " << text;
        // Comparing the two booleans checks both directions: the text must appear with an empty
        // list and must be absent with any subscription, whether loading, failed or without
        // uploads.
        EXPECT_EQ(contains(texts, "No subscriptions yet"), c.subscriptions.empty()) << c.name;
    }
}

TEST(SubscriptionsScreen, TilesOpenTheChannelAndUploadsFillTheFeed)
{
    AmbroModel model = sample_catalogue();
    model.library.subscriptions = {"ch_hushnet", model.library.channel_link_prefix + "@timbrenotes"};
    // Both subscribed channels lose their videos, so the feed is empty while their tiles must
    // remain.
    std::erase_if(model.fetched.videos,
                  [](const Video& v) { return v.channel_id == "ch_hushnet" || v.channel_id == "ch_timbre"; });
    ScreenFrame frame;
    auto pending = new_pending_invocations();
    ASSERT_TRUE(frame.show(
        subscriptions_screen(card_sources(model), model.fetch_status, frame.context(), pending, std::nullopt)));
    auto texts = texts_of(frame.root());
    EXPECT_TRUE(contains(texts, "No uploads to show"));
    EXPECT_EQ(find_by_id(frame.root(), "video_grid"), nullptr);
    auto labels = tile_labels(frame.root());
    // The count is asserted before the second tile is taken by index below.
    ASSERT_EQ(labels.size(), 2u);
    auto tiles = find_all(frame.root(), [](const Widget& w) {
        auto node = w.accessibility();
        return node && node->name && node->name->starts_with("Open creator: ");
    });
    // Tiles follow the order of the subscriptions, so index 1 is the entry written as a handle
    // link. The intent it posts carries the resolved id "ch_timbre", not the link.
    auto* tile = const_cast<Flex*>(static_cast<const Flex*>(tiles[1]));
    EXPECT_TRUE(tile->activate());
    EXPECT_EQ(pending->take_invocations(), std::vector<ControlIntent>{intent::OpenChannel{"ch_timbre"}});
    EXPECT_EQ(tile->bounds().width(), 96);

    model.library.subscriptions = {"ch_bytecellar"};
    model = sample_catalogue();
    Scrollable with_uploads =
        subscriptions_screen(card_sources(model), model.fetch_status, frame.context(), pending, std::nullopt);
    std::vector<std::string> expected;
    // The expected ids come from subscription_videos, so the page has to show the same videos in
    // the same order as that function returns them.
    for (const Video* v : subscription_videos(model.library, model.fetched)) expected.push_back(v->id);
    EXPECT_EQ(card_ids(with_uploads), expected);
}

// Lays each page out inside the application's chrome at 1280 × 800 and checks that nothing
// overflows the window's width and that no two cards overlap.
TEST(FeedPages, LaidOutInTheShellWithoutOverlap)
{
    using Builder =
        Scrollable (*)(const AmbroModel&, const LayoutContext&, const SharedPendingInvocations&, const Images&);
    const std::pair<std::string, Builder> pages[] = {
        {"home", &home_of}, {"trending", &trending_of}, {"subs", &subscriptions_of}};
    // Three themes times three pages give nine layouts. Theme and page name together form the
    // picture's name, as in "home_dark".
    for (const auto& theme : {std::pair{"dark", kesto_ui::Theme::dark()}, std::pair{"light", kesto_ui::Theme::light()},
                              std::pair{"high_contrast", kesto_ui::Theme::high_contrast()}}) {
        for (const auto& [name, build] : pages) {
            ScreenFrame frame(theme.second);
            AmbroModel model = sample_catalogue();
            auto pending = new_pending_invocations();
            ASSERT_TRUE(frame.show(testing::app_shell(model, frame.context(), pending,
                                                      build(model, frame.context(), pending, std::nullopt))));
            auto cards =
                find_all(frame.root(), [](const Widget& w) { return w.id() && w.id()->starts_with("video_card_"); });
            // Guards the loops below, which would pass without checking anything if the page had
            // no cards.
            EXPECT_FALSE(cards.empty()) << name;
            for (std::size_t i = 0; i < cards.size(); ++i) {
                // Cards may reach 1266 at most, leaving the last 14 units of the window to the
                // scrollbar.
                EXPECT_LE(cards[i]->bounds().x1, 1280 - 14) << name << " leaves room for the scrollbar";
                EXPECT_GE(cards[i]->bounds().x0, 86) << name << " starts right of the rail";
                // Starting at i + 1 compares each pair once and no card with itself. Cards whose
                // edges merely touch have an overlap area of 0 and pass.
                for (std::size_t j = i + 1; j < cards.size(); ++j)
                    EXPECT_EQ(cards[i]->bounds().overlap_area(cards[j]->bounds()), 0) << name << " " << i << "/" << j;
            }
            EXPECT_EQ(testing::keep_picture(frame, fmt::format("{}_{}", name, theme.first)), "");
        }
    }
}

} // namespace
} // namespace ambro::screens

namespace ambro::screens {
namespace {

// The loading, empty and large-text states, and a narrow window: every text stays inside the
// window's width and the page's header stays on screen.
TEST(FeedPages, StatesAndSizesStayInsideTheWindow)
{
    struct Case {
        std::string name;
        float text_scale;
        std::uint32_t width;
        double rail;
        // Changes the model before anything is built from it; an empty function leaves the sample
        // as it is.
        std::function<void(AmbroModel&)> prepare;
        Scrollable (*build)(const AmbroModel&, const LayoutContext&, const SharedPendingInvocations&, const Images&);
    };
    // Each case strains the layout in one way: placeholders, a message without a grid, an empty
    // subscription list, text at one and a half times its size beside a 264 wide rail, or a window
    // of 700.
    const Case cases[] = {
        {"home_loading", 1.0f, 1280, 86,
         [](AmbroModel& m) {
             m.fetched.videos.clear();
             m.fetch_status.trending_loading = true;
         },
         &home_of},
        {"home_offline", 1.0f, 1280, 86,
         [](AmbroModel& m) {
             m.fetched.videos.clear();
             m.fetch_status.status = {"offline \u2014 network unavailable", false};
         },
         &home_of},
        {"subs_empty", 1.0f, 1280, 86, [](AmbroModel& m) { m.library.subscriptions.clear(); }, &subscriptions_of},
        {"home_large_text", 1.5f, 1280, 264, [](AmbroModel&) {}, &home_of},
        {"subs_narrow", 1.0f, 700, 86, [](AmbroModel&) {}, &subscriptions_of},
    };
    for (const Case& c : cases) {
        kesto_ui::Theme theme = kesto_ui::Theme::dark();
        // The scale is set on a copy of the dark theme before the frame is made, because the frame
        // receives the theme at construction and the page is built from the frame's context.
        theme.text_scale = c.text_scale;
        ScreenFrame frame(theme, c.width, 800);
        AmbroModel model = sample_catalogue();
        c.prepare(model);
        auto pending = new_pending_invocations();
        // The first option is the width of the rail, which the large-text case raises to 264.
        testing::ShellOptions shell{c.rail, false, false};
        ASSERT_TRUE(frame.show(testing::app_shell(model, frame.context(), pending,
                                                  c.build(model, frame.context(), pending, std::nullopt), shell)));
        for (const Widget* text : find_named(frame.root(), "Text")) {
            // Bounds are not cut to the window, so text further down a scrolling page has a top
            // edge of 800 or more. Such text is skipped; text that starts inside the window is
            // checked even if it runs past the bottom.
            if (text->bounds().y0 >= 800) continue; // scrolled out of view
            EXPECT_LE(text->bounds().x1, c.width + 0.5) << c.name << ": " << static_cast<const Text*>(text)->content();
        }
        // The case name also names the picture, so names have to stay distinct within the table
        // and from the theme pictures above.
        EXPECT_EQ(testing::keep_picture(frame, c.name), "");
    }
}

} // namespace
} // namespace ambro::screens
