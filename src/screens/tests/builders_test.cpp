/*
 * Calls the shared screen builders directly and inspects the widgets they return: texts, ids,
 * surfaces, sizes and queued intents. A ScreenFrame supplies the theme and layout context; tests
 * about geometry also lay the result out in the frame before reading bounds. Tests of controls
 * press a widget and then take what it queued or emitted. Many models start from the sample
 * catalogue and are edited for the case at hand, so changing its ids, titles or order can change
 * the results here.
 */
#include "screen_frame.hpp"

#include "screens/builders.hpp"

#include "library/sample.hpp"

#include <kesto_ui/text/format.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>

namespace ambro::screens {
namespace {

using kesto_ui::Rect;
using kesto_ui::widget::Widget;
using testing::find_by_id;
using testing::find_named;
using testing::ScreenFrame;
using testing::texts_of;

// Changes nothing but the text scale of the dark theme, so differences between scales can't come
// from colours.
kesto_ui::Theme theme_at(float text_scale)
{
    kesto_ui::Theme theme = kesto_ui::Theme::dark();
    theme.text_scale = text_scale;
    return theme;
}

// Shows `content` in a page across the frame, as the route pages hold their blocks.
bool show_in_page(ScreenFrame& frame, Flex content)
{
    // This padding of 24 is what the right-edge limit in the RemoteText test subtracts from the
    // frame width.
    Flex page = Flex::column().with_padding(24).with_child(std::move(content));
    page.width = Length::fill();
    page.block = true;
    return frame.show(std::move(page));
}

// The cast is unchecked: pass a non-null widget that is already known to be a Flex.
const Flex& as_flex(const Widget* widget)
{
    EXPECT_NE(widget, nullptr);
    return *static_cast<const Flex*>(widget);
}

// Repeats whole UTF-8 sequences, which the fill constructor of std::string can't do as it takes a
// single byte. Zero times gives an empty string.
std::string repeated(std::string_view piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// Touching edges count as inside, and half a unit of slack absorbs layout rounding: with an outer
// edge at 100, 100.4 passes and 100.6 fails.
bool inside(const Rect& inner, const Rect& outer)
{
    constexpr double slack = 0.5;
    return inner.x0 >= outer.x0 - slack && inner.x1 <= outer.x1 + slack && inner.y0 >= outer.y0 - slack &&
           inner.y1 <= outer.y1 + slack;
}

TEST(BuilderTexts, CountsAndMetaLines)
{
    // Taken from the formatter itself, so the cases below check the wording around the number and
    // not how 1500 is shortened.
    std::string k15 = kesto_ui::format::compact_count(1500);
    struct Case {
        std::uint64_t views;
        std::string published;
        std::string expected;
    };
    // A zero count and a blank date each drop out together with the separator. A date that isn't
    // blank is kept untrimmed, hence the two spaces after the bullet before "2 weeks ago".
    const Case cases[] = {
        {0, "  ", ""},
        {0, "3 days ago", "3 days ago"},
        {1500, "", k15 + " views"},
        {1500, " 2 weeks ago", k15 + " views \u2022  2 weeks ago"},
        {0, "", ""},
        {1, "today", "1 view \u2022 today"},
    };
    for (const Case& c : cases) EXPECT_EQ(meta_line(c.views, c.published), c.expected) << c.views << "/" << c.published;
    EXPECT_EQ(compact_count_label(0), "0 views");
    // Zero subscribers gives no label at all, unlike zero views just above, which still reads "0
    // views".
    EXPECT_EQ(subscriber_count_label(0), std::nullopt);
    EXPECT_EQ(subscriber_count_label(1500), std::optional(k15 + " subscribers"));
    EXPECT_EQ(subscriber_count_label(1), std::optional<std::string>("1 subscriber"));
    EXPECT_EQ(counted(1, "reply", "replies"), "1 reply");
    EXPECT_EQ(counted(2, "reply", "replies"), "2 replies");

    Channel channel;
    channel.id = "UC1";
    // The third pair has a handle equal to the channel id. It counts as no handle, so with no
    // subscribers the line is empty. The second shows that a missing handle leaves no separator in
    // front.
    const std::pair<std::string, std::uint64_t> channels[] = {{"@one", 1}, {"", 1}, {"UC1", 0}, {"@one", 0}};
    const std::string expected[] = {"@one \u2022 1 subscriber", "1 subscriber", "", "@one"};
    for (std::size_t i = 0; i < std::size(channels); ++i) {
        channel.handle = channels[i].first;
        channel.subscribers = channels[i].second;
        EXPECT_EQ(handle_and_subscribers(channel, " \u2022 "), expected[i]) << i;
    }
}

TEST(BuilderTexts, DisplayTitleFollowsTheDeArrowSettings)
{
    Video video;
    video.title = "SHOCKING title!!";
    // Asking for the DeArrow title falls back to the original while none has been set, so this
    // check must come before the assignment below.
    EXPECT_EQ(display_title_and_thumbnail(video, true), "SHOCKING title!!") << "no DeArrow title";
    video.dearrow_title = "A calm title";
    EXPECT_EQ(display_title_and_thumbnail(video, true), "A calm title");
    EXPECT_EQ(display_title_and_thumbnail(video, false), "SHOCKING title!!");
    AmbroModel model = empty_model();
    model.library.settings.dearrow = true;
    // Both switches have to be on: with DeArrow enabled but its titles disabled, the original
    // title still wins.
    model.library.settings.dearrow_titles = false;
    EXPECT_EQ(display_title(model.library, video), "SHOCKING title!!");
    model.library.settings.dearrow_titles = true;
    EXPECT_EQ(display_title(model.library, video), "A calm title");
    // Whitespace alone counts as no title; otherwise a card could end up with nothing readable on
    // it.
    for (std::string blank : {"", "   ", "\t\n"}) {
        video.dearrow_title = blank;
        EXPECT_EQ(display_title(model.library, video), "SHOCKING title!!") << "[" << blank << "]";
    }
}

TEST(BuilderColours, ContrastTextPicksTheLegibleSide)
{
    EXPECT_EQ(contrast_text_color(kesto_ui::black), kesto_ui::white);
    EXPECT_EQ(contrast_text_color(kesto_ui::white), kesto_ui::black);
    // By the WCAG formula this blue has a luminance near 0.14, giving about 5.7:1 with white and
    // 3.7:1 with black. The yellow below is near 0.64, which gives black about 13.8:1.
    EXPECT_EQ(contrast_text_color(kesto_ui::Color::rgb8(0x30, 0x60, 0xd0)), kesto_ui::white);
    EXPECT_EQ(contrast_text_color(kesto_ui::Color::rgb8(0xf0, 0xd0, 0x40)), kesto_ui::black);
    kesto_ui::Color fill = kesto_ui::Color::rgb8(0x30, 0x60, 0xd0);
    EXPECT_EQ(chip_colors(fill), (ChipColors{fill, kesto_ui::white}));
    for (const kesto_ui::Theme& theme :
         {kesto_ui::Theme::dark(), kesto_ui::Theme::light(), kesto_ui::Theme::high_contrast()}) {
        ChipColors accent = chip_colors(theme.accent_fill);
        // 4.5:1 is the WCAG AA minimum for normal-size text; it has to hold in each of the three
        // themes.
        EXPECT_GE(kesto_ui::color::contrast_ratio(accent.background, accent.text), 4.5)
            << "highlighted chips stay readable";
    }
}

// Progress belongs to the newest history entry alone. A played position above zero sets it, capped
// at 1; without one, or at exactly zero, the mark falls back to 0.35.
TEST(VideoCard, TheNewestHistoryEntryIsMarkedAtHowFarItWasPlayed)
{
    ScreenFrame frame;
    auto pending = new_pending_invocations();
    const struct {
        std::string name;
        std::string card;
        // Written as fractions of each video's length to keep the cases readable; the loop turns
        // them into positions.
        std::map<std::string, double, std::less<>> played_to;
        std::optional<float> progress;
    } cases[] = {
        {"newest in history, not played in this run", "vid_black_holes", {}, 0.35f},
        {"newest in history, opened but not played", "vid_black_holes", {{"vid_black_holes", 0.0}}, 0.35f},
        {"newest, played a quarter", "vid_black_holes", {{"vid_black_holes", 0.25}}, 0.25f},
        {"newest, played past its known length", "vid_black_holes", {{"vid_black_holes", 2.0}}, 1.0f},
        {"newest while another video played", "vid_black_holes", {{"vid_donut", 0.5}}, 0.35f},
        {"older history entry, played", "vid_donut", {{"vid_donut", 0.5}}, std::nullopt},
    };
    for (const auto& c : cases) {
        AmbroModel model = sample_catalogue();
        // Newest first: "vid_black_holes" is the entry that gets a mark, and "vid_donut" gets none
        // even after being played halfway.
        model.history.video_ids = {"vid_black_holes", "vid_donut"};
        const Video& video = *model.fetched.video_by_id(c.card);
        // Scaled by the duration of the video played, not of the card shown; the two differ in the
        // case where another video played.
        for (const auto& [id, fraction] : c.played_to)
            model.playback.played_to[id] = fraction * model.fetched.video_by_id(id)->duration;
        Flex card = video_card(card_sources(model), frame.context(), pending, std::nullopt, video);
        auto thumbs = find_named(card, "Thumbnail");
        ASSERT_EQ(thumbs.size(), 1u);
        auto progress = static_cast<const Thumbnail*>(thumbs[0])->progress;
        // Presence is compared first and stops the test on a mismatch, so both optionals can be
        // dereferenced below.
        ASSERT_EQ(progress.has_value(), c.progress.has_value()) << c.name;
        if (progress) {
            EXPECT_NEAR(*progress, *c.progress, 1e-4) << c.name;
        }
    }
}

TEST(VideoCard, IdLabelAndKeyboardActivation)
{
    ScreenFrame frame;
    auto pending = new_pending_invocations();
    AmbroModel model = sample_catalogue();
    const Video& video = *model.fetched.video_by_id("vid_synth");
    std::vector<Flex> cards;
    cards.push_back(video_card(card_sources(model), frame.context(), pending, std::nullopt, video));
    ASSERT_TRUE(show_in_page(frame, video_grid(frame.context(), std::move(cards))));
    // The lookup returns a const widget, but focusing it and sending it an event both change it.
    Widget* card = const_cast<Widget*>(find_by_id(frame.root(), "video_card_vid_synth"));
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->is_focusable());
    EXPECT_EQ(card->accessibility()->name, std::optional<std::string>("Open video: " + video.title));
    EXPECT_EQ(card->tooltip(), std::optional<std::string_view>("Open video"));
    // Focus comes before the key press, as it would for a keyboard user. The event is then handed
    // straight to the card with an empty tree and a default node id, so the frame's own event
    // routing plays no part.
    card->set_focus(true);
    bool handled = false;
    std::optional<layout::NodeId> focus;
    layout::Tree tree;
    kesto_ui::InputEvent enter = kesto_ui::KeyInput{kesto_ui::NamedKey::Enter};
    kesto_ui::widget::EventContext event{enter, {}, handled, focus, 1.0, tree};
    static_cast<Flex*>(card)->handle_event(event, layout::NodeId{});
    EXPECT_TRUE(handled);
    auto queued = pending->take_invocations();
    // Exactly one intent: a single Enter must not open the video twice.
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0], ControlIntent(intent::OpenVideo{"vid_synth"}));
}

