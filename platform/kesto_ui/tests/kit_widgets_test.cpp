/*
 * Lays out scroll areas, a rail-and-content split and text inputs, feeds them input events and
 * checks the bounds, offsets and text that result. The scroll and split tests lay the tree out
 * first, because events are judged against the laid-out bounds, and then read whether send reports
 * the event as handled. Probes append to a log owned by the test, so the log shows which child was
 * drawn or received an event. Offsets, cells and buffers are shared pointers held by both test and
 * widget, which lets a test watch a widget's effect from outside and pass the same state to a
 * rebuilt one. Text inputs take typing once a click has led to focus.
 */
#include "widget_fixture.hpp"

#include "kesto_ui/text/text_selection.hpp"
#include "kesto_ui/widgets/nav_split.hpp"
#include "kesto_ui/widgets/scrollable.hpp"
#include "kesto_ui/widgets/text_input.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>

namespace kesto_ui::widget {
namespace {

using flex::Flex;
using scrollable::Scrollable;
using testing::LaidOut;
using testing::Probe;

// A column of `count` probes of 50 px each.
Flex probe_column(std::vector<std::string>* log, int count)
{
    // Each round moves the column into with_child and takes the result back. The probes are named
    // p0 to p(count-1) and go on writing to the log, so the log must outlive the column.
    auto column = Flex::column();
    for (int i = 0; i < count; ++i) column = std::move(column).with_child(Probe("p" + std::to_string(i), log, 50));
    return column;
}

TEST(ScrollableTest, WheelMovesChildrenWithinTheClampWithoutSolvingAgain)
{
    std::vector<std::string> log;
    auto offset = std::make_shared<scrollable::ScrollOffset>();
    auto scroll = Scrollable::with_child(probe_column(&log, 20)).with_persisted_offset(offset);
    LaidOut frame;
    frame.lay_out(scroll, 100, 200);
    // 20 probes of 50 px make 1000 px, so a 200 px viewport can scroll by at most 800.
    ASSERT_DOUBLE_EQ(scroll.content_height(), 1000);
    // These references are taken before scrolling, so the later checks show that the same widgets
    // were moved in place.
    const Widget& column = *scroll.children()[0];
    const Widget& first = *column.children()[0];
    EXPECT_DOUBLE_EQ(first.bounds().y0, 0);

    // A wheel event carries no position; the area decides by the last pointer position it was
    // told.
    frame.send(scroll, PointerMoved{{10, 10}});
    EXPECT_TRUE(frame.send(scroll, WheelScrolled{0, -2, true}));
    // With the last field true the amount counts lines of 48 px, so -2 gives 96; with false it
    // counts pixels. A negative amount moves down the page, and the children shift up by as much.
    EXPECT_DOUBLE_EQ(offset->y, 96);
    EXPECT_DOUBLE_EQ(first.bounds().y0, -96);
    EXPECT_EQ(scroll.scroll_placements(), 1u);
    // A clean node means the wheel step asked for no new layout: the children were placed again
    // from the sizes already solved.
    EXPECT_FALSE(frame.tree.is_dirty(frame.node).value());

    // Past the end: held at content minus viewport; back past the top: held at 0.
    frame.send(scroll, WheelScrolled{0, -1000, false});
    EXPECT_DOUBLE_EQ(offset->y, 800);
    frame.send(scroll, WheelScrolled{0, 5000, false});
    EXPECT_DOUBLE_EQ(offset->y, 0);
    // Nothing to move: the event stays unhandled for the containers above.
    EXPECT_FALSE(frame.send(scroll, WheelScrolled{0, 1, true}));
    // A wheel outside the viewport is not this area's.
    frame.send(scroll, PointerMoved{{150, 10}});
    // x = 150 is right of the 100 px wide area, so the wheel is declined although there is content
    // left to scroll.
    EXPECT_FALSE(frame.send(scroll, WheelScrolled{0, -1, true}));
}

TEST(ScrollableTest, ThePageEndsOnAWholePixel)
{
    // The content ends 800.4 px past the viewport. The end is rounded up to 801, so the last
    // fraction of a pixel can still be reached, and a step of 48 back from there gives 753, again
    // whole. The comparisons are exact because a fractional offset would be the failure.
    std::vector<std::string> log;
    auto column = Flex::column().with_child(Probe("tall", &log, 1000.4f));
    auto offset = std::make_shared<scrollable::ScrollOffset>();
    auto scroll = Scrollable::with_child(std::move(column)).with_persisted_offset(offset);
    LaidOut frame;
    frame.lay_out(scroll, 100, 200);
    frame.send(scroll, PointerMoved{{10, 10}});
    frame.send(scroll, WheelScrolled{0, -2000, false});
    EXPECT_EQ(offset->y, 801.0f);
    frame.send(scroll, WheelScrolled{0, 48, false});
    EXPECT_EQ(offset->y, 753.0f);
}

// A rebuild hands the new area the pointer the launcher remembers: the wheel works at once, with
// no motion first.
TEST(ScrollableTest, WheelWorksWithThePointerARebuildHandsOver)
{
    std::vector<std::string> log;
    auto scroll = Scrollable::with_child(probe_column(&log, 20));
    LaidOut frame;
    frame.lay_out(scroll, 100, 200);
    EXPECT_FALSE(frame.send(scroll, WheelScrolled{0, -1, true})) << "no pointer is known yet";
    // The point lies inside the viewport, so the same wheel event that was declined above is now
    // taken. Handing over no point puts the area back into the declining state.
    scroll.restore_pointer(Point{10, 10}, false);
    EXPECT_TRUE(frame.send(scroll, WheelScrolled{0, -1, true}));
    scroll.restore_pointer(std::nullopt, false);
    EXPECT_FALSE(frame.send(scroll, WheelScrolled{0, -1, true})) << "the pointer left the window";
}

TEST(ScrollableTest, KeysNothingInsideTookScrollByLinePageAndToTheEnds)
{
    std::vector<std::string> log;
    auto offset = std::make_shared<scrollable::ScrollOffset>();
    auto scroll = Scrollable::with_child(probe_column(&log, 20)).with_persisted_offset(offset);
    LaidOut frame;
    frame.lay_out(scroll, 100, 200); // 1000 of content in a 200 viewport: offsets 0 to 800
    struct Case {
        const char* name;
        KeyInput key;
        Modifiers modifiers;
        double offset_after;
    };
    // The cases share one scroll area and build on each other, so their order matters. A page is
    // 200 - 48 = 152 px: 48 + 152 = 200, then 352 and back to 200; a line up gives 152; from the
    // end, 800 - 152 = 648.
    const Case cases[] = {
        {"arrow down: a line", {NamedKey::ArrowDown}, {}, 48},
        {"page down: the viewport less a line", {NamedKey::PageDown}, {}, 200},
        {"space pages down", {NamedKey::Space}, {}, 352},
        {"shift+space pages up", {NamedKey::Space}, {.shift = true}, 200},
        {"arrow up: a line", {NamedKey::ArrowUp}, {}, 152},
        {"end", {NamedKey::End}, {}, 800},
        {"page up", {NamedKey::PageUp}, {}, 648},
        {"home", {NamedKey::Home}, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool handled = false;
        std::optional<layout::NodeId> request;
        InputEvent event = c.key;
        // The context is built by hand here because the modifiers have to be passed along with the
        // key.
        EventContext context{event, c.modifiers, handled, request, 1.0, frame.tree};
        scroll.handle_event(context, frame.node);
        EXPECT_TRUE(handled);
        EXPECT_DOUBLE_EQ(offset->y, c.offset_after);
    }
    // At the top already, and a key release: nothing to do, left to the containers above.
    EXPECT_FALSE(frame.send(scroll, KeyInput{NamedKey::Home}));
    EXPECT_FALSE(frame.send(scroll, KeyInput{NamedKey::PageDown, false}));
}

TEST(ScrollableTest, OffsetSurvivesARebuildAndOnlyVisibleChildrenAreDrawn)
{
    std::vector<std::string> log;
    // The offset is set before the area exists, as after a rebuild; layout must start from it and
    // not reset it to 0.
    auto offset = std::make_shared<scrollable::ScrollOffset>(scrollable::ScrollOffset{0, 120});
    auto rebuilt = Scrollable::with_child(probe_column(&log, 20)).with_persisted_offset(offset);
    LaidOut frame;
    frame.lay_out(rebuilt, 100, 200);
    // Probe p2 starts at 100 in the content, and 100 - 120 = -20.
    EXPECT_DOUBLE_EQ(rebuilt.children()[0]->children()[2]->bounds().y0, -20);

    Scene scene;
    DrawContext context;
    rebuilt.draw_with_presence(scene, Affine{}, frame.text, frame.theme, context,
                               PresenceContext{Rect{0, 0, 100, 200}});
    std::vector<std::string> drawn;
    // Other log entries are dropped, leaving the draw calls in order. p2 covers 100..150 and p6
    // covers 300..350, so both are cut by an edge and still drawn, while p1 ends at 100 and p7
    // starts at 350.
    std::ranges::copy_if(log, std::back_inserter(drawn), [](const std::string& s) { return s.starts_with("draw"); });
    // Offset 120 shows 120..320: probes 2 to 6.
    EXPECT_EQ(drawn, (std::vector<std::string>{"draw p2", "draw p3", "draw p4", "draw p5", "draw p6"}));

    // A persisted offset past the end of a shorter page is pulled back.
    offset->y = 5000;
    // Five probes make 250 px, so the greatest offset is 50. Layout alone writes it back into the
    // shared offset; no event is needed.
    auto shorter = Scrollable::with_child(probe_column(&log, 5)).with_persisted_offset(offset);
    frame.lay_out(shorter, 100, 200);
    EXPECT_DOUBLE_EQ(offset->y, 50);
}

TEST(ScrollableTest, PointerOutsideTheViewportNeverReachesClippedControls)
{
    auto sink = std::make_shared<testing::RecordingSink>();
    auto button = Flex::row().bind_intent(sink, std::string("hidden"), "Hidden");
    // The row has no children, so it gets a fixed size to be something a pointer could hit.
    button.width = flex::Length::points(100);
    button.height = flex::Length::points(50);
    std::vector<std::string> log;
    auto column = Flex::column().with_child(Probe("spacer", &log, 200)).with_child(std::move(button));
    auto scroll = Scrollable::with_child(std::move(column));
    LaidOut frame;
    frame.lay_out(scroll, 100, 100);
    // The button lies at 200..250, below the viewport's 100 px.
    for (InputEvent e : {InputEvent{PointerMoved{{10, 220}}}, InputEvent{PointerPressed{{10, 220}}},
                         InputEvent{PointerReleased{{10, 220}}}}) {
        // y = 220 is inside the button's laid-out bounds but below the viewport. A full move,
        // press and release would fire the intent if the area passed the events on without
        // checking its own bounds.
        frame.send(scroll, e);
    }
    EXPECT_TRUE(sink->intents.empty());
}

// A backdrop pressed to close it (the action search's) is modal: the wheel over it leaves the page
// beneath where it was; a panel over the page that is no control (a badge layer) does not.
TEST(ScrollableTest, TheWheelOverAModalBackdropScrollsNothingBeneath)
{
    // The two rounds differ in the bound intent alone, which shows that being a control is what
    // blocks the wheel, not lying on top.
    for (bool backdrop_is_control : {true, false}) {
        SCOPED_TRACE(backdrop_is_control ? "a backdrop that closes when pressed" : "a layer that is no control");
        std::vector<std::string> log;
        auto sink = std::make_shared<testing::RecordingSink>();
        auto offset = std::make_shared<scrollable::ScrollOffset>();
        Flex backdrop = Flex::column().with_child(Probe("card", &log, 40));
        backdrop.width = flex::Length::fill();
        backdrop.height = flex::Length::fill();
        if (backdrop_is_control) backdrop = std::move(backdrop).bind_intent(sink, std::string("close"), "Close");
        // As an overlay the layer covers the page; as an ordinary child it would share the
        // column's height with the scroll area.
        backdrop.overlay = true;
        Flex window = Flex::column()
                          .with_child(Scrollable::with_child(probe_column(&log, 20)).with_persisted_offset(offset))
                          .with_child(std::move(backdrop));
        window.width = flex::Length::fill();
        window.height = flex::Length::fill();
        LaidOut frame;
        frame.lay_out(window, 100, 200);

        // The card is 40 px high, so y = 150 is over the backdrop itself and, beneath it, over the
        // scroll area.
        frame.send(window, PointerMoved{{50, 150}});
        frame.send(window, WheelScrolled{0, -2, true});
        EXPECT_DOUBLE_EQ(offset->y, backdrop_is_control ? 0 : 96);
        EXPECT_TRUE(sink->intents.empty()) << "the wheel pressed nothing";
    }
}

TEST(NavSplitTest, RailSitsBesideTheContentOrBecomesADrawerWhenCompact)
{
    std::vector<std::string> log;
    auto split =
        nav_split::NavSplit(std::make_unique<Probe>("rail", &log, 10), std::make_unique<Probe>("content", &log, 10));
    split.rail_width = 200;
    LaidOut frame;
    // Layout takes two passes. The first gives the split its width; if the split then changes the
    // tree to suit that width, the tree is solved again and the new bounds are applied. Without
    // the second pass the bounds checked below could belong to the former arrangement.
    auto lay_out = [&](float width) {
        frame.lay_out(split, width, 400);
        if (split.adjust_layout_with_measure(frame.tree, frame.node)) {
            ASSERT_TRUE(frame.tree.compute(
                frame.node, {layout::AvailableSpace::definite(width), layout::AvailableSpace::definite(400)}));
            split.apply_layout(frame.tree, frame.node, 0, 0);
        }
    };
    // At 900 px the rail keeps its 200 px and the content starts after it. At 600 px the split is
    // compact: the content starts at 0 and the rail lies over it, also from 0.
    lay_out(900);
    EXPECT_FALSE(split.compact());
    EXPECT_DOUBLE_EQ(split.children()[1]->bounds().x0, 200);

    lay_out(600);
    EXPECT_TRUE(split.compact());
    EXPECT_DOUBLE_EQ(split.children()[1]->bounds().x0, 0);
    EXPECT_DOUBLE_EQ(split.children()[0]->bounds().x0, 0);
    // An open drawer is modal.
    log.clear();
    frame.send(split, KeyInput{NamedKey::Enter});
    EXPECT_EQ(log, std::vector<std::string>{"event rail"});

    // With the drawer closed the key goes to the content and the hidden rail hears nothing, the
    // reverse of the check above.
    split.rail_shown = false;
    log.clear();
    frame.send(split, KeyInput{NamedKey::Enter});
    EXPECT_EQ(log, std::vector<std::string>{"event content"});
}

// Gives each test its own frame and the helpers for focusing, typing and pressing keys. The
// helpers work on the frame's current node, so focus, which lays the input out, comes before the
// others in a test that expects edits.
class TextInputTest : public ::testing::Test {
protected:
    // The clipboard outlives a single test, so it is reset before and after; otherwise a check
    // that nothing was copied could find another test's text. Copy and paste still work with null
    // installed.
    void SetUp() override { text_selection::install_clipboard(nullptr); }
    void TearDown() override { text_selection::install_clipboard(nullptr); }

    // Lays the input out, clicks into it, routes the focus request as the launcher does.
    void focus(text_input::TextInput& input)
    {
        frame.lay_out(input, 300, 40);
        bool handled = false;
        std::optional<layout::NodeId> request;
        InputEvent press = PointerPressed{{5, 5}};
        EventContext context{press, {}, handled, request, 1.0, frame.tree};
        input.handle_event(context, frame.node);
        // The press only asks for focus through the context; the input does not take it until
        // set_focus is called. A failed assertion here leaves this helper, not the calling test.
        ASSERT_TRUE(request.has_value());
        input.set_focus(true);
        frame.draw(input);
    }
    void type(text_input::TextInput& input, std::string text) { frame.send(input, TextEntered{std::move(text)}); }
    // Returns whether the input handled the key. Letter shortcuts pass NamedKey::Other with the
    // letter in character.
    bool key(text_input::TextInput& input, NamedKey named, Modifiers modifiers = {}, std::string character = {})
    {
        bool handled = false;
        std::optional<layout::NodeId> request;
        InputEvent event = KeyInput{named, true, false, std::move(character)};
        EventContext context{event, modifiers, handled, request, 1.0, frame.tree};
        input.handle_event(context, frame.node);
        return handled;
    }

    LaidOut frame;
};

TEST_F(TextInputTest, EditsCaretSelectionAndClipboard)
{
    auto input = text_input::TextInput::local();
    type(input, "ignored before focus");
    EXPECT_EQ(input.text(), "");
    focus(input);
    // The line break is dropped and the text around it joined, since the input holds a single
    // line.
    type(input, "héllo\nworld");
    EXPECT_EQ(input.text(), "hélloworld");
    // Backspace leaves "hélloworl". Home and one step right put the caret at byte 1, and the
    // shifted step extends the selection over "é" to byte 3.
    key(input, NamedKey::Backspace);
    key(input, NamedKey::Home);
    key(input, NamedKey::ArrowRight);
    key(input, NamedKey::ArrowRight, {.shift = true});
    EXPECT_EQ(input.selection(), (std::pair<std::size_t, std::size_t>{1, 3})); // "é" is two bytes
    key(input, NamedKey::Other, {.ctrl = true}, "c");
    EXPECT_EQ(text_selection::clipboard_paste(), "é");
    key(input, NamedKey::Other, {.ctrl = true}, "x");
    EXPECT_EQ(input.text(), "hlloworl");
    key(input, NamedKey::End);
    key(input, NamedKey::Other, {.ctrl = true}, "v");
    EXPECT_EQ(input.text(), "hlloworlé");
    // Undo takes back the paste alone; the earlier cut stays in effect.
    key(input, NamedKey::Other, {.ctrl = true}, "z");
    EXPECT_EQ(input.text(), "hlloworl");
    // Escape and Enter stay with the application.
    EXPECT_FALSE(key(input, NamedKey::Escape));
    EXPECT_FALSE(key(input, NamedKey::Enter));
}

TEST_F(TextInputTest, TheCaretStaysInSightOfALongText)
{
    auto input = text_input::TextInput::local();
    focus(input);
    // 120 wide letters cannot fit in 300 px, so the text must slide left to keep the caret at its
    // end in view.
    type(input, std::string(120, 'w'));
    frame.draw(input);
    auto caret = input.ime_cursor_rect();
    ASSERT_TRUE(caret.has_value());
    EXPECT_GT(caret->x0, input.bounds().x0);
    EXPECT_LT(caret->x1, input.bounds().x1) << "the caret slid out of the field";
    key(input, NamedKey::Home);
    frame.draw(input);
    EXPECT_LT(input.ime_cursor_rect()->x0, input.bounds().x0 + 20) << "back at the start, the text slides back";
}

TEST_F(TextInputTest, SharedCellCarriesEditsBothWays)
{
    auto cell = std::make_shared<state::LocalState<std::string>>(std::string("abc"));
    auto input = text_input::TextInput::from_state(cell);
    focus(input);
    // The click landed left of the text.
    EXPECT_EQ(input.caret(), 0u);
    key(input, NamedKey::End);
    type(input, "d");
    EXPECT_EQ(cell->read(), "abcd");
    // One typed letter makes one version; the click and the End key publish nothing.
    EXPECT_EQ(cell->version(), 1u);
    // A change made outside the input shows up at the next sync. The caret stood at 4 and must
    // still lie within the new text afterwards.
    cell->publish("from the application");
    FrameContext frame_context;
    input.sync(frame_context);
    EXPECT_EQ(input.text(), "from the application");
    EXPECT_LE(input.caret(), input.text().size());
}

TEST_F(TextInputTest, SensitiveTextStaysOutOfUndoClipboardAndAccessibility)
{
    auto buffer = std::make_shared<text_input::ExternalBuffer>();
    auto input = text_input::TextInput::with_external_buffer(buffer);
    focus(input);
    // Text being composed is kept apart from the buffer. Entering the final text clears it, so
    // "sec" is not left in front of "secret".
    frame.send(input, ImePreedit{"sec", 3});
    EXPECT_EQ(input.preedit(), "sec");
    type(input, "secret");
    EXPECT_EQ(input.preedit(), "");
    EXPECT_EQ(buffer->text(), "secret");
    // An undo entry would hold a second copy of the secret, so none is recorded.
    EXPECT_EQ(input.undo_depth(), 0u);
    key(input, NamedKey::Other, {.ctrl = true}, "a");
    key(input, NamedKey::Other, {.ctrl = true}, "c");
    EXPECT_FALSE(text_selection::clipboard_paste().has_value());
    auto node = input.accessibility();
    ASSERT_TRUE(node && node->value);
    EXPECT_EQ(node->value->find("secret"), std::string::npos);
    EXPECT_FALSE(input.text_review().has_value());
    // take hands the text out and leaves the buffer empty, so no copy stays behind in it.
    EXPECT_EQ(buffer->take(), "secret");
    EXPECT_EQ(buffer->text(), "");
}

TEST_F(TextInputTest, AGuardedExternalTextIsTouchedOnlyUnderItsLock)
{
    auto owned = std::make_shared<std::string>();
    auto guard = std::make_shared<std::mutex>();
    auto input = text_input::TextInput::with_external_text(owned, guard);
    focus(input);
    type(input, "ab");
    // std::mutex is not recursive: an entry point that locked again while calling another would
    // hang here.
    EXPECT_EQ(*owned, "ab") << "entry points that call each other take the lock once";
    // While another holder has the text, typing and reading wait for it.
    std::unique_lock held(*guard);
    auto typing = std::async(std::launch::async, [&] {
        type(input, "c");
        return input.text();
    });
    // These are EXPECTs for a reason: leaving the test early would destroy typing first, and its
    // destructor waits for a task that is itself waiting for the lock still held here.
    EXPECT_EQ(typing.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout)
        << "the input edited the text without its lock";
    EXPECT_EQ(*owned, "ab");
    // The lock must be released before get, or both threads would wait forever.
    held.unlock();
    EXPECT_EQ(typing.get(), "abc");
}

TEST_F(TextInputTest, AnExternalTextIsEditedInPlaceAndKeptOutOfAccessibility)
{
    auto owned = std::make_shared<std::string>();
    const std::string* before = owned.get();
    auto input = text_input::TextInput::with_external_text(owned);
    EXPECT_TRUE(input.sensitive());
    // The room is reserved when the string is wrapped, before a single letter is typed.
    EXPECT_GE(owned->capacity(), 4096u) << "room for typing without reallocating";
    focus(input);
    type(input, "secret");
    EXPECT_EQ(*owned, "secret");
    EXPECT_EQ(owned.get(), before);
    EXPECT_EQ(input.undo_depth(), 0u);
    auto node = input.accessibility();
    ASSERT_TRUE(node && node->value);
    EXPECT_EQ(node->value->find("secret"), std::string::npos);
    auto rebuilt = text_input::TextInput::with_external_text(owned);
    EXPECT_EQ(rebuilt.text(), "secret") << "the text outlives the widget";

    // More than the room holds is cut at a character boundary rather than moved to a larger
    // allocation that would leave the old bytes behind.
    const char* storage = owned->data();
    // The limit is the capacity the string has now. The flood alone is at least that long, so
    // after the 6 bytes of "secret" it cannot fit.
    std::size_t room = owned->capacity();
    std::string flood;
    while (flood.size() < room) flood += "é";
    type(input, flood);
    EXPECT_EQ(owned->data(), storage);
    EXPECT_LE(owned->size(), room);
    // "é" takes two bytes, so an odd amount of room leaves one byte unused and an even one fills
    // up. 0xC3 is the first byte of "é" in UTF-8; ending on it would mean a character was cut.
    EXPECT_GE(owned->size(), room - 1);
    EXPECT_TRUE(owned->starts_with("secreté"));
    EXPECT_NE(static_cast<unsigned char>(owned->back()), 0xC3u) << "no character is cut in two";
}

TEST_F(TextInputTest, TheLabelNamesTheInputOverThePlaceholder)
{
    auto plain = text_input::TextInput::local().with_placeholder("grayjay:// pairing invite");
    EXPECT_EQ(plain.accessibility()->name, std::optional<std::string>("grayjay:// pairing invite"));
    auto labelled = text_input::TextInput::local()
                        .with_placeholder("grayjay:// pairing invite")
                        .with_label("Grayjay pairing invite");
    EXPECT_EQ(labelled.accessibility()->name, std::optional<std::string>("Grayjay pairing invite"));
    // With neither label nor placeholder the name is absent, not an empty string.
    EXPECT_EQ(text_input::TextInput::local().accessibility()->name, std::nullopt);
}

} // namespace
} // namespace kesto_ui::widget
