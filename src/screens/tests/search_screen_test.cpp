/*
 * Checks the search page by what it lays out for a query, a set of stored results and a kind
 * filter. SearchPage owns the model and the pending intents; a test stores results and edits the
 * model, then build shows the page in a shared frame and returns the live root with a dump. Ids,
 * labels and bounds are read from the dump, and controls are activated through the root. An
 * activated control only queues an intent, so a test that wants its effect must apply it to the
 * model and build again.
 */
#include "page_fixture.hpp"

#include "library/result_kind_filter.hpp"
#include "library/sample.hpp"
#include "screens/screens.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ambro::screens {
namespace {

using testing::Dump;

struct SearchPage {
    AmbroModel model = sample_catalogue();
    SharedPendingInvocations pending = new_pending_invocations();

    SearchPage()
    {
        // Adds a playlist record with a known id, so that tests can name "pl_shaders" among their
        // results.
        Playlist playlist;
        playlist.id = "pl_shaders";
        playlist.title = "Shader basics";
        playlist.channel_id = "ch_bytecellar";
        playlist.channel_name = "Byte Cellar";
        playlist.video_count = 12;
        model.fetched.playlists.push_back(playlist);
    }

    // Stored results of the query, as a finished search leaves them.
    void results(std::string query, std::vector<std::string> videos, std::vector<std::string> playlists,
                 std::vector<std::string> channels)
    {
        model.fetched.results_query = std::move(query);
        model.fetched.result_video_ids = std::move(videos);
        model.fetched.result_playlist_ids = std::move(playlists);
        model.fetched.result_channel_ids = std::move(channels);
    }