// Tries a scale just under the limit and the limit itself. 1.5 is exact in binary floating point,
// so the comparison with >= is reliable.
TEST(VideoCard, LargeTextFromExactlyOnePointFive)
{
    for (float scale : {1.49f, 1.5f}) {
        ScreenFrame frame(theme_at(scale));
        AmbroModel model = sample_catalogue();
        auto pending = new_pending_invocations();
        bool large = scale >= 1.5f;
        Flex card =
            video_card(card_sources(model), frame.context(), pending, std::nullopt, model.fetched.videos.front());
        // Large text swaps the avatar for a LargeVideoMeta block, so exactly one of the two is
        // present at either scale.
        EXPECT_EQ(find_named(card, "LargeVideoMeta").size(), large ? 1u : 0u) << scale;
        EXPECT_EQ(find_named(card, "ChannelAvatar").size(), large ? 0u : 1u) << scale;

        // No cards are needed, as the column rule and the gap depend on the scale. Having no
        // minimum column is how the grid says it uses a single column.
        Flex grid = video_grid(frame.context(), {});
        EXPECT_EQ(grid.grid_min_column.has_value(), !large);
        EXPECT_EQ(grid.gap, large ? 24 : 18);

        Flex panel = notice_panel(frame.context(), 27, "Home", "Recent and popular");
        auto texts = texts_of(panel);
        EXPECT_EQ(std::ranges::count(texts, "Recent and popular"), large ? 0 : 1) << scale;
        // At large text the panel's subtitle gives way to an empty box, 1 wide and 38 high, as its
        // second child.
        if (large) {
            ASSERT_EQ(panel.children().size(), 2u);
            const Flex& box = as_flex(panel.children()[1].get());
            EXPECT_EQ(box.width, Length::points(1));
            EXPECT_EQ(box.height, Length::points(38));
        }
    }
}

