/*
 * Checks the queue page through the tree it lays out: its rows, buttons, header, empty state and
 * widths. QueuePage holds a sample model and the pending intents; a test edits the model first,
 * then calls build, which shows the page in a shared frame and hands back the live root and a dump
 * of it. The dump answers questions about ids, labels and bounds, while the live root is needed to
 * activate a control. Frames are shared between tests, so a root is good only until another page
 * is shown in the same frame.
 */
#include "page_fixture.hpp"

#include "library/sample.hpp"
#include "screens/builders.hpp"
#include "screens/screens.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace ambro::screens {
namespace {

using testing::Dump;

// Each test case makes its own, so edits to the queue or the fetch errors do not carry over.
// pending must outlive the use of the page, because activated controls put their intents there.
struct QueuePage {
    AmbroModel model = sample_catalogue();
    SharedPendingInvocations pending = new_pending_invocations();

    // The width is what the page is told it has; the frame itself stays 1280 wide. The default of
    // 1194 is that window less the 86-wide rail. The root is read after show_page, which replaces
    // the previous one.
    std::pair<kesto_ui::widget::Widget&, Dump> build(double width = 1194, float text_scale = 1.0f)
    {
        testing::ScreenFrame& frame = testing::shared_frame(text_scale);
        Dump dump = testing::show_page(frame, queue_screen(card_sources(model), model.fetch_status, frame.context(),
                                                           pending, std::nullopt, width));
        return {frame.root(), std::move(dump)};
    }
};

TEST(QueueScreenTest, EveryQueuedIdHasItsRowAndOnlyAnEmptyQueueSaysSo)
{
    struct Case {
        std::string name;
        std::vector<std::string> queue;
        std::string header;
        // Ids without a record, and why one could not be loaded.
        std::vector<std::string> pending;
        // Maps a video id to the message its row shows in place of the loading text.
        std::map<std::string, std::string, std::less<>> errors;
    };
    const std::vector<Case> cases{
        {"one unknown of three",
         {"vid_donut", "vid_not_arrived", "vid_gpu"},
         "3 saved videos",
         {"vid_not_arrived"},
         {}},
        {"exactly one", {"vid_donut"}, "1 saved video", {}, {}},
        {"all unknown, one failed",
         {"vid_a", "vid_b"},
         "2 saved videos",
         {"vid_a", "vid_b"},
         {{"vid_b", "The video could not be loaded (gone)."}}},
        {"nothing queued", {}, "0 saved videos", {}, {}},
    };
    for (const Case& c : cases) {
        QueuePage page;
        page.model.library.queue = c.queue;
        page.model.fetch_status.video_errors = c.errors;
        auto [tree, dump] = page.build();
        // One entry per queued id, in queue order, each with its queue button.
        std::vector<std::string> buttons;
        // The expected ids are derived from the queue itself, so the comparison catches a missing
        // row, an extra one and a wrong order at once. Ids without a record need a button too.
        for (const std::string& id : c.queue) buttons.push_back("queue_btn_" + id);
        EXPECT_EQ(dump.ids_with_prefix("queue_btn_"), buttons) << c.name << "\n" << dump.text();
        EXPECT_EQ(dump.count_labels_starting("Open video: "), c.queue.size()) << c.name;
        EXPECT_EQ(dump.ids_with_prefix("pending_row_").size(), c.pending.size()) << c.name;
        for (const std::string& id : c.pending) {
            // Picks the expected status per id. With vid_a and vid_b pending and an error stored
            // for vid_b alone, vid_a must read "Loading details…" and vid_b its own message.
            auto error = c.errors.find(id);
            std::string status = error == c.errors.end() ? "Loading details…" : error->second;
            EXPECT_TRUE(dump.subtree("pending_row_" + id).has_label(id)) << c.name;
            EXPECT_TRUE(dump.subtree("pending_row_" + id).has_label(status)) << c.name << " " << id;
        }
        EXPECT_TRUE(dump.subtree("queue_headings").has_label(c.header)) << c.name;
        EXPECT_EQ(dump.has_id("queue_empty_state"), c.queue.empty()) << c.name;
        EXPECT_EQ(dump.count_labels_starting("Your shared queue is empty"), c.queue.empty() ? 1u : 0u) << c.name;
    }
}

TEST(QueueScreenTest, QueuedEntriesCarryTheirQueueButtonInQueueOrder)
{
    QueuePage page;
    // Deliberately not in alphabetical order, so a page that sorted its ids would fail.
    page.model.library.queue = {"vid_gpu", "vid_donut"};
    auto [tree, dump] = page.build();
    EXPECT_EQ(dump.ids_with_prefix("queue_btn_"),
              (std::vector<std::string>{"queue_btn_vid_gpu", "queue_btn_vid_donut"}));
    EXPECT_EQ(dump.by_id("queue_btn_vid_gpu")->label, "In queue: shared watch queue");
    const testing::TreeRow* page_row = dump.by_id("queue_page");
    ASSERT_NE(page_row, nullptr);
    // The page is offered 1194 and must still stop at 920; the extra half allows for fractional
    // layout.
    EXPECT_LE(page_row->bounds.x1 - page_row->bounds.x0, 920.5) << "the page is at most 920 wide";
    auto* row = testing::find_labelled(
        tree, "Open video: " + display_title(page.model.library, *page.model.fetched.video_by_id("vid_gpu")));
    ASSERT_NE(row, nullptr) << dump.text();
    EXPECT_EQ(testing::activate(*row, page.pending), std::vector<ControlIntent>{intent::OpenVideo{"vid_gpu"}});
}

TEST(QueueScreenTest, LargeTextUsesTheCompactPanelAtThePanelWidth)
{
    struct Case {
        double width;
        float text_scale;
        bool compact;
        double panel_width;
    };
    // The compact panel starts at a text scale of 1.5, and 1.49 still gets the regular one. The
    // widths agree with the page width less 64, held between 1 and 920: 1000 gives 936 and so 920,
    // 500 gives 436, and 40 would be negative and so gives 1. The 0 in the last case is not read,
    // as the loop moves on before the width checks.
    for (const Case& c : {Case{1000, 1.5f, true, 920}, Case{500, 1.5f, true, 436}, Case{40, 1.5f, true, 1},
                          Case{1000, 1.49f, false, 0}}) {
        QueuePage page;
        page.model.library.queue.clear();
        auto [tree, dump] = page.build(c.width, c.text_scale);
        EXPECT_EQ(dump.has_id("queue_empty_title"), c.compact) << c.width << " " << c.text_scale;
        EXPECT_EQ(dump.has_id("queue_heading_title"), c.compact);
        EXPECT_EQ(dump.has_label("Your shared queue is empty"), !c.compact);
        EXPECT_EQ(dump.has_label("Shared membership; each person controls local playback order."), !c.compact);
        if (!c.compact) continue;
        for (std::string_view id : {"queue_empty_title", "queue_empty_add", "queue_empty_sync", "queue_heading_count",
                                    "queue_heading_membership", "queue_heading_order"})
            EXPECT_TRUE(dump.has_id(id)) << id;
        EXPECT_EQ(dump.by_id("queue_empty_add")->label, "Add from a video's watch page.");
        EXPECT_EQ(dump.by_id("queue_heading_count")->label, "0 saved");
        const testing::TreeRow* panel = dump.by_id("queue_empty_state");
        // Narrower than its padding and icon, the panel keeps what cannot shrink; texts give way.
        EXPECT_GE(panel->bounds.x1 - panel->bounds.x0, c.panel_width - 0.5);
        // For the 40-wide page the upper limit is 136.5, not 1.5. For 436 and 920 the larger value
        // is the panel width itself, so both bounds together pin it to within half a pixel.
        EXPECT_LE(panel->bounds.x1 - panel->bounds.x0, std::max(c.panel_width, 96.0 + 40) + 0.5)
            << "the panel width, or its padding and icon when narrower";
        const testing::TreeRow* headings = dump.by_id("queue_headings");
        EXPECT_GE(headings->bounds.x1 - headings->bounds.x0, c.panel_width - 0.5);
    }
}

TEST(QueueScreenTest, PageStaysWithinNarrowWidths)
{
    for (std::uint32_t width : {1194u, 640u, 360u}) {
        QueuePage page;
        page.model.library.queue = {"vid_donut", "vid_privacy", "vid_unknown"};
        // Bypasses QueuePage::build because the frame has to be narrow as well; build would narrow
        // only the width passed to the page.
        testing::ScreenFrame& frame = testing::shared_frame(1.0f, width);
        Dump dump = testing::show_page(frame, queue_screen(card_sources(page.model), page.model.fetch_status,
                                                           frame.context(), page.pending, std::nullopt, width));
        EXPECT_EQ(testing::overflowing(dump, width), std::vector<std::string>{}) << width << "\n" << dump.text();
    }
}

} // namespace
} // namespace ambro::screens
