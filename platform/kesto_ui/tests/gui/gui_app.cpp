// A window with a control, a text input and a long scroll area; it reports what reached it, one
// line each, to the file named by KESTO_GUI_REPORT. Driven by the window tests.
#include "kesto_ui/paint/scene.hpp"
#include "kesto_ui/paint/surface.hpp"
#include "kesto_ui/text/text_render.hpp"
#include "kesto_ui/widgets/flex.hpp"
#include "kesto_ui/widgets/intent_sink.hpp"
#include "kesto_ui/widgets/layout_functions.hpp"
#include "kesto_ui/widgets/local_state.hpp"
#include "kesto_ui/widgets/scrollable.hpp"
#include "kesto_ui/widgets/text.hpp"
#include "kesto_ui/widgets/text_input.hpp"
#include "kesto_ui/window/launch.hpp"

#include "automerge/document.hpp"
#include "automerge/transaction.hpp"
#include "kesto_actions/document_action.hpp"

#include <fmt/format.h>

#include <any>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace kesto_ui;
using widget::flex::Flex;
using widget::flex::Length;

// Flat background shared by the buttons and the rows; the rows pass radius 0 for square corners.
surface::Surface filled(Color color, double radius)
{
    surface::Surface s;
    s.fill = true;
    s.fill_color = color;
    s.radius = radius;
    return s;
}

// "test.action": writes the payload under "mark" in the library document.
class MarkAction final : public kesto_actions::DocumentAction {
public:
    explicit MarkAction(std::string json) : json_(std::move(json)) {}
    std::string fmt() const override { return "Mark"; }
    // Stores the payload as plain text without parsing it as JSON, so any quotes in it are kept. A
    // refused put comes back as a Document error, not as an exception.
    std::expected<void, kesto_actions::ActionError> apply(automerge::Transaction& transaction) const override
    {
        if (!transaction.put(automerge::ObjId::root(), "mark", automerge::ScalarValue(json_))) {
            return std::unexpected(
                kesto_actions::ActionError{kesto_actions::ActionError::Kind::Document, "put failed"});
        }
        return {};
    }
    bool is_collaborative() const override { return true; }

private:
    std::string json_;
};

// Keeps intents in arrival order until Root::mark_drawn reports them. That reader remembers its
// place by index, so titles may only grow: removing entries would make it skip later ones. The
// cast throws std::bad_any_cast for anything but a std::string, so a binding must wrap a
// std::string, not a literal.
class TitleSink final : public widget::IntentSink {
public:
    void push_intent(const std::any& intent) override { titles.push_back(std::any_cast<std::string>(intent)); }
    std::vector<std::string> titles;
};