TEST(CardGrid, ColumnWidthFollowsTheTextScale)
{
    struct Case {
        float scale;
        double min_width;
        bool single_column;
    };
    // The minimum is 300 times the scale but never under 300: 1.2 gives 360, while 0.8 stays at
    // 300 and not 240. At 2.0 there is one column, and a minimum of 0 leaves its width unchecked.
    for (const Case& c :
         {Case{0.8f, 300, false}, Case{1.0f, 300, false}, Case{1.2f, 360, false}, Case{2.0f, 0, true}}) {
        ScreenFrame frame(theme_at(c.scale));
        AmbroModel model = sample_catalogue();
        auto pending = new_pending_invocations();
        std::vector<Flex> cards;
        for (const Video& video : model.fetched.videos)
            cards.push_back(video_card(card_sources(model), frame.context(), pending, std::nullopt, video));
        // Bounds mean nothing until the grid has been laid out, so a failed layout ends the test
        // here.
        ASSERT_TRUE(show_in_page(frame, video_grid(frame.context(), std::move(cards))));
        const Widget* grid = find_by_id(frame.root(), "video_grid");
        ASSERT_NE(grid, nullptr);
        // Counts columns by their distinct left edges; rounding keeps tiny layout differences from
        // counting as extra ones.
        std::set<double> columns;
        for (const auto& card : grid->children()) {
            EXPECT_GE(card->bounds().width(), c.min_width) << c.scale;
            EXPECT_TRUE(inside(card->bounds(), grid->bounds())) << c.scale;
            columns.insert(std::round(card->bounds().x0));
        }
        if (c.single_column)
            EXPECT_EQ(columns.size(), 1u);
        else
            EXPECT_GT(columns.size(), 1u) << c.scale;
    }
}

