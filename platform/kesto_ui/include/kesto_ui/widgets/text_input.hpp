#pragma once

#include "kesto_ui/paint/text_style.hpp"
#include "kesto_ui/widgets/local_state.hpp"
#include "kesto_ui/widgets/widget.hpp"

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kesto_ui::widget::text_input {

enum class InputKind : std::uint8_t { Plain, Search, Sensitive };

// Text owned outside the input (a pairing invite, a password) that the owner wipes when done.
class ExternalBuffer {
public:
    ExternalBuffer();
    ~ExternalBuffer() { wipe(); }
    ExternalBuffer(const ExternalBuffer&) = delete;
    ExternalBuffer& operator=(const ExternalBuffer&) = delete;

    const std::string& text() const { return text_; }
    std::string& edit() { return text_; }
    // Hands the text over and leaves zeros behind.
    std::string take();
    void wipe();

private:
    std::string text_;
};

// Overwrites the bytes before clearing, so the text does not linger in freed memory.
void wipe_string(std::string& text);

// A single-line editable text: caret, selection, clipboard, input-method composition and undo.
// A sensitive input never copies its text into undo, the clipboard or the accessibility value,
// and wipes each composition it drops.
class TextInput final : public Widget {
public:
    static TextInput local(std::string text = {});
    static TextInput from_state(state::SharedState<std::string> cell);
    static TextInput with_external_buffer(std::shared_ptr<ExternalBuffer> buffer);
    // A sensitive input that edits a text its owner keeps (and wipes when it takes it); room is
    // reserved up front so typing does not leave copies behind in freed memory. With a `guard`, the
    // text is read and edited only while the input holds it.
    static TextInput with_external_text(std::shared_ptr<std::string> text, std::shared_ptr<std::mutex> guard = nullptr);
    ~TextInput() override;
    TextInput(TextInput&&) noexcept = default;
    TextInput& operator=(TextInput&&) noexcept = default;

    TextInput with_id(std::string id) &&;
    TextInput with_kind(InputKind kind) &&;
    TextInput with_placeholder(std::string placeholder) &&;
    // The accessible name; without one the placeholder names the input.
    TextInput with_label(std::string label) &&;

    std::string text() const;
    std::size_t caret() const { return caret_; }
    std::pair<std::size_t, std::size_t> selection() const
    {
        return {std::min(caret_, anchor_), std::max(caret_, anchor_)};
    }
    const std::string& preedit() const { return preedit_; }
    InputKind kind() const { return kind_; }
    bool sensitive() const { return kind_ == InputKind::Sensitive; }
    std::size_t undo_depth() const { return undo_.size(); }

    TextStyle style;
    float padding = 10;

    std::string_view type_name() const override { return "kesto_ui::widget::text_input::TextInput"; }
    std::string_view name() const override { return "TextInput"; }
    std::optional<std::string_view> id() const override;
    void sync(FrameContext& frame) override;
    layout::NodeId build_layout(layout::Tree& tree, const LayoutContext& context, NodeRegistry& registry) override;
    Size measure(std::optional<float> known_width, layout::AvailableSpace available_width,
                 text_render::TextRenderer& text) override;
    void apply_layout(const layout::Tree& tree, layout::NodeId node, double origin_x, double origin_y) override;
    void draw(Scene& scene, const Affine& transform, text_render::TextRenderer& text, const Theme& theme,
              DrawContext& context) override;
    void handle_event(EventContext& event, layout::NodeId node) override;
    Rect bounds() const override { return bounds_; }
    std::uint8_t cursor_shape(double x, double y) const override;
    bool is_focusable() const override { return true; }
    void set_focus(bool focused) override;
    bool has_focus() const override { return focused_; }
    std::optional<Rect> ime_cursor_rect() const override;
    std::optional<a11y::AccessNode> accessibility() const override;
    bool perform_action(a11y::Action action) override;
    bool needs_commit() const override { return !preedit_.empty(); }
    std::optional<WidgetState> get_state() const override;
    void set_state(const WidgetState& state) override;
    std::optional<TextReview> text_review() const override;
    std::optional<std::string> presence_key() const override;
    bool needs_redraw() const override { return needs_redraw_; }
    void mark_drawn() override { needs_redraw_ = false; }
    bool is_layout_dirty() const override { return bounds_.is_zero(); }

private:
    TextInput() = default;

    // Holds the external text's guard while an entry point runs; entry points that call each other
    // take it once.
    class Held {
    public:
        explicit Held(const TextInput& input);
        ~Held();
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;

    private:
        const TextInput& input_;
    };

    std::string& buffer();
    const std::string& buffer() const;
    // The text as drawn: bullets for a sensitive input.
    std::string shown_text() const;
    std::size_t shown_offset(std::size_t byte) const;
    void set_caret(std::size_t caret, bool extend);
    bool delete_selection();
    void insert(std::string_view text);
    void remember_for_undo();
    void undo();
    void edited();
    bool handle_key(const KeyInput& key, Modifiers modifiers);
    void set_preedit(std::string text, std::size_t cursor);
    std::size_t caret_at(double x) const;
    void follow_caret();

    std::string local_;
    state::SharedState<std::string> cell_;
    std::uint64_t seen_version_ = 0;
    std::shared_ptr<ExternalBuffer> external_;
    std::shared_ptr<std::string> external_text_;
    std::shared_ptr<std::mutex> external_guard_;
    // How many entry points up the UI thread's stack hold the guard.
    mutable unsigned guard_depth_ = 0;
    std::optional<std::string> id_;
    std::string placeholder_;
    std::optional<std::string> label_;
    InputKind kind_ = InputKind::Plain;
    std::size_t caret_ = 0;
    std::size_t anchor_ = 0;
    std::string preedit_;
    std::size_t preedit_cursor_ = 0;
    std::vector<std::pair<std::string, std::size_t>> undo_;
    // Caret offsets of the drawn text, filled while drawing for pointer hits.
    mutable std::vector<double> caret_xs_;
    // How far the text is slid left to keep the caret inside the field.
    double scroll_x_ = 0;
    Rect bounds_;
    bool focused_ = false;
    bool needs_redraw_ = true;
};

} // namespace kesto_ui::widget::text_input
