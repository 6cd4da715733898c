/*
 * Lets a test lay out, draw and send events to a widget without a window, and record what comes of
 * it. LaidOut runs the steps: lay_out has to come before send and draw, which use the node and
 * bounds it leaves behind. Probe stands in for a child widget and writes each draw and event to a
 * log shared with the test, so the order of entries shows the order of calls. RecordingSink does
 * the same for intents.
 */
#pragma once

#include "kesto_ui/paint/scene.hpp"
#include "kesto_ui/paint/theme.hpp"
#include "kesto_ui/text/text_render.hpp"
#include "kesto_ui/widgets/flex.hpp"
#include "kesto_ui/widgets/intent_sink.hpp"
#include "kesto_ui/widgets/layout_functions.hpp"

#include <gtest/gtest.h>
#include <layout/tree.hpp>

#include <any>
#include <string>
#include <vector>

namespace kesto_ui::testing {

// Collects the intents controls push, as the application's pending list would.
class RecordingSink final : public widget::IntentSink {
public:
    // Takes only intents that hold a std::string; another type, a string literal included, makes
    // any_cast throw.
    void push_intent(const std::any& intent) override { intents.push_back(std::any_cast<std::string>(intent)); }
    std::vector<std::string> intents;
};

// A fixed-size leaf that logs the events it is offered and can claim them or the pointer.
class Probe final : public widget::Widget {
public:
    // The log is borrowed, not owned: it must not be null and must outlive the probe. Several
    // probes can share one, told apart by their tags.
    Probe(std::string tag, std::vector<std::string>* log, float size = 10)
        : tag_(std::move(tag)), log_(log), size_(size)
    {
    }

    bool handles = false;
    bool captures = false;
    bool overlay = false;

    std::string_view type_name() const override { return "kesto_ui::testing::Probe"; }
    std::string_view name() const override { return "Probe"; }
    layout::NodeId build_layout(layout::Tree& tree, const widget::LayoutContext&,
                                widget::NodeRegistry& registry) override
    {
        layout::Style style;
        style.width = layout::Dimension::points(size_);
        style.height = layout::Dimension::points(size_);
        // Either flag takes the probe out of the normal flow, so set them before the layout is
        // built.
        if (overlay || captures) {
            style.position = layout::Position::Absolute;
        }
        auto node = widget::new_leaf_node(tree, style);
        registry.insert(node, *this);
        return node;
    }
    void apply_layout(const layout::Tree& tree, layout::NodeId node, double x, double y) override
    {
        // Drawing uses these bounds, so it needs a layout first.
        bounds_ = widget::node_rect(tree, node, x, y);
    }
    void draw(Scene& scene, const Affine&, text_render::TextRenderer&, const Theme&, widget::DrawContext&) override
    {
        scene.fill(RoundedRect{bounds_, 0}, Color{0.5f, 0.5f, 0.5f, 1});
        log_->push_back("draw " + tag_);
    }
    void handle_event(widget::EventContext& event, layout::NodeId) override
    {
        // Logged whether or not the probe claims the event. The handled flag is only ever set
        // here, so an earlier claim is kept.
        log_->push_back("event " + tag_);
        if (handles) event.handled = true;
    }
    Rect bounds() const override { return bounds_; }
    bool wants_pointer_capture() const override { return captures; }
    bool is_overlay() const override { return overlay; }

private:
    std::string tag_;
    std::vector<std::string>* log_;
    float size_;
    Rect bounds_;
};

// Lays a widget out in a frame of the given size, as the kit's loop does.
struct LaidOut {
    Theme theme = Theme::dark();
    text_render::TextRenderer text;
    layout::Tree tree;
    widget::NodeRegistry registry;
    layout::NodeId node{};
    // Stays null unless a test sets it; send passes it on as it is.
    widget::DispatchContext* dispatch = nullptr;

    void lay_out(widget::Widget& root, float width, float height)
    {
        // Starting from an empty tree and registry lets a test lay out again, with another size or
        // root.
        tree.clear();
        registry.clear();
        widget::LayoutContext context{theme, text};
        node = root.build_layout(tree, context, registry);
        layout::Style frame;
        frame.width = layout::Dimension::points(width);
        frame.height = layout::Dimension::points(height);
        // Keeps the root from being stretched across the frame.
        frame.align_items = layout::Align::Start;
        std::vector<layout::NodeId> children{node};
        auto frame_node = tree.new_node(frame, children);
        // A failed assertion leaves only this function, so the calling test goes on unless it
        // checks for fatal failures.
        ASSERT_TRUE(frame_node.has_value());
        ASSERT_TRUE(tree.compute(*frame_node,
                                 {layout::AvailableSpace::definite(width), layout::AvailableSpace::definite(height)}));
        // The root is placed from the origin, so event positions and drawn shapes count from the
        // frame's corner.
        root.apply_layout(tree, node, 0, 0);
    }

    // Hands the event straight to the root without a hit test. Any focus the widget asks for is
    // dropped on return.
    bool send(widget::Widget& root, const InputEvent& event, double scale = 1.0)
    {
        bool handled = false;
        std::optional<layout::NodeId> focus;
        widget::EventContext context{event, {}, handled, focus, scale, tree, dispatch};
        root.handle_event(context, node);
        return handled;
    }

    Scene draw(widget::Widget& root)
    {
        Scene scene;
        widget::DrawContext context;
        root.draw(scene, Affine{}, text, theme, context);
        return scene;
    }
};

} // namespace kesto_ui::testing