TEST(RemoteText, LongRightToLeftEmojiAndCombiningTitlesStayInsideTheirCards)
{
    // Each title strains layout in its own way: one unbroken run, a long URL, mixed Hebrew and
    // Arabic, wide emoji, and stacked combining marks with markup and joined emoji.
    const std::string titles[] = {
        std::string(300, 'W'),
        "https://example.invalid/" + std::string(200, 'x') + "?list=" + std::string(60, 'y'),
        "\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd \u0645\u0631\u062d\u0628\u0627 "
        "\u0628\u0627\u0644\u0639\u0627\u0644\u0645 "
        "\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd \u0645\u0631\u062d\u0628\u0627 "
        "\u0628\u0627\u0644\u0639\u0627\u0644\u0645 "
        "\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd \u0645\u0631\u062d\u0628\u0627 "
        "\u0628\u0627\u0644\u0639\u0627\u0644\u0645",
        repeated("\U0001F525", 40),
        "Z\u0351\u0352\u0353\u0354\u0355\u0356a\u0357\u0358\u0359\u035a\u035b\u035cl\u035d\u035e\u035f\u0360g\u0361"
        "\u0362o "
        "<b>not bold</b> &amp; \U0001F468\u200D\U0001F469\u200D\U0001F467\U0001F3F3\uFE0F\u200D\U0001F308",
    };
    for (const std::string& title : titles) {
        ScreenFrame frame;
        AmbroModel model = sample_catalogue();
        model.fetched.videos.resize(3);
        // With DeArrow on, a community title could replace the one under test.
        model.library.settings.dearrow = false;
        model.fetched.videos[0].title = title;
        model.fetched.videos[0].channel_name = title;
        auto pending = new_pending_invocations();
        std::vector<Flex> cards;
        for (const Video& video : model.fetched.videos)
            cards.push_back(video_card(card_sources(model), frame.context(), pending, std::nullopt, video));
        // The same video goes in once more as a row, so both builders have to contain the title
        // within one grid.
        cards.push_back(
            video_row(card_sources(model), frame.context(), pending, std::nullopt, model.fetched.videos[0]));
        ASSERT_TRUE(show_in_page(frame, video_grid(frame.context(), std::move(cards))));
        const Widget* grid = find_by_id(frame.root(), "video_grid");
        ASSERT_NE(grid, nullptr);
        // The frame is 1280 wide and the page padding 24, so the grid must end by 1256, plus the
        // usual half unit of slack.
        EXPECT_LE(grid->bounds().x1, 1280 - 24 + 0.5) << testing::tree_text(frame.tree());
        for (const auto& card : grid->children()) {
            for (const Widget* text : find_named(*card, "Text")) {
                EXPECT_TRUE(inside(text->bounds(), card->bounds()))
                    << title.substr(0, 40) << ": " << text->bounds().x1 << " > " << card->bounds().x1;
            }
        }
        EXPECT_EQ(texts_of(frame.root()).front(), title) << "markup-like text is shown as it is";
        // The pointer difference is the title's index, which names the pictures remote_text_0 to
        // remote_text_4. It works only because the loop binds `title` by reference into the array.
        EXPECT_EQ(testing::keep_picture(frame, fmt::format("remote_text_{}", &title - titles)), "");
    }
}

