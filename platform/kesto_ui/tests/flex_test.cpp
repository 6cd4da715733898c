/*
 * Exercises the Flex widget through the calls a frame makes on it: build, lay out, send events,
 * then draw. Most tests lay a container out with LaidOut, whose send and draw then work on the
 * bounds that pass stored, so layout has to come first. Results are read back from outside:
 * intents in a RecordingSink, invocations taken from the control, the operations recorded in a
 * Scene, or the log lines that Probe children write. The later tests check the mapping to the
 * layout engine's style, the placement of children, and how walks over a deep tree reach the few
 * widgets that have something to report.
 */
#include "kesto_ui/widgets/flex.hpp"
#include "kesto_ui/widgets/icon.hpp"
#include "kesto_ui/widgets/text.hpp"

#include "widget_fixture.hpp"

#include "kesto_runtime/log.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <utility>

namespace kesto_ui::widget::flex {
namespace {

using kesto_ui::testing::LaidOut;
using kesto_ui::testing::Probe;
using kesto_ui::testing::RecordingSink;

// Points are chosen against the 100 × 40 button: x = 50 lies within it, while x = 150 is past its
// right edge but still inside the 300-wide frame the tests lay out.
constexpr PointerMoved inside{{50, 20}};
constexpr PointerMoved outside{{150, 20}};
constexpr PointerPressed press{{50, 20}, PointerButton::Primary};
constexpr PointerPressed press_away{{150, 20}, PointerButton::Primary};
constexpr PointerReleased release{{50, 20}, PointerButton::Primary};
constexpr PointerReleased secondary_release{{50, 20}, PointerButton::Secondary};
// The flag is true for a key going down and false for one coming up; enter_up differs from enter
// in nothing else, so it shows that a release alone does not activate.
const KeyInput enter{NamedKey::Enter, true};
const KeyInput space{NamedKey::Space, true};
const KeyInput enter_up{NamedKey::Enter, false};
const KeyInput escape{NamedKey::Escape, true};

// A 100 × 40 control at the frame's origin, bound to the intent "open".
Flex make_button(const std::shared_ptr<RecordingSink>& sink)
{
    // The label given here comes back both as the accessible name and as the tooltip, which later
    // tests compare with this exact text.
    Flex button = Flex::row().bind_intent(sink, std::any(std::string("open")), "Open video");
    button.width = Length::points(100);
    button.height = Length::points(40);
    return button;
}

// One event and what send must return for it. A press that arms the control still expects false;
// only the release or key that completes an activation is reported as handled.
struct Step {
    InputEvent event;
    bool handled;
};

// The focus is set once before the steps run. The activations are the intents found in the sink
// after the last step, and the two flags are the control's state at that moment.
struct SequenceCase {
    const char* name;
    bool focused;
    std::vector<Step> steps;
    std::size_t activations;
    bool pressed_after;
    bool hovered_after;
};

TEST(FlexControl, EventSequences)
{
    // The release carries (50, 20) even in the case named for a release outside: what cancels the
    // click there is the motion to x = 150 before it. So a release is judged by the hover state
    // the last motion left, and coming back inside before it completes the click after all. A
    // press at x = 150 never arms the control, even if the pointer then moves in.
    const SequenceCase cases[] = {
        {"click", false, {{inside, false}, {press, false}, {release, true}}, 1, false, true},
        {"press, leave, release outside",
         false,
         {{inside, false}, {press, false}, {outside, false}, {release, false}},
         0,
         false,
         false},
        {"release without press", false, {{inside, false}, {release, false}}, 0, false, true},
        {"press away is ignored",
         false,
         {{outside, false}, {press_away, false}, {inside, false}, {release, false}},
         0,
         false,
         true},
        // A control built since the last motion has seen none: the press position decides.
        {"press without motion", false, {{press, false}, {release, true}}, 1, false, true},
        {"second press keeps pressed", false, {{inside, false}, {press, false}, {press, false}}, 0, true, true},
        {"other button release keeps pressed",
         false,
         {{inside, false}, {press, false}, {secondary_release, false}},
         0,
         true,
         true},
        {"press, leave, come back, release",
         false,
         {{inside, false}, {press, false}, {outside, false}, {inside, false}, {release, true}},
         1,
         false,
         true},
        {"enter and space while focused", true, {{enter, true}, {space, true}, {enter, true}}, 3, false, false},
        {"key release and other keys", true, {{enter_up, false}, {escape, false}}, 0, false, false},
        {"keys without focus", false, {{enter, false}, {space, false}}, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new sink and button for each case, so neither intents nor pressed and hovered flags
        // carry over from the one before.
        auto sink = std::make_shared<RecordingSink>();
        Flex button = make_button(sink);
        LaidOut frame;
        frame.lay_out(button, 300, 100);
        ASSERT_EQ(button.bounds(), (Rect{0, 0, 100, 40}));
        button.set_focus(c.focused);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            // A mismatch here does not stop the case, so the remaining steps still run and the
            // final state is still compared; the step index tells which event differed.
            EXPECT_EQ(frame.send(button, c.steps[i].event), c.steps[i].handled) << "step " << i;
        }
        EXPECT_EQ(sink->intents.size(), c.activations);
        EXPECT_EQ(button.pressed(), c.pressed_after);
        EXPECT_EQ(button.hovered(), c.hovered_after);
    }
}

TEST(FlexControl, HoverUsesTheWindowScaleAndFlagsARedraw)
{
    auto sink = std::make_shared<RecordingSink>();
    Flex button = make_button(sink);
    LaidOut frame;
    frame.lay_out(button, 300, 100);
    // Clears the redraw flag a new widget starts with. Without this the check after the move would
    // pass even if hovering flagged nothing.
    button.mark_drawn();
    frame.send(button, PointerMoved{{180, 60}}, 2.0); // (90, 30) in logical pixels
    EXPECT_TRUE(button.hovered());
    EXPECT_TRUE(button.needs_redraw());
    button.mark_drawn();
    frame.send(button, PointerMoved{{190, 60}}, 2.0); // still inside: nothing changes
    EXPECT_FALSE(button.needs_redraw());
    frame.send(button, PointerMoved{{200, 60}}, 2.0); // x = 100 is the first column outside
    EXPECT_FALSE(button.hovered());
}

TEST(FlexControl, IntentWithoutPendingListNeverActivates)
{
    // With no list to put intents in, the control still counts as focusable, but the completing
    // release goes unhandled. The press must be undone all the same, or the button would stay
    // drawn as held down.
    Flex button = Flex::row().bind_intent(nullptr, std::any(std::string("open")), "Open video");
    button.width = Length::points(100);
    button.height = Length::points(40);
    LaidOut frame;
    frame.lay_out(button, 300, 100);
    EXPECT_TRUE(button.is_focusable());
    frame.send(button, inside);
    frame.send(button, press);
    EXPECT_FALSE(frame.send(button, release));
    EXPECT_FALSE(button.pressed());
}

TEST(FlexControl, EmitterModeQueuesInvocationsWhileAvailable)
{
    // The last argument is JSON text, so the escaped quotes belong to the payload: the invocation
    // carries a JSON string, quotes included.
    Flex button = Flex::row().with_action_binding(ActionBinding::unit_for("ambro.video:v1", "queue", "\"AddToQueue\""));
    button.width = Length::points(100);
    button.height = Length::points(40);
    LaidOut frame;
    frame.lay_out(button, 300, 100);

    // Taking an invocation removes it: the first take returns the queued one and the second finds
    // nothing.
    EXPECT_TRUE(button.perform_action(a11y::Action::Default));
    EXPECT_EQ(button.take_control_invocation(), (ControlInvocation{"ambro.video:v1", "queue", "\"AddToQueue\""}));
    EXPECT_FALSE(button.take_control_invocation());

    // Unavailable: activation counts as done (the click is consumed) but nothing is queued, and
    // what was queued before is dropped.
    EXPECT_TRUE(button.activate());
    // An empty set of available actions does not contain this binding, so the refresh drops the
    // invocation the activation above had queued, and later clicks add none.
    button.refresh_control_action_availability(AvailableActions{});
    EXPECT_EQ(button.emitter()->backlog_size(), 0u);
    frame.send(button, inside);
    frame.send(button, press);
    EXPECT_TRUE(frame.send(button, release));
    EXPECT_FALSE(button.take_control_invocation());
}

TEST(FlexControl, FullBacklogEvictsTheOldestInvocationWithAWarning)
{
    // The count is held by a shared pointer because the binding is copied into the button: each
    // copy of the lambda then advances the same number. The payloads therefore come out as 0, 1, 2
    // and so on, which shows which invocations survived.
    auto counter = std::make_shared<int>(0);
    ActionBinding counting{"ambro.video:v1", "queue", [counter]() -> std::expected<std::string, std::string> {
                               return std::to_string((*counter)++);
                           }};
    Flex button = Flex::row().with_action_binding(counting);
    // Has to exist before the loop, since the warning is logged while the activations run.
    kesto_runtime::log::Capture capture;
    for (int i = 0; i < 70; ++i) ASSERT_TRUE(button.activate());
    EXPECT_EQ(button.emitter()->backlog_size(), ActionEmitter::backlog_capacity);
    EXPECT_TRUE(
        capture.contains(kesto_runtime::log::Level::Warn, "control invocation backlog full; evicting oldest intent"));
    // The 70 activations produce payloads 0 to 69. With 6 now the oldest, 0 to 5 were evicted and
    // 64 remain, so a full backlog gives up its oldest entry and keeps the newest.
    EXPECT_EQ(button.take_control_invocation()->json, "6");
}

TEST(FlexControl, BindingThatCannotEncodeLeavesTheEventUnhandled)
{
    // An encoder that returns an error makes the activation fail, so the key event stays unhandled
    // and free for others. This differs from an unavailable action, where the click is consumed
    // although nothing is queued.
    ActionBinding failing{"ambro.app", "reply",
                          [] { return std::expected<std::string, std::string>(std::unexpected("no input")); }};
    Flex button = Flex::row().with_action_binding(failing);
    button.width = Length::points(100);
    button.height = Length::points(40);
    LaidOut frame;
    frame.lay_out(button, 300, 100);
    // Needed for the check to mean anything: without focus the Enter key would go unhandled
    // anyway, whatever the binding did.
    button.set_focus(true);
    EXPECT_FALSE(frame.send(button, enter));
    EXPECT_FALSE(button.take_control_invocation());
}

TEST(FlexControl, FocusedControlsDrawARingInsideTheirBounds)
{
    // Keeps only the strokes of a recording, so fills and layers do not affect the count. This
    // button has no border of its own, hence an unfocused one gives an empty list and any stroke
    // found after focusing is the ring.
    auto strokes = [](const Scene& scene) {
        std::vector<StrokeOp> out;
        for (const auto& op : scene.ops())
            if (const auto* stroke = std::get_if<StrokeOp>(&op)) out.push_back(*stroke);
        return out;
    };
    auto sink = std::make_shared<RecordingSink>();
    Flex button = make_button(sink);
    LaidOut frame;
    frame.lay_out(button, 300, 100);
    EXPECT_TRUE(strokes(frame.draw(button)).empty());
    button.set_focus(true);
    auto ring = strokes(frame.draw(button));
    ASSERT_EQ(ring.size(), 1u);
    // Insetting by 1 turns the 100 × 40 bounds into a rectangle from (1, 1) to (99, 39), which
    // keeps the ring from being painted over neighbours.
    EXPECT_EQ(std::get<RoundedRect>(ring[0].shape).rect, button.bounds().inset(1));
    EXPECT_EQ(ring[0].paint, Paint(frame.theme.accent));

    Flex plain = Flex::row();
    plain.width = Length::points(50);
    plain.height = Length::points(20);
    plain.set_focus(true);
    frame.lay_out(plain, 300, 100);
    EXPECT_TRUE(strokes(frame.draw(plain)).empty()) << "only controls take focus";
}

TEST(FlexControl, AnnouncesItselfAndReportsItsBinding)
{
    auto sink = std::make_shared<RecordingSink>();
    Flex labelled = make_button(sink);
    EXPECT_EQ(labelled.accessibility()->name, "Open video");
    EXPECT_EQ(labelled.tooltip(), "Open video");

    // Bound without a label, so the accessible name falls back to the generic "Action".
    Flex bare = Flex::row().with_action_binding(ActionBinding::unit_for("ambro.navigation", "home", "{}"));
    bare.width = Length::points(100);
    bare.height = Length::points(40);
    LaidOut frame;
    frame.lay_out(bare, 300, 100);
    auto node = bare.accessibility();
    ASSERT_TRUE(node);
    EXPECT_EQ(node->role, a11y::Role::Button);
    EXPECT_EQ(node->name, "Action");
    EXPECT_TRUE(node->focusable);
    EXPECT_EQ(node->bounds, (Rect{0, 0, 100, 40}));
    auto bindings = bare.control_action_bindings();
    ASSERT_EQ(bindings.size(), 1u);
    EXPECT_EQ(bindings[0].key, "ambro.custom-control");
    EXPECT_TRUE(bare.has_action_control_bindings());

    // Bounds include their left and top edges but not the right and bottom ones: (99.9, 39.9)
    // still gets the pointer cursor, x = 100 does not.
    EXPECT_EQ(bare.cursor_shape(99.9, 39.9), cursor_pointer);
    EXPECT_EQ(bare.cursor_shape(100, 10), no_cursor_preference);
    // Focus and Default are the actions a bound control accepts; Activate is refused, so a caller
    // that wants a click has to ask for Default.
    EXPECT_TRUE(bare.perform_action(a11y::Action::Focus));
    EXPECT_TRUE(bare.has_focus());
    EXPECT_FALSE(bare.perform_action(a11y::Action::Activate));

    // A label alone makes no control. Without a binding the container has no accessibility node,
    // no tooltip and no focus, even though it was given a text.
    Flex plain = Flex::column().with_label("Not a control");
    EXPECT_FALSE(plain.accessibility());
    EXPECT_FALSE(plain.tooltip());
    EXPECT_FALSE(plain.is_focusable());
    EXPECT_FALSE(plain.perform_action(a11y::Action::Default));
}

TEST(FlexControl, TooltipAtIsHalfOpen)
{
    auto sink = std::make_shared<RecordingSink>();
    Flex button = make_button(sink);
    LaidOut frame;
    frame.lay_out(button, 300, 100);
    EXPECT_EQ(button.tooltip_at(0, 0), (Tooltip{{0, 0, 100, 40}, "Open video"}));
    EXPECT_FALSE(button.tooltip_at(100, 10));
    EXPECT_FALSE(button.tooltip_at(10, 40));
}

// A container with a normal child, an overlay and (optionally) a capturing child.
struct Layers {
    // The probes write to this log through a plain pointer, so the Layers object has to outlive
    // the container it builds and must not be moved in between.
    std::vector<std::string> log;
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
    // These two point at children the container owns, so they are valid only after build and for
    // as long as that container lives.
    Probe* normal = nullptr;
    Probe* top = nullptr;