// A row's art, kept as a picture as a card's placeholder art is: the window paints the next rows' ahead.
class Art final : public widget::Widget {
public:
    explicit Art(int index) : index_(index) {}
    std::string_view type_name() const override { return "kesto_ui::gui_app::Art"; }
    std::string_view name() const override { return "Art"; }
    layout::NodeId build_layout(layout::Tree& tree, const widget::LayoutContext&,
                                widget::NodeRegistry& registry) override
    {
        layout::Style style;
        style.width = layout::Dimension::points(30);
        style.height = layout::Dimension::points(30);
        auto node = widget::new_leaf_node(tree, style);
        registry.insert(node, *this);
        return node;
    }
    void apply_layout(const layout::Tree& tree, layout::NodeId node, double x, double y) override
    {
        // Both draw and bounds() use this rectangle, so layout has to be applied before the first
        // draw.
        bounds_ = widget::node_rect(tree, node, x, y);
    }
    void draw(Scene& scene, const Affine& transform, text_render::TextRenderer&, const Theme&,
              widget::DrawContext&) override
    {
        const Rect& b = bounds_;
        // Five shades repeat down the list: row 7 gives 7 % 5 = 2, so 0.4.
        float shade = float(index_ % 5) / 5;
        // The key comes from the row index alone, so a row keeps its key from frame to frame and
        // no two rows share one; row 0 gets key 1. What is painted up to the matching pop_layer
        // depends only on the index and the bounds.
        scene.push_kept(std::uint64_t(index_) + 1, b, transform);
        scene.fill(RoundedRect{b, 6},
                   LinearGradient{{b.x0, b.y0}, {b.x1, b.y1}, {{0, Color{shade, 0.4f, 0.8f, 1}}, {1, white}}},
                   transform);
        scene.fill(Circle{{(b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2}, 8}, Color{0, 0, 0, 0.4f}, transform);
        scene.pop_layer();
    }
    Rect bounds() const override { return bounds_; }

private:
    int index_;
    Rect bounds_;
};

// Appends lines to the report file and owns its handle. With no path, or a file that cannot be
// opened, the handle is null and each line is dropped, so the application also runs without a
// report.
class Report {
public:
    explicit Report(const char* path) : file_(path ? std::fopen(path, "a") : nullptr) {}
    ~Report()
    {
        if (file_) std::fclose(file_);
    }
    void line(const std::string& text)
    {
        if (!file_) return;
        std::fputs((text + "\n").c_str(), file_);
        // The test reads the file from another process while this one runs; without the flush,
        // lines would sit in the stdio buffer and its waits would time out.
        std::fflush(file_);
    }

private:
    std::FILE* file_;
};

// Holds the tree and writes what changed after every drawn frame.
class Root final : public widget::Widget {
public:
    // Builds the whole tree once. The sink, cell and offset are shared with the widgets, which is
    // how mark_drawn sees their changes. The arguments are moved into the members first, so the
    // body must use the members: the parameters are empty by then.
    Root(std::shared_ptr<TitleSink> sink, state::SharedState<std::string> cell,
         std::shared_ptr<widget::scrollable::ScrollOffset> offset)
        : sink_(std::move(sink)), cell_(std::move(cell)), offset_(std::move(offset)),
          report_(std::getenv("KESTO_GUI_REPORT"))
    {
        auto button =
            Flex::row().bind_intent(sink_, std::any(std::string("Like or unlike video")), "Like or unlike video");
        button = std::move(button).with_id("like_btn").with_child(widget::text::Text("Like"));
        button.width = Length::points(160);
        button.height = Length::points(40);
        button.surface = filled(Color{0.2f, 0.5f, 0.9f, 1}, 8);

        // The type and action names must match those declared in action_resources. The payload is
        // what perform_operation writes to the report.
        auto share = Flex::row().with_action_binding(
            kesto_actions::ActionBinding::unit_for("test.video", "share", "{\"Share\":{\"video_id\":\"v1\"}}"));
        share = std::move(share).with_id("share_btn").with_child(widget::text::Text("Share"));
        share.width = Length::points(100);
        share.height = Length::points(40);
        share.surface = filled(Color{0.3f, 0.7f, 0.4f, 1}, 8);
        // This binding leads through the "mark" action to the "test.action" contract registered in
        // main, which builds a MarkAction.
        auto mark =
            Flex::row().with_action_binding(kesto_actions::ActionBinding::unit_for("test.video", "mark", "\"marked\""));
        mark = std::move(mark).with_id("mark_btn").with_child(widget::text::Text("Mark"));
        mark.width = Length::points(100);
        mark.height = Length::points(40);
        mark.surface = filled(Color{0.7f, 0.4f, 0.3f, 1}, 8);
        auto bar = Flex::row().with_child(std::move(button)).with_child(std::move(share)).with_child(std::move(mark));
        // With this gap the buttons span 0 to 160, 170 to 270 and 280 to 380; the test clicks at x
        // 40, 200 and 310, so changing a width or the gap can move a button from under its click.
        bar.gap = 10;

        auto rows = Flex::column();
        // Sixty rows of 40 points make 2400, far more than the 300-point window, so there is room
        // to scroll and there are rows out of view to paint ahead.
        for (int i = 0; i < 60; ++i) {
            auto row = Flex::row()
                           .with_boxed_child(std::make_unique<Art>(i))
                           .with_child(widget::text::Text(fmt::format("Row {}", i)));
            row.height = Length::points(40);
            row.width = Length::fill();
            row.surface = filled(i % 2 ? Color{0.15f, 0.15f, 0.2f, 1} : Color{0.25f, 0.2f, 0.2f, 1}, 0);
            rows = std::move(rows).with_child(std::move(row));
        }
        rows.width = Length::fill();
        auto scroll = widget::scrollable::Scrollable::with_child(std::move(rows)).with_persisted_offset(offset_);

        auto input = widget::text_input::TextInput::from_state(cell_).with_id("query").with_placeholder("Type here");
        auto column =
            Flex::column().with_child(std::move(bar)).with_child(std::move(input)).with_child(std::move(scroll));
        column.width = Length::fill();
        column.height = Length::fill();
        // The 40-point bar and this gap put the input's top at 48; the test clicks it at y 65.
        column.gap = 8;
        // The only child; the methods below index children_[0] without a check, so it must stay in
        // place.
        children_.push_back(std::make_unique<Flex>(std::move(column)));
    }