TEST(Chip, IconTextAndIntent)
{
    ScreenFrame frame;
    auto pending = new_pending_invocations();
    // The last argument is the highlight: true gives a chip without a border, false, as in the
    // next one, a bordered chip. no_icon leaves the text as the only child.
    Flex plain = chip(frame.context(), pending, "Subscribe", no_icon, intent::ToggleSubscription{"ch"}, true);
    ASSERT_EQ(plain.children().size(), 1u);
    EXPECT_EQ(plain.children()[0]->name(), "Text");
    EXPECT_EQ(plain.accessibility()->name, std::optional<std::string>("Subscribe"));
    EXPECT_FALSE(plain.surface->border);

    Flex with_icon = chip(frame.context(), pending, "Subscribed", 73, intent::ToggleSubscription{"ch"}, false);
    ASSERT_EQ(with_icon.children().size(), 2u);
    EXPECT_EQ(with_icon.children()[0]->name(), "IconWidget");
    EXPECT_TRUE(with_icon.surface->border);
    EXPECT_TRUE(with_icon.activate());
    EXPECT_EQ(pending->take_invocations(), std::vector<ControlIntent>{intent::ToggleSubscription{"ch"}});
}

// This button gets no pending list. Pressing it leaves the action on the widget itself, to be
// collected with take_control_invocation, where a chip queues its intent in the shared list.
TEST(QueueButton, StateStyleAndBinding)
{
    ScreenFrame frame;
    AmbroModel model = sample_catalogue();
    model.library.queue = {"vid_donut"};
    const kesto_ui::Theme& theme = frame.shot().theme();
    Flex queued = queue_button(model.library, model.fetched, frame.context(), "vid_donut");
    EXPECT_EQ(queued.id(), std::optional<std::string_view>("queue_btn_vid_donut"));
    EXPECT_EQ(texts_of(queued), std::vector<std::string>{"In queue"});
    EXPECT_EQ(queued.label, std::optional<std::string>("In queue: shared watch queue"));
    // A queued video gets the quiet fill with a strong border; one that can still be added gets
    // the accent fill without a border.
    EXPECT_EQ(queued.surface->fill_color, theme.subtle_surface);
    EXPECT_EQ(queued.surface->border_color, theme.strong_border);
    EXPECT_TRUE(queued.emitter().has_value());

    Flex add = queue_button(model.library, model.fetched, frame.context(), "vid_synth");
    EXPECT_EQ(texts_of(add), std::vector<std::string>{"Add to queue"});
    EXPECT_EQ(add.surface->fill_color, theme.accent_fill);
    EXPECT_FALSE(add.surface->border);
    EXPECT_TRUE(add.activate()) << "emits the queue action";
    EXPECT_TRUE(add.take_control_invocation().has_value());

    // The id is absent from the fetched data, so there is nothing to bind: the button is still
    // built, but activate() reports false.
    Flex unknown = queue_button(model.library, model.fetched, frame.context(), "not_in_model");
    EXPECT_FALSE(unknown.is_control()) << "without a binding the button is inert";
    EXPECT_FALSE(unknown.activate());
}