    Flex build(bool with_capture)
    {
        auto a = std::make_unique<Probe>("normal", &log);
        auto b = std::make_unique<Probe>("overlay", &log);
        b->overlay = true;
        // The raw pointers are read before ownership moves into the container; afterwards a and b
        // are empty. The probes stay at the same heap address when the container itself is moved.
        normal = a.get();
        top = b.get();
        Flex container = make_button(sink).with_boxed_child(std::move(a)).with_boxed_child(std::move(b));
        if (with_capture) {
            auto c = std::make_unique<Probe>("capture", &log);
            c->captures = true;
            container = std::move(container).with_boxed_child(std::move(c));
        }
        return container;
    }
};

TEST(FlexRouting, OverlaysFirstForInputAndLastForDrawing)
{
    Layers layers;
    Flex container = layers.build(false);
    LaidOut frame;
    frame.lay_out(container, 300, 100);
    // Neither probe handles this motion, so it is offered to the overlay first and then goes on to
    // the normal child.
    frame.send(container, inside);
    EXPECT_EQ(layers.log, (std::vector<std::string>{"event overlay", "event normal"}));

    layers.log.clear();
    layers.top->handles = true;
    EXPECT_TRUE(frame.send(container, press));
    EXPECT_EQ(layers.log, (std::vector<std::string>{"event overlay"}));
    // The overlay took the press, so the container did not arm itself.
    EXPECT_FALSE(container.pressed());

    layers.log.clear();
    frame.draw(container);
    EXPECT_EQ(layers.log, (std::vector<std::string>{"draw normal", "draw overlay"}));
}

TEST(FlexRouting, PointerCaptureHidesTheEventFromEveryoneElse)
{
    Layers layers;
    Flex container = layers.build(true);
    // The container reports the wish of its child: it sets no capture flag of its own here.
    EXPECT_TRUE(container.wants_pointer_capture());
    LaidOut frame;
    frame.lay_out(container, 300, 100);
    frame.send(container, inside);
    frame.send(container, press);
    frame.send(container, release);
    EXPECT_EQ(layers.log, (std::vector<std::string>{"event capture", "event capture", "event capture"}));
    // The whole click lies within the container's bounds, yet it neither hovers nor queues an
    // intent, because the capturing child alone is offered the events, handled or not.
    EXPECT_FALSE(container.hovered());
    EXPECT_TRUE(layers.sink->intents.empty());
}

TEST(FlexStyle, FieldsMapOntoTheEngineStyle)
{
    Flex row = Flex::row();
    layout::Style style = row.layout_style(1.0f);
    EXPECT_EQ(style.display, layout::Display::Flex);
    EXPECT_EQ(style.direction, layout::FlexDirection::Row);
    EXPECT_EQ(style.align_items, layout::Align::Center);
    EXPECT_EQ(style.justify_content, layout::Justify::Start);
    EXPECT_EQ(style.shrink, 0.0f);
    EXPECT_TRUE(style.basis.is_auto());
    EXPECT_TRUE(style.width.is_auto());
    EXPECT_EQ(style.position, layout::Position::Relative);
    EXPECT_EQ(style.overflow_x, layout::Overflow::Visible);
    EXPECT_EQ(Flex::column().layout_style(1.0f).align_items, layout::Align::Start);

    Flex full = Flex::column();
    // A fill length reaches the engine as 100 percent; there is no separate fill value to look for
    // in the style.
    full.width = Length::fill();
    full.height = Length::percent(0.92f);
    full.min_width = 120;
    full.max_width = 560;
    full.padding = {1, 2, 3, 4};
    full.gap = 7;
    full.grow = 1;
    full.shrink = 1;
    full.wrap = true;
    full.clip = true;
    full.justify = FlexAlign::SpaceBetween;
    full.align_items = FlexAlign::Stretch;
    style = full.layout_style(1.0f);
    EXPECT_EQ(style.width, layout::Dimension::percent(1.0f));
    EXPECT_EQ(style.height, layout::Dimension::percent(0.92f));
    EXPECT_EQ(style.min_width, layout::Dimension::points(120));
    EXPECT_EQ(style.max_width, layout::Dimension::points(560));
    EXPECT_TRUE(style.min_height.is_auto());
    EXPECT_TRUE(style.max_height.is_auto());
    EXPECT_EQ(style.padding, (layout::Edges{1, 2, 3, 4}));
    EXPECT_EQ(style.column_gap, 7.0f);
    EXPECT_EQ(style.row_gap, 7.0f);
    // The basis is never set on the widget; it is derived from other fields, being auto for the
    // default row above and 0 points for this box.
    EXPECT_EQ(style.basis, layout::Dimension::points(0));
    EXPECT_TRUE(style.wrap);
    EXPECT_EQ(style.overflow_x, layout::Overflow::Hidden);
    EXPECT_EQ(style.overflow_y, layout::Overflow::Hidden);
    EXPECT_EQ(style.justify_content, layout::Justify::SpaceBetween);
    EXPECT_EQ(style.align_items, layout::Align::Stretch);

    Flex grid = Flex::column();
    grid.grid_min_column = 300;
    grid.block = true; // the grid wins over block flow
    EXPECT_EQ(grid.layout_style(0.8f).display, layout::Display::Grid);
    // The factor can widen the minimum column but not narrow it: 300 stays 300 at 0.8, where plain
    // scaling would give 240, and becomes 600 at 2.0.
    EXPECT_EQ(grid.layout_style(0.8f).grid_columns->min_column, 300.0f);
    EXPECT_EQ(grid.layout_style(2.0f).grid_columns->min_column, 600.0f);
    grid.grid_min_column.reset();
    EXPECT_EQ(grid.layout_style(1.0f).display, layout::Display::Block);

    // Each of the two flags is tried alone, and either one is enough to take the layer out of the
    // flow and pin it to the container's edges.
    for (bool capture : {false, true}) {
        Flex layer = Flex::column();
        layer.captures_pointer = capture;
        layer.overlay = !capture;
        style = layer.layout_style(1.0f);
        EXPECT_EQ(style.position, layout::Position::Absolute);
        EXPECT_EQ(style.inset.left, layout::Dimension::points(0));
        EXPECT_EQ(style.inset.bottom, layout::Dimension::points(0));
    }
}

TEST(FlexLayout, ChildrenArePlacedFromTheContainerOriginAndOverflowWidensBounds)
{
    std::vector<std::string> log;
    Flex inner = Flex::row().with_padding(5).with_child(Probe("a", &log, 30)).with_child(Probe("b", &log, 30));
    inner.gap = 10;
    Flex outer = Flex::column().with_padding(8).with_child(std::move(inner));
    outer.width = Length::points(50); // narrower than its content: 8 + 5 + 30 + 10 + 30 + 5
    LaidOut frame;
    frame.lay_out(outer, 300, 200);
    const auto& row = static_cast<const Flex&>(*outer.children()[0]);
    EXPECT_EQ(row.bounds().x0, 8);
    // The padding adds up along the way: 8 from the outer box and 5 from the inner give 13. The
    // second child starts at 13 + 30 + 10 = 53 and ends at 83.
    EXPECT_EQ(row.children()[0]->bounds(), (Rect{13, 13, 43, 43}));
    EXPECT_EQ(row.children()[1]->bounds(), (Rect{53, 13, 83, 43}));
    // The outer box is only 50 wide, but the row's bounds must reach the end of its content, 83 +
    // 5 = 88; otherwise the second child would lie outside its own parent's bounds.
    EXPECT_GE(row.bounds().x1, 88);
    EXPECT_FALSE(outer.is_layout_dirty());
}

TEST(FlexDrawing, SurfaceHoverSurfaceAndClipOnTheRecording)
{
    auto sink = std::make_shared<RecordingSink>();
    std::vector<std::string> log;
    Flex card = make_button(sink).with_child(Probe("child", &log));
    // A 2-wide white border, a corner radius of 8 and a black fill. The hover surface replaces
    // this one as a whole rather than merging with it, so its missing border removes the stroke.
    card.surface = surface::Surface{true, 2.0, white, 8.0, true, black};
    card.hover_surface = surface::Surface{false, 0, white, 8.0, true, Color{0.2f, 0.2f, 0.2f, 1}};
    card.clip = true;
    LaidOut frame;
    frame.lay_out(card, 300, 100);

    Scene scene = frame.draw(card);
    // The order is fill, border, clip layer, child, end of layer. The border's path runs along its
    // middle, so a width of 2 insets the rectangle by 1 and reduces the radius from 8 to 7. The
    // layer opens after the border and closes after the child, so only the child is clipped.
    ASSERT_EQ(scene.ops().size(), 5u);
    EXPECT_EQ(std::get<RoundedRect>(std::get<FillOp>(scene.ops()[0]).shape), (RoundedRect{{0, 0, 100, 40}, 8}));
    EXPECT_EQ(std::get<RoundedRect>(std::get<StrokeOp>(scene.ops()[1]).shape), (RoundedRect{{1, 1, 99, 39}, 7}));
    EXPECT_EQ(std::get<RoundedRect>(std::get<PushLayerOp>(scene.ops()[2]).clip).rect, (Rect{0, 0, 100, 40}));
    EXPECT_TRUE(std::holds_alternative<FillOp>(scene.ops()[3]));
    EXPECT_TRUE(std::holds_alternative<PopLayerOp>(scene.ops()[4]));

    frame.send(card, inside);
    scene = frame.draw(card);
    ASSERT_EQ(scene.ops().size(), 4u); // hover surface has no border
    EXPECT_EQ(std::get<Color>(std::get<FillOp>(scene.ops()[0]).paint), (Color{0.2f, 0.2f, 0.2f, 1}));
}

TEST(FlexDrawing, PresenceCullsWhatOnlyTouchesTheVisibleArea)
{
    std::vector<std::string> log;
    Flex box = Flex::row().with_child(Probe("child", &log, 40));
    LaidOut frame;
    frame.lay_out(box, 300, 100);
    // Draws into a fresh scene each time, so the number returned counts the operations of this one
    // call.
    auto draw_with = [&](Rect visible) {
        Scene scene;
        DrawContext context;
        box.draw_with_presence(scene, Affine{}, frame.text, frame.theme, context, PresenceContext{visible});
        return scene.ops().size();
    };
    // The child covers 0 to 40 in both directions. A visible area starting at x = 40 shares only
    // an edge with it and draws nothing, one starting at 39 overlaps by a single unit and draws
    // it, and the same holds for y.
    EXPECT_EQ(draw_with({40, 0, 100, 100}), 0u);
    EXPECT_EQ(draw_with({39, 0, 100, 100}), 1u);
    EXPECT_EQ(draw_with({0, 40, 100, 100}), 0u);
}

// A leaf that takes part in the frame's walks: it counts its syncs and, when told, wants frames, a
// wake and a rebuild.
class Live final : public Widget {
public:
    int syncs = 0;
    bool animating = false;
    std::optional<WakeInstant> wake;
    bool structure = false;