    std::string_view type_name() const override { return "kesto_ui::gui_app::Root"; }
    // Declares what the two bindings refer to. Only "share" gets an operation class, and its value
    // is the 1 in the "operation 1" line the test expects.
    std::vector<kesto_actions::Resource> action_resources() const override
    {
        auto share = kesto_actions::ActionSpec::with_payload("share", "Share", {"test.operation", ""});
        share.operation_class = 1;
        auto mark = kesto_actions::ActionSpec::with_payload("mark", "Mark", {"test.action", ""});
        return {kesto_actions::Resource("test.video", "video", "Video")
                    .with_action(std::move(share))
                    .with_action(std::move(mark))};
    }
    widget::OperationResult perform_operation(widget::OperationKind kind,
                                              const widget::OperationInvocation& invocation) override
    {
        // An empty kind is turned away here, before it is dereferenced for the report line.
        if (invocation.contract != "test.operation" || !kind) return widget::OperationOutcome::NotHandled;
        report_.line(fmt::format("operation {} {}", *kind, invocation.json));
        return widget::OperationOutcome::Handled;
    }
    void sync(widget::FrameContext& frame) override
    {
        children_[0]->sync(frame);
        if (!frame.library) return;
        auto mark = frame.library->get(automerge::ObjId::root(), "mark");
        // The lookup must succeed and also find a value. The flag limits the report to one line,
        // though the mark stays in the document for later syncs.
        if (mark && *mark && !marked_) {
            marked_ = true;
            report_.line("document marked");
        }
    }
    std::string_view name() const override { return "Root"; }
    layout::NodeId build_layout(layout::Tree& tree, const widget::LayoutContext& context,
                                widget::NodeRegistry& registry) override
    {
        // Root adds no node of its own: it hands back the child's, so the node later passed to
        // apply_layout and handle_event is the child's too.
        return children_[0]->build_layout(tree, context, registry);
    }
    void apply_layout(const layout::Tree& tree, layout::NodeId node, double x, double y) override
    {
        children_[0]->apply_layout(tree, node, x, y);
    }
    void draw(Scene& scene, const Affine& transform, text_render::TextRenderer& text, const Theme& theme,
              widget::DrawContext& context) override
    {
        children_[0]->draw(scene, transform, text, theme, context);
        // Read after the child has drawn, so text drawn in this frame counts, and kept because
        // mark_drawn has no text renderer to ask.
        fonts_waiting_ = text.warm_pending();
    }
    void handle_event(widget::EventContext& event, layout::NodeId node) override
    {
        children_[0]->handle_event(event, node);
    }
    std::span<const widget::WidgetBox> children() const override { return children_; }
    std::span<widget::WidgetBox> children_mut() override { return children_; }
    Rect bounds() const override { return children_[0]->bounds(); }
    // Compares the current state with what was last reported and writes only the differences.
    // Changes between two frames merge: typing may skip partial texts, and several wheel steps may
    // give one scroll line with the final offset.
    void mark_drawn() override
    {
        widget::Widget::mark_drawn();
        auto stats = launch::loop_stats();
        if (!ready_) {
            ready_ = true;
            // The test compares these counts with those on the first scroll line, to show that
            // scrolling caused no new layout.
            report_.line(fmt::format("ready solves {} builds {}", stats.layout_solves, stats.layout_builds));
        }
        // The exchange runs only once the count is above zero, so the flag is not used up early
        // and the line appears once.
        if (stats.pictures_ahead > 0 && !std::exchange(pictures_ahead_, true)) report_.line("pictures made ahead");
        if (fonts_waiting_ != reported_fonts_waiting_) {
            reported_fonts_waiting_ = fonts_waiting_;
            report_.line(fonts_waiting_ ? "fonts waiting" : "fonts ready");
        }
        // Unlike text and offset, intents do not merge: two clicks before one frame give two
        // lines.
        for (; reported_titles_ < sink_->titles.size(); ++reported_titles_)
            report_.line("intent " + sink_->titles[reported_titles_]);
        if (cell_->version() != reported_version_) {
            reported_version_ = cell_->version();
            report_.line("text " + cell_->read());
        }
        if (offset_->y != reported_offset_) {
            reported_offset_ = offset_->y;
            report_.line(
                fmt::format("scroll {} solves {} builds {}", offset_->y, stats.layout_solves, stats.layout_builds));
        }
    }

private:
    std::shared_ptr<TitleSink> sink_;
    state::SharedState<std::string> cell_;
    std::shared_ptr<widget::scrollable::ScrollOffset> offset_;
    Report report_;
    std::vector<widget::WidgetBox> children_;
    std::size_t reported_titles_ = 0;
    std::uint64_t reported_version_ = 0;
    float reported_offset_ = 0;
    bool ready_ = false;
    bool marked_ = false;
    bool fonts_waiting_ = false;
    bool pictures_ahead_ = false;
    // Empty until the first drawn frame, and so unequal to either value: that frame reports the
    // font state even when nothing is waiting.
    std::optional<bool> reported_fonts_waiting_;
};

} // namespace

