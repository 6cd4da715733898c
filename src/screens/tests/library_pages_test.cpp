/*
 * Checks the channel, playlist and history pages by building them from a sample catalogue that
 * each test alters first. A page builder turns the model into a scrollable, which is laid out and
 * dumped into rows; the tests then look up rows, compare texts and bounds, and activate controls
 * to see which intents they queue. The builder and the activation share one pending list, which is
 * how an intent gets back to the test. The last test renders pictures through a separate screen
 * frame instead of reading rows.
 */
#include "library_fixture.hpp"
#include "screens/tests/screen_frame.hpp"

#include "screens/screens.hpp"

#include "library/sample.hpp"

#include <kesto_ui/widgets/flex.hpp>
#include <kesto_ui/widgets/icon.hpp>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <functional>

namespace ambro::screens {
namespace {

using kesto_ui::widget::flex::Flex;
using probe::dump_tree;
using probe::DumpRow;
using probe::find_id;
using probe::shows_text;

using PageBuilder = std::function<Scrollable(const AmbroModel&, const LayoutContext&, const SharedPendingInvocations&)>;

using Page = probe::Laid<Scrollable>;

// Lays the page out in a window 800 high. The lambda holds `model` and `builder` by reference,
// which is enough because it runs before this call returns. The page keeps its frame, pending list
// and widgets together, so the rows can be used for as long as the page is held.
Page build(const AmbroModel& model, const PageBuilder& builder, float width = 1280)
{
    return probe::lay_out_built<Scrollable>(width, 800,
                                            [&](const LayoutContext& ctx, const SharedPendingInvocations& pending) {
                                                return builder(model, ctx, pending);
                                            });
}

PageBuilder channel_page(std::string id)
{
    // The id is captured by value because the builder is called after this function has returned.
    // The model is passed in at that later call, so changes made to it in between show up on the
    // page.
    return [id](const AmbroModel& model, const LayoutContext& ctx, const SharedPendingInvocations& pending) {
        return channel_screen(card_sources(model), model.fetch_status, ctx, pending, std::nullopt, id);
    };
}
PageBuilder playlist_page(std::string id)
{
    return [id](const AmbroModel& model, const LayoutContext& ctx, const SharedPendingInvocations& pending) {
        return playlist_screen(card_sources(model), model.fetch_status, ctx, pending, std::nullopt, id);
    };
}
Scrollable history_page(const AmbroModel& model, const LayoutContext& ctx, const SharedPendingInvocations& pending)
{
    return history_screen(card_sources(model), model.fetch_status, ctx, pending, std::nullopt);
}

// The controls whose name starts with the prefix, in tree order.
std::vector<const DumpRow*> controls_named(const std::vector<DumpRow>& rows, std::string_view prefix)
{
    std::vector<const DumpRow*> found;
    for (const DumpRow& row : rows) {
        // Asking for focusable rows keeps plain texts with the same opening words out of the
        // result, so one card counts once.
        if (row.focusable && row.name.starts_with(prefix)) found.push_back(&row);
    }
    return found;
}

// Matches the whole name, so looking for "Subscribe" does not find a chip that says "Subscribed".
const DumpRow* chip_named(const std::vector<DumpRow>& rows, std::string_view name)
{
    for (const DumpRow& row : rows) {
        if (row.focusable && row.name == name) return &row;
    }
    return nullptr;
}

TEST(ChannelScreen, MetaLineAndSubscribeChip)
{
    struct Case {
        const char* name;
        std::uint64_t subscribers;
        bool subscribed;
        const char* meta;
        const char* chip;
        std::optional<std::uint8_t> chip_icon;
    };
    // With no subscribers the meta line is the handle alone, without a "0 subscribers" part. With
    // 1500 the count is shortened to 1.5K and follows a separator.
    const Case cases[] = {
        {"no subscribers, not subscribed", 0, false, "@bytecellar", "Subscribe", std::nullopt},
        {"1500 subscribers, subscribed", 1500, true, "@bytecellar  •  1.5K subscribers", "Subscribed", 73},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AmbroModel model = sample_catalogue();
        for (Channel& channel : model.fetched.channels) {
            if (channel.id == "ch_bytecellar") channel.subscribers = c.subscribers;
        }
        // The list is replaced, not added to, so subscriptions in the sample catalogue cannot
        // decide which chip is shown.
        model.library.subscriptions =
            c.subscribed ? std::vector<std::string>{"ch_bytecellar"} : std::vector<std::string>{};
        Page page = build(model, channel_page("ch_bytecellar"));
        EXPECT_TRUE(shows_text(page.rows, "Byte Cellar"));
        EXPECT_TRUE(shows_text(page.rows, c.meta));
        const DumpRow* chip = chip_named(page.rows, c.chip);
        ASSERT_NE(chip, nullptr);
        EXPECT_EQ(chip->id, "");
        // The icon is a widget inside the chip, so the rows below the chip are searched. If none
        // is an icon this stays empty, which is what the unsubscribed case expects.
        std::optional<std::uint8_t> icon;
        for (const DumpRow& below : probe::dump_below(*chip)) {
            if (const auto* widget = dynamic_cast<const kesto_ui::widget::icon::IconWidget*>(below.widget))
                icon = widget->code();
        }
        EXPECT_EQ(icon, c.chip_icon);
        // The same toggle intent is expected in both states; the chip does not queue separate
        // subscribe and unsubscribe intents.
        EXPECT_EQ(page.activate(*chip), std::vector<ControlIntent>{intent::ToggleSubscription{"ch_bytecellar"}});
        // The expected count comes from the catalogue itself, so this holds when sample videos are
        // added or removed.
        auto cards = controls_named(page.rows, "Open video: ");
        EXPECT_EQ(cards.size(), model.fetched.videos_of_channel("ch_bytecellar").size());
    }
}

TEST(ChannelScreen, UnknownChannel)
{
    Page page = build(sample_catalogue(), channel_page("ch_nowhere"));
    // The whole list of texts is compared, so a leftover meta line or card text would fail here as
    // well as a wrong title.
    EXPECT_EQ(probe::texts_of(page.rows), (std::vector<std::string>{"Channel not found", ""}));
}

// The count of 1500 is independent of the ids passed in, so the heading reads 1.5K videos even for
// an empty list. The id must stay equal to the one the tests give to `playlist_page`.
Playlist playlist_of(std::vector<std::string> ids)
{
    Playlist playlist;
    playlist.id = "pl_mix";
    playlist.title = "Evening mix";
    playlist.channel_name = "Lullwave";
    playlist.seed = "pl_mix";
    playlist.video_count = 1500;
    playlist.video_ids = std::move(ids);
    return playlist;
}

TEST(PlaylistScreen, EntriesAreTheKnownVideosAndPlayAllOpensTheFirst)
{
    struct Case {
        const char* name;
        std::vector<std::string> ids;
        std::vector<std::string> rows;
        std::optional<std::string> play;
    };
    // In the first case vid_missing is not in the catalogue, so two of the three ids become rows,
    // in their stored order. Play all must then open vid_donut, the first known video, and not the
    // first id of the list. Without a known video there is nothing to play and the button is
    // absent.
    const std::vector<Case> cases = {
        {"first id unknown",
         {"vid_missing", "vid_donut", "vid_gpu"},
         {"Open video: Your First 3D Scene, Start to Finish",
          "Open video: How a graphics processor keeps thousands of threads busy"},
         "vid_donut"},
        {"no known ids", {"vid_missing"}, {}, std::nullopt},
        {"no ids at all", {}, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AmbroModel model = sample_catalogue();
        // The playlist is added to the fetched data before the page is built, because the builder
        // reads the model once, at build time.
        model.fetched.playlists.push_back(playlist_of(c.ids));
        Page page = build(model, playlist_page("pl_mix"));
        ASSERT_NE(find_id(page.rows, "playlist_page"), nullptr);
        EXPECT_TRUE(shows_text(page.rows, "Evening mix"));
        EXPECT_TRUE(shows_text(page.rows, "Lullwave  •  1.5K videos"));
        std::vector<std::string> rows;
        for (const DumpRow* row : controls_named(page.rows, "Open video: ")) rows.push_back(row->name);
        EXPECT_EQ(rows, c.rows);
        const DumpRow* play = find_id(page.rows, "playlist_play");
        EXPECT_EQ(play != nullptr, c.play.has_value());
        // Nothing is being fetched here: no known video is not "loading" forever.
        EXPECT_FALSE(shows_text(page.rows, "Loading playlist…"));
        // Compares two truths, so the message must appear when nothing can be played and must be
        // absent when something can.
        EXPECT_EQ(shows_text(page.rows, "Videos unavailable"), !c.play.has_value());
        // The presence check above does not stop the test when it fails, so both sides are tested
        // again before they are dereferenced.
        if (play && c.play) {
            EXPECT_EQ(page.activate(*play), std::vector<ControlIntent>{intent::OpenVideo{*c.play}});
        }
    }
    Page missing = build(sample_catalogue(), playlist_page("pl_nowhere"));
    EXPECT_EQ(probe::texts_of(missing.rows), (std::vector<std::string>{"Playlist unavailable", ""}));
}

TEST(HistoryScreen, EveryStoredEntryHasARowAndTheChipFollowsTheIds)
{
    struct Case {
        const char* name;
        std::vector<std::string> history;
        std::optional<std::string> error;
        std::size_t rows;
        bool clear_chip;
        std::vector<std::string> blocks; // the empty-state and failure titles, in order
    };
    // Stored ids decide the row count and the chip, whether or not the catalogue knows them. An
    // error adds its block without removing rows, and on its own it neither brings up the chip nor
    // replaces the empty state.
    const std::vector<Case> cases = {
        {"nothing watched", {}, std::nullopt, 0, false, {"Nothing watched yet"}},
        // Offline the model may know none of the watched videos: they are listed by id.
        {"only unknown ids", {"vid_gone", "vid_lost"}, std::nullopt, 2, true, {}},
        {"known and unknown in stored order", {"vid_gone", "vid_donut"}, std::nullopt, 2, true, {}},
        {"error below two rows",
         {"vid_black_holes", "vid_donut"},
         "history file unreadable",
         2,
         true,
         {"History recovery needed"}},
        {"error without rows",
         {},
         "history file unreadable",
         0,
         false,
         {"Nothing watched yet", "History recovery needed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AmbroModel model = sample_catalogue();
        model.history.video_ids = c.history;
        model.history.error = c.error;
        Page page = build(model, history_page);
        auto rows = controls_named(page.rows, "Open video: ");
        // This has to stop the test on a mismatch, since the loop below uses the row's index to
        // read `c.history`.
        ASSERT_EQ(rows.size(), c.rows);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Opening row i must queue stored id i, which proves the order as well as the target.
            // For vid_gone and vid_donut, row 0 opens vid_gone although it is unknown.
            EXPECT_EQ(page.activate(*rows[i]), std::vector<ControlIntent>{intent::OpenVideo{c.history[i]}});
        }
        const DumpRow* chip = chip_named(page.rows, "Clear history");
        EXPECT_EQ(chip != nullptr, c.clear_chip);
        if (chip) {
            EXPECT_EQ(page.activate(*chip), std::vector<ControlIntent>{intent::ClearHistory{}});
        }
        // Keeps just the two block titles, so the comparison covers their presence and order and
        // ignores the other texts on the page.
        std::vector<std::string> blocks;
        for (const std::string& text : probe::texts_of(page.rows)) {
            if (text == "Nothing watched yet" || text == "History recovery needed") blocks.push_back(text);
        }
        EXPECT_EQ(blocks, c.blocks);
        if (c.error) {
            EXPECT_TRUE(shows_text(page.rows, *c.error));
        }
        // The failure block comes after every row.
        if (c.error && !rows.empty()) {
            auto failure = std::ranges::find_if(
                page.rows, [](const DumpRow& row) { return row.name == "History recovery needed"; });
            // Compares positions on screen and not the order of rows: the block's top edge may
            // touch the last row's bottom edge but not lie above it.
            EXPECT_GE(failure->bounds.y0, rows.back()->bounds.y1);
        }
        EXPECT_TRUE(shows_text(page.rows, "Watch history"));
    }
}

// Remote texts of these pages are shown as they are, never as markup, and stay inside the window.
TEST(LibraryPages, RemoteTextStaysPlainAndInside)
{
    // The samples cover markup and entities, long runs without a space, right-to-left script,
    // joined emoji and stacked combining marks. The unbroken runs matter for the width check, as
    // they offer no space to wrap at.
    const std::vector<std::string> texts = {
        "<b>Bold</b> &amp; <span foreground=\"red\">red</span>",
        std::string(600, 'W'),
        "مرحبا بالعالم، هذا عنوان طويل جدا مكتوب من اليمين إلى اليسار ليختبر التفاف السطر في القائمة",
        "🎉🎉🎉 party 👩‍👩‍👧‍👦 family 🇫🇮 flag " + std::string(40, 'x'),
        "Zalgo z\u0351\u0352\u0357a\u0350\u035b\u0306l\u0346\u0344g\u0308\u0301o " + std::string(300, 'y'),
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 40));
        AmbroModel model = sample_catalogue();
        for (Channel& channel : model.fetched.channels) {
            channel.name = text;
            channel.description = text;
            channel.handle = text;
        }
        Playlist playlist = playlist_of({"vid_donut", "vid_gpu"});
        playlist.title = text;
        playlist.channel_name = text;
        model.fetched.playlists.push_back(playlist);
        // The history page receives the text through its error message, which is where the search
        // below can find it on that page.
        model.history.error = text;
        for (float width : {1280.0f, 640.0f}) {
            const std::pair<const char*, PageBuilder> pages[] = {{"channel", channel_page("ch_bytecellar")},
                                                                 {"playlist", playlist_page("pl_mix")},
                                                                 {"history", history_page}};
            for (const auto& [name, builder] : pages) {
                SCOPED_TRACE(fmt::format("{} at {}", name, width));
                Page page = build(model, builder, width);
                // An exact match, so a page that stripped the tags or turned `&amp;` into `&`
                // would fail.
                EXPECT_TRUE(shows_text(page.rows, text));
                for (const DumpRow& row : page.rows) {
                    if (row.type == "Scrollable") continue;
                    // Half a unit is allowed for rounding: at width 640 a right edge of 640.4
                    // passes and 641 fails. Scrollables are left out, so their own bounds are not
                    // held to this limit.
                    EXPECT_LE(row.bounds.x1, width + 0.5) << row.type << " " << row.id << " " << row.name.substr(0, 30);
                    EXPECT_GE(row.bounds.x0, -0.5) << row.type << " " << row.id;
                }
            }
        }
    }
}

TEST(LibraryPages, EveryControlIsNamedAndReachableFromTheKeyboard)
{
    AmbroModel model = sample_catalogue();
    model.fetched.playlists.push_back(playlist_of({"vid_donut", "vid_gpu"}));
    // `history_page` is a plain function, so it is wrapped to give the braced list a single
    // element type; the loop would not compile otherwise.
    for (const PageBuilder& builder :
         {channel_page("ch_bytecellar"), playlist_page("pl_mix"), PageBuilder(history_page)}) {
        Page page = build(model, builder);
        std::size_t controls = 0;
        for (const DumpRow& row : page.rows) {
            // The same filter as in `expect_keyboard_reachable`, except that text inputs also need
            // a name here.
            if (!row.focusable || row.type == "Scrollable") continue;
            ++controls;
            EXPECT_FALSE(row.name.empty()) << row.type << " " << row.id;
            EXPECT_NE(row.name, "Action") << row.type << " " << row.id;
        }
        // At least two controls are needed, because the order check compares neighbours and would
        // have nothing to compare with one.
        EXPECT_GT(controls, 1u);
        // Takes the page's own frame and pending list: the frame holds the layout that events are
        // sent through, and the list is the one the page's controls were built with.
        probe::expect_keyboard_reachable(*page.frame, *page.root, page.rows, *page.pending);
    }
}

// Pictures to look at, kept when AMBRO_SCREEN_SHOTS names a folder.
TEST(LibraryPages, Pictures)
{
    AmbroModel model = sample_catalogue();
    model.fetched.playlists.push_back(playlist_of({"vid_missing", "vid_donut", "vid_gpu", "vid_black_holes"}));
    model.history.error = "The history file could not be read; a fresh one was started.";
    struct Shot {
        const char* name;
        PageBuilder builder;
    };
    for (const Shot& shot : {Shot{"channel", channel_page("ch_farlight")}, Shot{"playlist", playlist_page("pl_mix")},
                             Shot{"history", PageBuilder(history_page)}}) {
        // A new frame and list for each shot, so no picture depends on the page shown before it.
        testing::ScreenFrame frame;
        auto pending = new_pending_invocations();
        ASSERT_TRUE(frame.show(shot.builder(model, frame.context(), pending)));
        EXPECT_EQ(testing::keep_picture(frame, shot.name), "");
    }
    // Hostile remote texts in a narrow window, in the light theme.
    for (Channel& channel : model.fetched.channels) {
        // Alters the same model in place, so the ordinary pictures above have to be taken first.
        channel.name = std::string(200, 'W') + " مرحبا بالعالم 👩‍👩‍👧‍👦 <b>bold</b>";
        channel.description = "Z\u0351\u0352a\u0350l\u0346g\u0308o " + std::string(120, 'y');
    }
    // The last playlist is the one added at the start of this test, the same one `playlist_page`
    // looks up.
    model.fetched.playlists.back().title = std::string(150, 'M') + " 🎉 عنوان";
    for (const Shot& shot :
         {Shot{"channel-hostile", channel_page("ch_farlight")}, Shot{"playlist-hostile", playlist_page("pl_mix")},
          Shot{"history-narrow", PageBuilder(history_page)}}) {
        testing::ScreenFrame frame(kesto_ui::Theme::light(), 640, 800);
        auto pending = new_pending_invocations();
        ASSERT_TRUE(frame.show(shot.builder(model, frame.context(), pending)));
        EXPECT_EQ(testing::keep_picture(frame, shot.name), "");
    }
}

} // namespace
} // namespace ambro::screens