    std::string_view type_name() const override { return "Live"; }
    std::string_view name() const override { return "Live"; }
    void sync(FrameContext&) override { ++syncs; }
    layout::NodeId build_layout(layout::Tree& tree, const LayoutContext&, NodeRegistry& registry) override
    {
        // The registry pairs the layout node with this widget, which is how a widget's node can be
        // looked up again after layout.
        auto node = new_leaf_node(tree, layout::Style{});
        registry.insert(node, *this);
        return node;
    }
    void apply_layout(const layout::Tree&, layout::NodeId, double, double) override {}
    void draw(Scene&, const Affine&, text_render::TextRenderer&, const Theme&, DrawContext&) override {}
    Rect bounds() const override { return {}; }
    bool needs_animation_frame() const override { return animating; }
    std::optional<WakeInstant> next_wake_deadline() const override { return wake; }
    // Reading the flag also clears it, so one change asks for one rebuild and the next call
    // returns false.
    bool take_structure_dirty() override { return std::exchange(structure, false); }
};

// Rows of text and icons, as a page's comments are, with what lives between them deep down.
Flex page_with(WidgetBox live, Flex button)
{
    auto row = [] {
        return Flex::row()
            .with_child(text::Text("author"))
            .with_child(
                Flex::column().with_child(text::Text("a comment")).with_child(icon::IconWidget(1, 12, Color{})));
    };
    // The order fixes the indices the test uses: plain rows at 0 to 4, the live widget's row at 5,
    // the button's row at 6, and plain rows again at 7 to 11. Adding a child anywhere but at the
    // end shifts them.
    Flex page = Flex::column();
    for (int i = 0; i < 5; ++i) page = std::move(page).with_child(row());
    page = std::move(page).with_child(Flex::row().with_child(Flex::column().with_boxed_child(std::move(live))));
    page = std::move(page).with_child(Flex::row().with_child(std::move(button)));
    for (int i = 0; i < 5; ++i) page = std::move(page).with_child(row());
    return page;
}

TEST(FlexTree, WalksPassInertRowsByAndStillReachWhatLivesDeepInside)
{
    auto owned = std::make_unique<Live>();
    // Taken before the box is moved into the page, so the test can change the widget's state while
    // the page owns it.
    Live* live = owned.get();
    Flex page = page_with(std::move(owned), Flex::row().with_action_binding(
                                                ActionBinding::unit_for("ambro.video:v1", "queue", "\"AddToQueue\"")));
    // Nothing is known before the tree is built: every walk goes everywhere.
    EXPECT_FALSE(page.is_inert());
    // Building the tree is what settles which subtrees are inert. From here on the rows of text
    // and icons can be skipped, while the page itself cannot, since it holds the live widget and
    // the button.
    LaidOut frame;
    frame.lay_out(page, 400, 800);
    EXPECT_TRUE(page.children().front()->is_inert());
    EXPECT_FALSE(page.is_inert());

    FrameContext context;
    page.sync(context);
    EXPECT_EQ(live->syncs, 1);
    EXPECT_FALSE(page.needs_animation_frame());
    live->animating = true;
    EXPECT_TRUE(page.needs_animation_frame());
    // A fixed instant rather than one read from the clock, so the comparison is exact.
    auto at = WakeInstant{} + std::chrono::seconds(5);
    live->wake = at;
    EXPECT_EQ(page.next_wake_deadline(), at);
    live->structure = true;
    EXPECT_TRUE(page.take_structure_dirty());
    EXPECT_FALSE(page.take_structure_dirty());

    // A control deep in the page, pressed, still hands its invocation up.
    auto& button = static_cast<Flex&>(*page.children()[6]->children_mut()[0]);
    EXPECT_TRUE(button.perform_action(a11y::Action::Default));
    EXPECT_EQ(page.take_control_invocation(), (ControlInvocation{"ambro.video:v1", "queue", "\"AddToQueue\""}));

    // A text that changes far down still reaches the screen: redraws are never passed by.
    page.mark_drawn();
    EXPECT_FALSE(page.needs_redraw());
    // Row 9 is one of the plain rows after the button. Its second child is the column, whose first
    // child is the comment text, so this is a widget inside a subtree the other walks skip.
    Widget* text = page.children()[9]->children_mut()[1]->children_mut()[0].get();
    std::optional<layout::NodeId> node;
    // The search goes by the widget's address, as the node id was handed out during layout and is
    // not known here.
    frame.registry.for_each([&](layout::NodeId id, Widget& w) {
        if (&w == text) node = id;
    });
    ASSERT_TRUE(node);
    // Called on the text directly, not through the page. The page was told nothing, so its redraw
    // answer can only turn true by asking down into the inert row.
    text->apply_layout(frame.tree, *node, 0, 3);
    EXPECT_TRUE(page.needs_redraw());
}

TEST(FlexTree, QueriesWalkEveryChild)
{
    std::vector<std::string> log;
    Flex tree = Flex::column().with_child(Flex::row().with_id("a")).with_child(Flex::row().with_id("b"));
    EXPECT_TRUE(tree.needs_redraw());
    tree.mark_drawn();
    // False here means the drawn mark went down to both rows as well, as a child that still wants
    // a redraw makes its parent report one.
    EXPECT_FALSE(tree.needs_redraw());
    EXPECT_FALSE(tree.take_structure_dirty());
    EXPECT_EQ(tree.children()[1]->id(), "b");
    // The result tells whether the given widget was found in the tree. The stranger below is just
    // as much a Flex but belongs to no parent here, so it gives false.
    EXPECT_TRUE(tree.reveal_descendant(*tree.children()[1]));
    Flex stranger = Flex::row();
    EXPECT_FALSE(tree.reveal_descendant(stranger));
    // A false condition leaves the child out altogether instead of adding a hidden one, so it
    // takes up no index among the children.
    auto kept = Flex::column().with_child_if(false, Flex::row()).with_child_if(true, Flex::row());
    EXPECT_EQ(kept.children().size(), 1u);
}

} // namespace
} // namespace kesto_ui::widget::flex