// Font caches and the desktop bus connection the window library opens live until exit without a
// pointer LeakSanitizer can follow.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libdbus-1.so\nleak:libX11.so\nleak:libubsan.so\n";
}

// The window library unloads the X extension libraries it opened at shutdown; what they allocated
// then has no module LeakSanitizer can name, so no suppression could match it. Keeping every
// library loaded until exit keeps their names on the report.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
extern "C" int dlclose(void*) { return 0; }
#endif
#endif

int main()
{
    launch::LaunchSpec spec;
    spec.app_id = "io.kst.guitest";
    spec.make_app = [] {
        return std::make_unique<Root>(std::make_shared<TitleSink>(),
                                      std::make_shared<state::LocalState<std::string>>(std::string()),
                                      std::make_shared<widget::scrollable::ScrollOffset>());
    };
    // Only "test.action" needs a contract here, since "test.operation" is answered by
    // Root::perform_operation.
    spec.register_actions = [](launch::App& app) {
        app.actions().register_contract(
            "test.action",
            [](std::string_view json)
                -> std::expected<std::unique_ptr<kesto_actions::DocumentAction>, kesto_actions::ActionError> {
                // The action outlives this call, so it takes its own copy of the viewed text. Any
                // payload is accepted.
                return std::make_unique<MarkAction>(std::string(json));
            });
    };
    // Wide enough for the button bar, which ends at 380.
    spec.initial_window_size = [](const launch::LaunchArgs&) { return launch::WindowSize{400, 300}; };
    auto result = launch::run(spec);
    if (!result) {
        std::fprintf(stderr, "Error: %s\n", result.error().debug().c_str());
        return 1;
    }
    return 0;
}