TEST(Blocks, SettingsSectionDividersAndPlaceholderWidth)
{
    ScreenFrame frame;
    auto pending = new_pending_invocations();
    auto row = [&](std::string title) {
        return settings_row(frame.context(), title, "Description",
                            Switch(pending, intent::ToggleSetting{SettingFlag::Autoplay}, false));
    };
    // Recognises a divider by its fixed height of 1 point. The cast is checked because a section's
    // children need not all be Flex widgets.
    auto dividers = [](const Flex& section) {
        return std::ranges::count_if(section.children(), [](const auto& child) {
            const auto* flex = dynamic_cast<const Flex*>(child.get());
            return flex && flex->height == Length::points(1);
        });
    };
    std::vector<Flex> one;
    one.push_back(row("A"));
    EXPECT_EQ(dividers(settings_section(frame.context(), "Playback", std::move(one))), 0);
    std::vector<Flex> three;
    for (auto title : {"A", "B", "C"}) three.push_back(row(title));
    // Dividers stand between rows and not around them, so n rows give n - 1: none for one row, two
    // for three.
    EXPECT_EQ(dividers(settings_section(frame.context(), "Playback", std::move(three))), 2);

    Flex disabled = settings_row(frame.context(), "Titles", "", Switch(pending, intent::ToggleSetting{}, false), false);
    // The title is the first text in the row; passing false for `enabled` shows as the secondary
    // colour on it.
    auto* title = static_cast<const Text*>(find_named(disabled, "Text").front());
    EXPECT_EQ(title->color(), std::optional(frame.shot().theme().secondary_text));

    // The width is a fraction of the parent, so the parent is pinned at 500 to make the result
    // exact: 0.6 * 500 = 300.
    Flex parent = Flex::column().with_child(placeholder_block(frame.context(), Length::Kind::Percent, 0.6f, 11, 4));
    parent.width = Length::points(500);
    ASSERT_TRUE(frame.show(std::move(parent)));
    EXPECT_DOUBLE_EQ(frame.root().children()[0]->bounds().width(), 300);
    EXPECT_DOUBLE_EQ(frame.root().children()[0]->bounds().height(), 11);
}

TEST(Blocks, SectionHeaderAndSkeleton)
{
    ScreenFrame frame;
    Flex empty = section_header(frame.context(), "Channel not found", "");
    // An empty subtitle still produces a text widget, so two texts are expected and not one.
    EXPECT_EQ(texts_of(empty), (std::vector<std::string>{"Channel not found", ""}));
    Flex skeleton = skeleton_grid(frame.context(), 12);
    // The skeleton carries the same id as the real grid, so a lookup by "video_grid" finds either
    // one.
    EXPECT_EQ(skeleton.id(), std::optional<std::string_view>("video_grid"));
    EXPECT_EQ(skeleton.children().size(), 12u);
    EXPECT_FALSE(skeleton.is_control());
}

TEST(Avatars, UnknownChannelsShowInitials)
{
    AmbroModel model = sample_catalogue();
    model.fetched.channels[0].avatar_url = "https://img.invalid/a.jpg";
    ChannelAvatar known =
        channel_avatar_for(std::nullopt, model.fetched, model.fetched.channels[0].id, "Meshwork Studio", 36);
    EXPECT_EQ(known.url(), "https://img.invalid/a.jpg");
    // The id matches no fetched channel, so the avatar has no picture address and takes its
    // initials from the given name: "No Body" becomes "NB".
    ChannelAvatar unknown = channel_avatar_for(std::nullopt, model.fetched, "nobody", "No Body", 36);
    EXPECT_EQ(unknown.url(), "");
    EXPECT_EQ(unknown.initials(), "NB");
    // Given a name and nothing else, the size defaults to 36, and a single word yields a single
    // initial.
    ChannelAvatar you = initials_avatar("You");
    EXPECT_EQ(you.size(), 36);
    EXPECT_EQ(you.initials(), "Y");
}

} // namespace
} // namespace ambro::screens
