/*
 * Edits one line of text kept in the widget's own string, in a shared cell mirrored by that
 * string, or in storage shared with the outside. buffer() picks the store, and caret_ and anchor_
 * are byte offsets into it that belong on character boundaries. draw fills caret_xs_ with the
 * position of each boundary, which pointer hits, scrolling and the input method's rectangle then
 * read. A sensitive field shows bullets, so shown_text and shown_offset translate from stored to
 * shown text. Held locks the external guard around such work.
 */
#include "kesto_ui/widgets/text_input.hpp"

#include "utf8_steps.hpp"

#include "kesto_ui/paint/scene.hpp"
#include "kesto_ui/paint/theme.hpp"
#include "kesto_ui/text/text_render.hpp"
#include "kesto_ui/widgets/layout_functions.hpp"

#include <algorithm>
#include <cstring>

namespace kesto_ui::widget::text_input {
namespace {

constexpr std::string_view bullet = "\u2022";
constexpr std::uint8_t text_cursor = 2;
// Sensitive text is edited in place inside this much room, so growing it never leaves an
// unwiped copy behind in a freed allocation.
constexpr std::size_t sensitive_reserve = 4096;

} // namespace

// clear() only resets the length, so the bytes are overwritten first; explicit_bzero is a write
// the optimiser may not drop.
void wipe_string(std::string& text)
{
    if (!text.empty()) ::explicit_bzero(text.data(), text.size());
    text.clear();
}

ExternalBuffer::ExternalBuffer() { text_.reserve(sensitive_reserve); }

// Copies instead of moving, so the buffer keeps its reserved allocation for the next entry. Wiping
// the returned string is up to the caller.
std::string ExternalBuffer::take()
{
    std::string out = text_;
    wipe();
    return out;
}

void ExternalBuffer::wipe() { wipe_string(text_); }

TextInput TextInput::local(std::string text)
{
    TextInput input;
    input.local_ = std::move(text);
    input.caret_ = input.anchor_ = input.local_.size();
    return input;
}

TextInput TextInput::from_state(state::SharedState<std::string> cell)
{
    TextInput input;
    input.cell_ = std::move(cell);
    // A null cell leaves a plain local field. Remembering the version keeps sync from taking the
    // text just read for news.
    if (input.cell_) {
        input.local_ = input.cell_->read();
        input.seen_version_ = input.cell_->version();
    }
    input.caret_ = input.anchor_ = input.local_.size();
    return input;
}

TextInput TextInput::with_external_buffer(std::shared_ptr<ExternalBuffer> buffer)
{
    TextInput input;
    input.external_ = std::move(buffer);
    input.kind_ = InputKind::Sensitive;
    // With a null buffer, buffer() falls through to the widget's own string.
    input.caret_ = input.anchor_ = input.buffer().size();
    return input;
}

TextInput TextInput::with_external_text(std::shared_ptr<std::string> text, std::shared_ptr<std::mutex> guard)
{
    TextInput input;
    input.external_text_ = text ? std::move(text) : std::make_shared<std::string>();
    input.external_guard_ = std::move(guard);
    // The guard has to be stored before this line, since Held locks the mutex it finds in the
    // input.
    Held held(input);
    // Reserving in place could free the old allocation with its bytes intact. The text is copied
    // to a roomy string instead, the old bytes are wiped, and the new allocation is moved in.
    if (input.external_text_->capacity() < sensitive_reserve) {
        std::string roomy;
        roomy.reserve(sensitive_reserve);
        roomy = *input.external_text_;
        wipe_string(*input.external_text_);
        *input.external_text_ = std::move(roomy);
    }
    input.kind_ = InputKind::Sensitive;
    input.caret_ = input.anchor_ = input.buffer().size();
    return input;
}

// Only the outermost Held locks: guard_depth_ goes from 0 to 1 there, and to 2 when perform_action
// calls set_focus. A std::mutex must not be locked twice by one thread, so nested calls rely on
// this count.
TextInput::Held::Held(const TextInput& input) : input_(input)
{
    if (input_.external_guard_ && input_.guard_depth_++ == 0) input_.external_guard_->lock();
}

TextInput::Held::~Held()
{
    if (input_.external_guard_ && --input_.guard_depth_ == 0) input_.external_guard_->unlock();
}

TextInput::~TextInput()
{
    // The composition is wiped for every kind of field, the local text only for a sensitive one.
    // External text is left alone, as others may still hold it.
    wipe_string(preedit_);
    if (sensitive()) wipe_string(local_);
}

TextInput TextInput::with_id(std::string id) &&
{
    id_ = std::move(id);
    return std::move(*this);
}

TextInput TextInput::with_kind(InputKind kind) &&
{
    kind_ = kind;
    if (sensitive()) {
        // Undo entries hold earlier texts; clear() alone would free them with their bytes still in
        // memory.
        for (auto& [text, caret] : undo_) wipe_string(text);
        undo_.clear();
        local_.reserve(sensitive_reserve);
    }
    return std::move(*this);
}

TextInput TextInput::with_placeholder(std::string placeholder) &&
{
    placeholder_ = std::move(placeholder);
    return std::move(*this);
}

TextInput TextInput::with_label(std::string label) &&
{
    label_ = std::move(label);
    return std::move(*this);
}

// External buffer first, then external text, then local_. The reference may point at shared
// storage, so keep a Held alive for as long as it is used.
std::string& TextInput::buffer()
{
    if (external_) return external_->edit();
    return external_text_ ? *external_text_ : local_;
}

const std::string& TextInput::buffer() const
{
    if (external_) return external_->text();
    return external_text_ ? *external_text_ : local_;
}

std::string TextInput::text() const
{
    Held held(*this);
    // The copy is made before the lock is released, so the caller gets a snapshot.
    return buffer();
}

std::optional<std::string_view> TextInput::id() const
{
    // A missing or empty id yields a fixed name, so the result always has a value and presence_key
    // can dereference it unchecked. Fields without an id share that name.
    if (!id_ || id_->empty()) return std::string_view("text_input");
    return std::string_view(*id_);
}

void TextInput::sync(FrameContext&)
{
    // Someone else published into the shared cell: show their text.
    if (!cell_ || cell_->version() == seen_version_) return;
    seen_version_ = cell_->version();
    std::string next = cell_->read();
    // Equal text updates only the seen version; the caret and selection stay as they are.
    if (next == local_) return;
    local_ = std::move(next);
    // A caret at 5 moves to 3 when the new text has 3 bytes. One that lands inside a multi-byte
    // character steps back to its first byte.
    caret_ = std::min(caret_, local_.size());
    while (caret_ > 0 && caret_ < local_.size() && is_continuation(local_[caret_])) --caret_;
    // The old anchor referred to the old text, so the selection is dropped.
    anchor_ = caret_;
    needs_redraw_ = true;
}

layout::NodeId TextInput::build_layout(layout::Tree& tree, const LayoutContext& context, NodeRegistry& registry)
{
    // A fixed sample sets the height, so an empty field is as tall as a filled one.
    double line = context.text.measure_style("Ag", style).height;
    layout::Style node_style;
    node_style.width = layout::Dimension::percent(1.0f);
    node_style.min_width = layout::Dimension::points(80);
    node_style.height = layout::Dimension::points(float(line + 2 * padding));
    node_style.shrink = 1;
    auto node = new_leaf_node(tree, node_style);
    registry.insert(node, *this);
    return node;
}

Size TextInput::measure(std::optional<float> known_width, layout::AvailableSpace, text_render::TextRenderer& text)
{
    Held held(*this);
    Size line = text.measure_style(shown_text(), style);
    return {known_width ? *known_width : line.width + 2 * padding, line.height + 2 * padding};
}

void TextInput::apply_layout(const layout::Tree& tree, layout::NodeId node, double origin_x, double origin_y)
{
    Rect next = node_rect(tree, node, origin_x, origin_y);
    if (next != bounds_) needs_redraw_ = true;
    bounds_ = next;
}

std::string TextInput::shown_text() const
{
    if (!sensitive()) return buffer();
    std::string dots;
    // Characters are counted, not bytes: an accented letter stored in two bytes still shows as one
    // bullet.
    std::size_t n = char_count(buffer(), buffer().size());
    dots.reserve(n * bullet.size());
    for (std::size_t i = 0; i < n; ++i) dots += bullet;
    return dots;
}

// The bullet takes 3 bytes in UTF-8, so in a sensitive field the offset after two characters
// becomes 6. Plain text keeps its offsets.
std::size_t TextInput::shown_offset(std::size_t byte) const
{
    return sensitive() ? char_count(buffer(), byte) * bullet.size() : byte;
}

void TextInput::draw(Scene& scene, const Affine& transform, text_render::TextRenderer& text, const Theme& theme,
                     DrawContext&)
{
    Held held(*this);
    if (bounds_.width() <= 0) return;
    scene.fill(RoundedRect{bounds_, theme.control_radius}, theme.subtle_surface, transform);
    scene.stroke(RoundedRect{bounds_.inset(0.5), theme.control_radius}, focused_ ? theme.accent : theme.input_border,
                 focused_ ? 2.0 : 1.0, transform);
    // Clips scrolled text to the inside of the border. Any return added below has to pop this
    // layer first.
    scene.push_layer(RoundedRect{bounds_.inset(1), theme.control_radius}, 1.0, transform);

    std::string shown = shown_text();
    double line = text.measure_style("Ag", style).height;
    double y0 = bounds_.y0 + (bounds_.height() - line) / 2;

    // Caret positions of every character boundary, for drawing and pointer hits.
    caret_xs_.clear();
    // Text of n characters gives n + 1 entries, the first being 0, so even empty text leaves one
    // entry for back() to read. Whole prefixes are measured, which lets kerning between characters
    // count.
    for (std::size_t i = 0; i <= shown.size(); i = next_boundary(shown, i)) {
        caret_xs_.push_back(i == 0 ? 0.0 : text.measure_style(std::string_view(shown).substr(0, i), style).width);
        if (i == shown.size()) break;
    }
    // Needs the filled caret_xs_ and sets scroll_x_, so it stands between the loop and x0.
    follow_caret();
    double x0 = bounds_.x0 + padding - scroll_x_;
    // Takes an offset into the stored text, not the shown one; an index past the table uses the
    // last position.
    auto x_of = [&](std::size_t byte) {
        std::size_t index = char_count(shown, shown_offset(byte));
        return x0 + (index < caret_xs_.size() ? caret_xs_[index] : caret_xs_.back());
    };

    auto [from, to] = selection();
    if (focused_ && from != to) {
        Color highlight = theme.accent;
        highlight.a = 0.35f;
        scene.fill(RoundedRect{Rect{x_of(from), y0, x_of(to), y0 + line}, 2}, highlight, transform);
    }
    // A composition in progress hides the placeholder even though the text itself is still empty.
    if (shown.empty() && preedit_.empty()) {
        if (!placeholder_.empty())
            text.draw_style(scene, placeholder_, style, {x0, y0}, std::nullopt, theme.secondary_text, transform);
    } else {
        // The composition is not in the buffer yet, so it is spliced into a copy for drawing and
        // underlined. In a sensitive field it appears as a single bullet, whatever its length.
        std::string with_preedit = shown;
        std::size_t at = shown_offset(caret_);
        std::string shown_preedit = sensitive() && !preedit_.empty() ? std::string(bullet) : preedit_;
        with_preedit.insert(at, shown_preedit);
        text.draw_style(scene, with_preedit, style, {x0, y0}, std::nullopt, theme.primary_text, transform);
        if (!shown_preedit.empty()) {
            double px0 = x_of(caret_);
            double px1 = px0 + text.measure_style(shown_preedit, style).width;
            scene.fill(RoundedRect{Rect{px0, y0 + line - 1, px1, y0 + line}, 0}, theme.primary_text, transform);
        }
    }
    if (focused_) {
        double x = x_of(caret_);
        scene.fill(RoundedRect{Rect{x, y0, x + 1.5, y0 + line}, 0}, theme.accent, transform);
    }
    scene.pop_layer();
}

// Text wider than the field slides left just enough to keep the caret in sight.
void TextInput::follow_caret()
{
    double room = std::max(0.0, bounds_.width() - 2 * padding - 2);
    std::size_t index = char_count(shown_text(), shown_offset(caret_));
    double caret = index < caret_xs_.size() ? caret_xs_[index] : caret_xs_.back();
    // With room for 100, text 250 wide and the caret at 180, scroll_x_ goes from 0 to 80. If the
    // text then shrinks to 120 with the caret at its end, the clamp to widest pulls it back to 20,
    // so no gap opens on the right.
    double widest = std::max(0.0, caret_xs_.back() - room);
    if (caret - scroll_x_ > room) scroll_x_ = caret - room;
    if (caret < scroll_x_) scroll_x_ = caret;
    scroll_x_ = std::clamp(scroll_x_, 0.0, widest);
}

// Steps through the stored text in time with caret_xs_, which has one entry per boundary in plain
// and sensitive fields alike. The border between two positions is their midpoint: with 0, 10 and
// 20, a local x of 14 lies below 15 and lands after the first character. Before the first draw the
// table is empty and the result is 0.
std::size_t TextInput::caret_at(double x) const
{
    const std::string& text = buffer();
    double local_x = x - bounds_.x0 - padding + scroll_x_;
    std::size_t best = 0;
    std::size_t byte = 0;
    for (std::size_t index = 0; index < caret_xs_.size(); ++index) {
        double mid = index + 1 < caret_xs_.size() ? (caret_xs_[index] + caret_xs_[index + 1]) / 2 : 1e300;
        best = byte;
        if (local_x < mid) break;
        byte = next_boundary(text, byte);
    }
    return std::min(best, text.size());
}

void TextInput::handle_event(EventContext& event, layout::NodeId node)
{
    Held held(*this);
    // Event positions are divided by the scale to match bounds_: at a scale of 2, x = 300 becomes
    // 150. A scale of zero or less counts as 1.
    double scale = event.scale_factor > 0 ? event.scale_factor : 1.0;
    if (const auto* press = std::get_if<PointerPressed>(&event.event)) {
        if (event.handled || press->button != PointerButton::Primary) return;
        double x = press->position.x / scale;
        double y = press->position.y / scale;
        if (!bounds_.contains(x, y)) return;
        // A press only requests focus; focused_ itself changes in set_focus.
        event.focus_request = node;
        set_caret(caret_at(x), false);
        event.handled = true;
        return;
    }
    // Presses are dealt with above this check because they must reach a field that has no focus
    // yet.
    if (!focused_ || event.handled) return;
    if (const auto* key = std::get_if<KeyInput>(&event.event)) {
        if (key->pressed && handle_key(*key, event.modifiers)) event.handled = true;
    } else if (const auto* entered = std::get_if<TextEntered>(&event.event)) {
        // Committed text takes the place of the composition, so the preedit is cleared before the
        // insert.
        set_preedit({}, 0);
        insert(entered->text);
        event.handled = true;
    } else if (const auto* preedit = std::get_if<ImePreedit>(&event.event)) {
        set_preedit(preedit->text, preedit->cursor);
        event.handled = true;
    }
}

std::uint8_t TextInput::cursor_shape(double x, double y) const
{
    Held held(*this);
    return bounds_.contains(x, y) ? text_cursor : no_cursor_preference;
}

void TextInput::set_focus(bool focused)
{
    Held held(*this);
    if (focused == focused_) return;
    focused_ = focused;
    // An unfinished composition is dropped with the focus, not inserted.
    if (!focused) set_preedit({}, 0);
    needs_redraw_ = true;
}

std::optional<Rect> TextInput::ime_cursor_rect() const
{
    Held held(*this);
    if (!focused_) return std::nullopt;
    std::size_t index = char_count(shown_text(), shown_offset(caret_));
    // Before the first draw caret_xs_ is empty, so the fallback is 0.0 and not back().
    double x = bounds_.x0 + padding - scroll_x_ + (index < caret_xs_.size() ? caret_xs_[index] : 0.0);
    return Rect{x, bounds_.y0 + padding / 2, x + 1, bounds_.y1 - padding / 2};
}

std::optional<a11y::AccessNode> TextInput::accessibility() const
{
    Held held(*this);
    std::optional<std::string> name = label_;
    // The placeholder names the field only when there is no label; an empty one gives no name.
    if (!name && !placeholder_.empty()) name = placeholder_;
    auto node = a11y::AccessNode::with_optional_name(a11y::Role::TextInput, std::move(name), bounds_);
    node.focusable = true;
    node.focused = focused_;
    // Uses the shown text, so a sensitive field exposes its bullets and their count rather than
    // its characters.
    node.value = shown_text();
    return node;
}

bool TextInput::perform_action(a11y::Action action)
{
    Held held(*this);
    // Default acts as Focus does, and the result is true even when the field already had the
    // focus.
    if (action != a11y::Action::Focus && action != a11y::Action::Default) return false;
    set_focus(true);
    return true;
}

std::optional<WidgetState> TextInput::get_state() const { return WidgetState{.caret = caret_, .anchor = anchor_}; }

void TextInput::set_state(const WidgetState& state)
{
    Held held(*this);
    const std::string& text = buffer();
    // Saved offsets may not fit the present text: 9 in a text of 4 bytes becomes 4, and an offset
    // inside a character moves back to its start.
    auto clamp = [&](std::size_t at) {
        at = std::min(at, text.size());
        while (at > 0 && at < text.size() && is_continuation(text[at])) --at;
        return at;
    };
    caret_ = clamp(state.caret);
    anchor_ = clamp(state.anchor);
    needs_redraw_ = true;
}

std::optional<TextReview> TextInput::text_review() const
{
    Held held(*this);
    // Sensitive text is withheld altogether here, not replaced by bullets.
    if (sensitive()) return std::nullopt;
    return TextReview{buffer()};
}

std::optional<std::string> TextInput::presence_key() const { return std::string(*id()); }

} // namespace kesto_ui::widget::text_input
