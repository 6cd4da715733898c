/*
 * Builds the command palette for a given query and checks when it appears, which rows and messages
 * it shows, what clicks and activation ask for, and how wide its card gets. Most tests go through
 * open_with, which prepares an open model, and build_palette, which lays the result out and
 * returns the widget, a flat list of rows, the frame and the pending invocations. Tests look rows
 * up by id in that list and drain the pending invocations after acting. The root is optional, and
 * a closed palette leaves it empty.
 */
#include "library_fixture.hpp"
#include "screens/tests/screen_frame.hpp"

#include "screens/screens.hpp"

#include "library/sample.hpp"

#include <kesto_ui/widgets/flex.hpp>
#include <kesto_ui/widgets/icon.hpp>

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace ambro::screens {
namespace {

using kesto_ui::widget::flex::Flex;
using probe::dump_tree;
using probe::DumpRow;
using probe::find_id;

using Palette = probe::Laid<Flex>;

// The text cell starts with the model's query, so the input and the results agree from the first
// layout. The builder captures the model and the cell by reference, so it must not be called after
// this function has returned.
Palette build_palette(const AmbroModel& model, float width = 1280, float height = 800)
{
    TextCell text = std::make_shared<kesto_ui::state::LocalState<std::string>>(model.screen.palette_query);
    return probe::lay_out_built<Flex>(width, height,
                                      [&](const LayoutContext& ctx, const SharedPendingInvocations& pending) {
                                          return command_palette(model, ctx, pending, text);
                                      });
}

AmbroModel open_with(std::string query)
{
    AmbroModel model = sample_catalogue();
    model.screen.palette_open = true;
    model.screen.palette_query = std::move(query);
    return model;
}

// Keeps the order of the dumped rows, which lets callers check the numbering as well as the count.
std::vector<std::string> row_ids(const std::vector<DumpRow>& rows)
{
    std::vector<std::string> ids;
    for (const DumpRow& row : rows) {
        if (row.id.starts_with("palette_row_")) ids.push_back(row.id);
    }
    return ids;
}

TEST(CommandPalette, AbsentWhileClosed)
{
    // A query is set but the palette is not opened, which shows that text left in the query does
    // not bring the palette up by itself.
    AmbroModel model = sample_catalogue();
    model.screen.palette_query = "black";
    EXPECT_FALSE(build_palette(model).root.has_value());
}

TEST(CommandPalette, MessagesAndRowsFollowTheQuery)
{
    AmbroModel many = open_with("Clip");
    // The sample videos go first, so the matches for "Clip" come from the twenty generated ones
    // and not from a title in the catalogue.
    many.fetched.videos.clear();
    for (int i = 0; i < 20; ++i) {
        Video video;
        video.id = fmt::format("clip_{}", i);
        video.title = fmt::format("Clip number {}", i);
        video.channel_name = "Clipper";
        video.duration = 65;
        many.fetched.videos.push_back(video);
    }
    // A null message means that the case expects rows and skips the message check.
    struct Case {
        const char* name;
        AmbroModel model;
        std::size_t rows;
        const char* message;
    };
    // White space counts as no query and gives the same prompt as an empty one, not "No matches".
    // Twenty matches are cut to eight rows.
    const Case cases[] = {
        {"empty query", open_with(""), 0, "Type to search across Ambro"},
        {"white space only", open_with(" \t "), 0, "Type to search across Ambro"},
        {"nothing found", open_with("zzzz-no-such-thing"), 0, "No matches"},
        {"twenty matches show eight", many, 8, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Palette palette = build_palette(c.model);
        ASSERT_TRUE(palette.root.has_value());
        auto ids = row_ids(palette.rows);
        ASSERT_EQ(ids.size(), c.rows);
        // Row ids count up from 0 without gaps, so eight results are palette_row_0 to
        // palette_row_7.
        for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(ids[i], fmt::format("palette_row_{}", i));
        if (c.message) {
            EXPECT_TRUE(probe::shows_text(palette.rows, c.message));
        }
        // The backdrop, the card and the input must be present even when there are no results, or
        // the user could neither type nor close.
        for (const char* id : {"palette_scrim", "palette_card", "palette_input"})
            EXPECT_NE(find_id(palette.rows, id), nullptr) << id;
    }
}

// The dynamic cast gives null for widgets that are not icons, so the search goes on to the first
// real one. A row without an icon returns nullopt, which compares unequal to any expected code.
std::optional<std::uint8_t> first_icon(const DumpRow& row)
{
    for (const DumpRow& below : probe::dump_below(row)) {
        if (const auto* icon = dynamic_cast<const kesto_ui::widget::icon::IconWidget*>(below.widget))
            return icon->code();
    }
    return std::nullopt;
}

TEST(CommandPalette, RowsNameWhatTheyOpen)
{
    struct Case {
        const char* query;
        const char* title;
        const char* subtitle;
        std::uint8_t icon;
        const char* link;
    };
    // The first query is the beginning of a channel handle, and the second is the middle of a
    // video title in different case. Both must put the wanted result in row 0.
    const Case cases[] = {
        {"@meshwork", "Meshwork Studio", "Channel · @meshworkstudio", 59, "ambro://channel/ch_meshwork"},
        {"first 3d scene", "Your First 3D Scene, Start to Finish", "Meshwork Studio · 25:00", 74,
         "ambro://watch/vid_donut"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        Palette palette = build_palette(open_with(c.query));
        const DumpRow* row = find_id(palette.rows, "palette_row_0");
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->name, std::string("Open search result: ") + c.title);
        EXPECT_TRUE(row->focusable);
        auto below = probe::dump_below(*row);
        EXPECT_TRUE(probe::shows_text(below, c.title));
        EXPECT_TRUE(probe::shows_text(below, c.subtitle));
        EXPECT_EQ(first_icon(*row), c.icon);
        EXPECT_EQ(palette.activate(*row), std::vector<ControlIntent>{intent::OpenSearchResult{c.link}});
    }
}

TEST(CommandPalette, ClicksOnTheBackdropCloseAndInsideTheCardKeepItOpen)
{
    // The row pointers refer to entries of this palette's list, so it has to stay alive while the
    // click positions are worked out from them.
    Palette palette = build_palette(open_with("@meshwork"));
    const DumpRow* scrim = find_id(palette.rows, "palette_scrim");
    const DumpRow* card = find_id(palette.rows, "palette_card");
    const DumpRow* row = find_id(palette.rows, "palette_row_0");
    ASSERT_TRUE(scrim && card && row);
    EXPECT_EQ(scrim->bounds, (kesto_ui::Rect{0, 0, 1280, 800}));
    EXPECT_EQ(scrim->name, "Close action search");
    EXPECT_EQ(card->name, "Action search dialog");
    EXPECT_DOUBLE_EQ(card->bounds.y0, 96);
    EXPECT_DOUBLE_EQ(card->bounds.width(), 560);
    // Centred, the card leaves (1280 - 560) / 2 = 360 on either side and spans 360 to 920.
    EXPECT_DOUBLE_EQ(card->bounds.x0, (1280 - 560) / 2.0);

    struct Case {
        const char* name;
        double x;
        double y;
        ControlIntent intent;
    };
    // The point below the card lies within the card's columns but near the window's bottom, so it
    // still hits the backdrop. A click on the card's padding, at 364, 100, yields OpenPalette in
    // place of ClosePalette, which keeps the palette open.
    const Case cases[] = {
        {"backdrop", 20, 20, intent::ClosePalette{}},
        {"below the card", 640, 780, intent::ClosePalette{}},
        {"card padding", card->bounds.x0 + 4, card->bounds.y0 + 4, intent::OpenPalette{}},
        {"result row", row->bounds.x0 + 40, (row->bounds.y0 + row->bounds.y1) / 2,
         intent::OpenSearchResult{"ambro://channel/ch_meshwork"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new palette for each click starts with no pending intents. The positions measured on
        // the first one still fit because query and window size are the same.
        Palette fresh = build_palette(open_with("@meshwork"));
        EXPECT_TRUE(fresh.frame->click(*fresh.root, c.x, c.y));
        EXPECT_EQ(fresh.pending->take_invocations(), std::vector<ControlIntent>{c.intent});
    }
}

TEST(CommandPalette, KeyboardReachesTheInputAndEveryRow)
{
    Palette palette = build_palette(open_with("o"));
    ASSERT_TRUE(palette.root.has_value());
    const DumpRow* input = find_id(palette.rows, "palette_input");
    ASSERT_NE(input, nullptr);
    EXPECT_TRUE(input->focusable);
    probe::expect_keyboard_reachable(*palette.frame, *palette.root, palette.rows, *palette.pending);
}

TEST(CommandPalette, TheCardIsNinetyFourPercentUpTo560)
{
    struct Case {
        float width;
        double card;
    };
    // 94 percent of 600 is 564, which the limit cuts to 560, while 500 gives 470 and 320 gives
    // 300.8. The limit takes over at a window width of about 596.
    for (const Case& c : {Case{1280, 560}, Case{600, 560}, Case{500, 470}, Case{320, 300.8}}) {
        SCOPED_TRACE(c.width);
        Palette palette = build_palette(open_with("a"), c.width, 700);
        const DumpRow* card = find_id(palette.rows, "palette_card");
        ASSERT_NE(card, nullptr);
        EXPECT_NEAR(card->bounds.width(), c.card, 0.5);
        for (const DumpRow& row : palette.rows) {
            // Text must end inside the card at the narrow widths too, so long titles may not run
            // past its right edge.
            if (row.type == "Text") {
                EXPECT_LE(row.bounds.x1, card->bounds.x1 + 0.5) << row.name;
            }
        }
    }
}

TEST(CommandPalette, Picture)
{
    testing::ScreenFrame frame;
    auto pending = new_pending_invocations();
    auto text = std::make_shared<kesto_ui::state::LocalState<std::string>>("o");
    // The palette is built against this frame's own context because the picture is taken from a
    // ScreenFrame, not from the frame build_palette returns. The cell repeats the model's query by
    // hand, so the two must be changed together.
    auto palette = command_palette(open_with("o"), frame.context(), pending, text);
    ASSERT_TRUE(palette.has_value());
    ASSERT_TRUE(frame.show(std::move(*palette)));
    EXPECT_EQ(testing::keep_picture(frame, "palette"), "");
}

} // namespace
} // namespace ambro::screens