    // The width selects the shared frame, as search_screen itself takes none. The returned root
    // lives in that frame and is replaced by the next build at the same width, while the dump is a
    // copy and stays usable.
    std::pair<kesto_ui::widget::Widget&, Dump> build(const std::string& query, std::uint32_t width = 1194)
    {
        testing::ScreenFrame& frame = testing::shared_frame(1.0f, width);
        Dump dump = testing::show_page(frame, search_screen(model, frame.context(), pending, std::nullopt, query));
        return {frame.root(), std::move(dump)};
    }
};

// What the main area shows: the state's title, or "results".
std::string shown_state(const Dump& dump)
{
    // The order matters. The three titled states are told by their title and a page of results by
    // its summary; a video grid is also part of ordinary results, so it means loading only once
    // the summary is known to be absent.
    for (std::string_view title : {"Search delayed", "Search Ambro", "No results"})
        if (dump.has_label(title)) return std::string(title);
    if (dump.has_id("search_results_summary")) return "results";
    if (dump.ids_with_prefix("video_grid").size() == 1) return "loading";
    return "nothing";
}

TEST(SearchScreenTest, TheFirstMatchingStateWins)
{
    struct Case {
        std::string name;
        std::string query;
        bool loading;
        bool error;
        ResultKindFilter filter;
        std::string state;
    };
    const ResultKindFilter all;
    // The flags are video, playlist, creator and all, so only videos are hidden here.
    const ResultKindFilter videos_off{false, true, true, false};
    const std::vector<Case> cases{
        {"loading wins over error and results", "music", true, true, all, "loading"},
        {"error wins over results", "music", false, true, all, "Search delayed"},
        {"spaces are an empty query even with results", "   ", false, false, all, "Search Ambro"},
        {"results", "music", false, false, all, "results"},
        {"videos filtered out and nothing else", "music", false, false, videos_off, "No results"},
        {"nothing matched", "zzzz", false, false, all, "No results"},
    };
    for (const Case& c : cases) {
        SearchPage page;
        // Stored under the three-space query on purpose: the blank case then has a result to
        // ignore, and "zzzz" must not pick up results that belong to another query. The "music"
        // cases have to find theirs without a stored result list for that query.
        page.results("   ", {"vid_synth"}, {}, {});
        page.model.fetch_status.search_loading = c.loading;
        if (c.error) page.model.fetch_status.search_error = "2 searches are still pending; try again shortly";
        page.model.screen.result_kinds = c.filter;
        auto [tree, dump] = page.build(c.query);
        EXPECT_EQ(shown_state(dump), c.state) << c.name << "\n" << dump.text();
        EXPECT_EQ(dump.has_id("search_results_summary"), c.state == "results") << c.name;
        // The chips stay in every state, including loading, error and no results, so the filter
        // can still be changed there.
        EXPECT_TRUE(dump.has_id("search_type_chips")) << c.name;
        if (c.state == "Search delayed") {
            EXPECT_TRUE(dump.has_label("2 searches are still pending; try again shortly"));
        }
        if (c.state == "loading") {
            // While loading, the grid is present but must hold no card of an actual video, even
            // though the model has some.
            EXPECT_EQ(dump.ids_with_prefix("video_card_").size(), 0u);
        }
    }
}

TEST(SearchScreenTest, ResultsAreGroupedAndASingleVideoIsShownAlone)
{
    struct Case {
        std::string name;
        std::vector<std::string> videos;
        std::vector<std::string> playlists;
        std::vector<std::string> channels;
        std::string summary;
        bool sparse;
    };
    // The summary counts all kinds together, so two videos, one playlist and two creators make 5.
    // The sparse layout needs a single video and nothing else; one creator beside it already
    // brings the grid back.
    const std::vector<Case> cases{
        {"one video", {"vid_synth"}, {}, {}, "1 result shown", true},
        {"one video and one creator", {"vid_synth"}, {}, {"ch_timbre"}, "2 results shown", false},
        {"everything",
         {"vid_synth", "vid_amp"},
         {"pl_shaders"},
         {"ch_timbre", "ch_lullwave"},
         "5 results shown",
         false},
    };
    for (const Case& c : cases) {
        SearchPage page;
        page.results("vocoder", c.videos, c.playlists, c.channels);
        auto [tree, dump] = page.build("vocoder");
        EXPECT_TRUE(dump.subtree("search_results_summary").has_label(c.summary)) << c.name << "\n" << dump.text();
        EXPECT_TRUE(dump.has_label("Search results"));
        // The sparse row and the grid exclude each other, which this check and the next one
        // establish together.
        EXPECT_EQ(dump.has_id("sparse_video_result"), c.sparse) << c.name;
        EXPECT_EQ(dump.has_id("video_grid"), !c.sparse) << c.name;
        EXPECT_EQ(dump.has_id("creator_results"), !c.channels.empty()) << c.name;
        EXPECT_EQ(dump.has_id("playlist_grid"), !c.playlists.empty()) << c.name;
        std::vector<std::string> cards;
        for (const std::string& id : c.videos) cards.push_back("video_card_" + id);
        EXPECT_EQ(dump.ids_with_prefix("video_card_"), cards) << c.name;
        std::vector<std::string> creators;
        for (const std::string& id : c.channels) creators.push_back("creator_card_" + id);
        EXPECT_EQ(dump.ids_with_prefix("creator_card_"), creators) << c.name;
        if (c.sparse) {
            const testing::TreeRow* card = dump.by_id("video_card_vid_synth");
            EXPECT_NEAR(card->bounds.x1 - card->bounds.x0, 440, 0.5);
            const testing::TreeRow* row = dump.by_id("sparse_video_result");
            // The gap on the left must equal the gap on the right. In a row 1000 wide, a card of
            // 440 would leave 280 on each side.
            EXPECT_NEAR(card->bounds.x0 - row->bounds.x0, row->bounds.x1 - card->bounds.x1, 0.5) << "centred";
        }
        // Creators come first, then playlists, then videos.
        if (c.channels.size() && c.playlists.size()) {
            // Strict comparison of one section's bottom with the next one's top, so sections that
            // touch or overlap fail as well. Only the case with both creators and playlists gets
            // here.
            EXPECT_LT(dump.by_id("creator_results")->bounds.y1, dump.by_id("playlist_grid")->bounds.y0);
            EXPECT_LT(dump.by_id("playlist_grid")->bounds.y1, dump.by_id("video_grid")->bounds.y0);
        }
        EXPECT_EQ(testing::overflowing(dump, 1194), std::vector<std::string>{}) << c.name;
    }
}

TEST(SearchScreenTest, TypeChipsShowTheFilterAndQueueTheirKind)
{
    SearchPage page;
    page.results("vocoder", {"vid_synth"}, {"pl_shaders"}, {"ch_timbre"});
    auto [tree, dump] = page.build("vocoder");
    EXPECT_EQ(dump.subtree("search_type_chips").ids_with_prefix("type_chip_"),
              (std::vector<std::string>{"type_chip_video", "type_chip_playlist", "type_chip_creator"}));
    for (std::string_view id : {"type_chip_video", "type_chip_playlist", "type_chip_creator"}) {
        EXPECT_TRUE(testing::find_widget(tree, id)->is_focusable()) << id;
    }
    EXPECT_EQ(dump.by_id("type_chip_creator")->label, "Creator");

    // Press "Creator" while every kind shows: the application applies the queued intent, and the
    // next build shows creators only, with only that chip selected.
    auto queued = testing::activate(*testing::find_widget(tree, "type_chip_creator"), page.pending);
    ASSERT_EQ(queued, std::vector<ControlIntent>{intent::ToggleResultKind{ResultKind::Creators}});
    // Does the application's part, since activating the chip left the filter as it was. From every
    // kind showing, a press on creators leaves that kind alone. The ASSERT above guarantees that
    // the list has an entry of this type.
    toggle_result_kind(page.model.screen.result_kinds, std::get<intent::ToggleResultKind>(queued.front()).kind);
    // Shown in the same shared frame as the first build, which ends the life of the old tree; from
    // here on only after may be searched.
    auto [after, dump_after] = page.build("vocoder");
    EXPECT_EQ(dump_after.ids_with_prefix("creator_card_"), std::vector<std::string>{"creator_card_ch_timbre"});
    EXPECT_FALSE(dump_after.has_id("playlist_grid"));
    EXPECT_FALSE(dump_after.has_id("video_card_vid_synth"));
    EXPECT_TRUE(dump_after.subtree("search_results_summary").has_label("1 result shown"));
    const kesto_ui::Color accent = kesto_ui::Theme::dark().accent_fill;
    for (auto [id, selected] : {std::pair{"type_chip_video", false}, std::pair{"type_chip_creator", true}}) {
        // Null both when no widget has the id and when it is something other than a Flex, so the
        // one ASSERT covers both.
        auto* chip = dynamic_cast<Flex*>(testing::find_widget(after, id));
        ASSERT_NE(chip, nullptr);
        EXPECT_EQ(chip->surface->fill_color == accent, selected) << id;
        // The selection is announced, not only painted.
        auto node = chip->accessibility();
        ASSERT_TRUE(node.has_value());
        // An unselected chip must report false. Leaving the state out would not pass, as an empty
        // optional differs from one holding false.
        EXPECT_EQ(node->checked, std::optional(selected)) << id;
    }
}

TEST(SearchScreenTest, CreatorCardsOpenTheChannelAndShowHandleAndSubscribers)
{
    struct Case {
        std::string name;
        std::string handle;
        std::uint64_t subscribers;
        std::vector<std::string> texts;
    };
    // The second line joins whichever parts are worth showing. A count of 0 is left out, a handle
    // equal to the channel id is left out, and with neither there is no second line at all. 980000
    // is shortened to 980K.
    const std::vector<Case> cases{
        {"handle and subscribers", "@timbrenotes", 980000, {"Timbre Notes", "@timbrenotes • 980K subscribers"}},
        {"handle alone", "@timbrenotes", 0, {"Timbre Notes", "@timbrenotes"}},
        {"handle equal to the id", "ch_timbre", 980000, {"Timbre Notes", "980K subscribers"}},
        {"nothing to say", "", 0, {"Timbre Notes"}},
    };
    for (const Case& c : cases) {
        SearchPage page;
        for (Channel& channel : page.model.fetched.channels) {
            // Only the record that the stored result points to is changed; the other channels keep
            // their sample values.
            if (channel.id != "ch_timbre") continue;
            channel.handle = c.handle;
            channel.subscribers = c.subscribers;
        }
        page.results("timbre", {}, {}, {"ch_timbre"});
        auto [tree, dump] = page.build("timbre");
        const testing::TreeRow* card = dump.by_id("creator_card_ch_timbre");
        ASSERT_NE(card, nullptr) << c.name << "\n" << dump.text();
        EXPECT_EQ(card->label, "Open creator: Timbre Notes");
        std::vector<std::string> texts = dump.subtree("creator_card_ch_timbre").labels_of("Text");
        ASSERT_FALSE(texts.empty());
        // The "View" text comes last in the card. It is checked and removed first, so the
        // remaining texts can be compared with the case exactly. The ASSERT above is needed
        // because back() on an empty list is undefined.
        EXPECT_EQ(texts.back(), "View") << c.name;
        texts.pop_back();
        EXPECT_EQ(texts, c.texts) << c.name;
        auto* widget = testing::find_widget(tree, "creator_card_ch_timbre");
        EXPECT_EQ(testing::activate(*widget, page.pending),
                  std::vector<ControlIntent>{intent::OpenChannel{"ch_timbre"}});
        // The inner control must open the channel by itself, just as the card does, and each
        // activation may yield one intent only.
        EXPECT_EQ(testing::activate(*testing::find_labelled(*widget, "View"), page.pending),
                  std::vector<ControlIntent>{intent::OpenChannel{"ch_timbre"}});
    }
}

TEST(SearchScreenTest, RemoteNamesArePlainTextAndStayOnThePage)
{
    for (std::uint32_t width : {1194u, 420u}) {
        SearchPage page;
        for (Channel& channel : page.model.fetched.channels) {
            if (channel.id != "ch_timbre") continue;
            // The tags must come through as literal characters. The 120 letters offer no place to
            // break, and the rest adds right-to-left text, a joined emoji and a combining accent;
            // the 90-letter handle strains the second line in the same way.
            channel.name = "<b>" + std::string(120, 'N') + "</b> مرحبا 👩‍👩‍👧‍👦 e\u0301";
            channel.handle = "@" + std::string(90, 'h');
        }
        page.results("timbre", {}, {}, {"ch_timbre"});
        auto [tree, dump] = page.build("timbre", width);
        const testing::TreeRow* card = dump.by_id("creator_card_ch_timbre");
        ASSERT_NE(card, nullptr);
        // The accessible name keeps the whole remote name, tags included, however much of it the
        // card has room to paint.
        EXPECT_EQ(card->label,
                  "Open creator: <b>" + std::string(120, 'N') + "</b> مرحبا 👩‍👩‍👧‍👦 e\u0301");
        EXPECT_EQ(testing::overflowing(dump, width), std::vector<std::string>{}) << width << "\n" << dump.text();
    }
}

} // namespace
} // namespace ambro::screens
