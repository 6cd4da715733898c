/*
 * Caret, undo and key handling for a single-line text field. The selection lies between `anchor_`
 * and `caret_`, byte offsets into `buffer()`; the two are equal when nothing is selected. An edit
 * first calls `remember_for_undo`, then changes the buffer, then calls `edited`, which asks for a
 * redraw and publishes the text to `cell_` if there is one. Typed characters don't come through
 * `handle_key`, which takes shortcuts, deletion and caret movement.
 */
#include "kesto_ui/widgets/text_input.hpp"

#include "utf8_steps.hpp"

#include "kesto_ui/text/text_selection.hpp"

#include <algorithm>
#include <cstring>

namespace kesto_ui::widget::text_input {
namespace {

constexpr std::size_t undo_limit = 100;

// Single line: line breaks and other control bytes are dropped.
std::string single_line(std::string_view text)
{
    std::string out;
    // Reserved in full, so `push_back` never reallocates and leaves a partial copy of the text in
    // freed memory.
    out.reserve(text.size());
    for (char c : text) {
        // The cast keeps UTF-8 intact: where char is signed, byte 0xC3 is -61 and would be dropped
        // as a control byte.
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) out.push_back(c);
    }
    return out;
}

} // namespace

void TextInput::set_caret(std::size_t caret, bool extend)
{
    caret_ = std::min(caret, buffer().size());
    if (!extend) anchor_ = caret_;
    needs_redraw_ = true;
}

void TextInput::remember_for_undo()
{
    if (sensitive()) return;
    // At 100 entries the oldest goes, so the history keeps the latest states.
    if (undo_.size() == undo_limit) undo_.erase(undo_.begin());
    undo_.emplace_back(buffer(), caret_);
}

void TextInput::undo()
{
    if (undo_.empty()) return;
    auto [text, caret] = std::move(undo_.back());
    undo_.pop_back();
    buffer() = std::move(text);
    // Comes after the text is restored, since `set_caret` clamps to the current buffer's size.
    set_caret(caret, false);
    edited();
}

// Doesn't record undo or publish: callers do both, so replacing a selection is one undo step and
// one publish.
bool TextInput::delete_selection()
{
    auto [from, to] = selection();
    if (from == to) return false;
    buffer().erase(from, to - from);
    set_caret(from, false);
    return true;
}

void TextInput::insert(std::string_view text)
{
    std::string clean = single_line(text);
    if (clean.empty()) return;
    remember_for_undo();
    delete_selection();
    if (sensitive()) {
        // Sensitive text grows only inside its room: a larger one would be a new allocation,
        // leaving the old bytes behind unwiped (and outside memory its owner may have locked).
        std::size_t room = buffer().capacity() - buffer().size();
        // The room is measured after the selection went, so its bytes count as free. With 4 bytes
        // of room, "abc€" (6 bytes) starts at 4, finds the middle of the euro sign and steps back
        // to 3, inserting "abc". The cut tail is zeroed before `resize`, which would leave its
        // bytes in memory.
        std::size_t fits = std::min(clean.size(), room);
        while (fits > 0 && fits < clean.size() && is_continuation(clean[fits])) --fits;
        ::explicit_bzero(clean.data() + fits, clean.size() - fits);
        clean.resize(fits);
    }
    buffer().insert(caret_, clean);
    set_caret(caret_ + clean.size(), false);
    if (sensitive()) wipe_string(clean);
    edited();
}

void TextInput::edited()
{
    needs_redraw_ = true;
    if (cell_) {
        if (auto version = cell_->publish(local_)) seen_version_ = *version;
    }
}

void TextInput::set_preedit(std::string text, std::size_t cursor)
{
    // Wiped before the assignment, which may free the old storage with its bytes still in it.
    wipe_string(preedit_);
    preedit_ = std::move(text);
    // Clamped against `preedit_`, because `text` has been moved from.
    preedit_cursor_ = std::min(cursor, preedit_.size());
    needs_redraw_ = true;
}

bool TextInput::handle_key(const KeyInput& key, Modifiers modifiers)
{
    std::string& text = buffer();
    bool shortcut = modifiers.ctrl && !modifiers.alt;
    if (shortcut && key.key == NamedKey::Other) {
        if (key.character == "a") {
            anchor_ = 0;
            caret_ = text.size();
            needs_redraw_ = true;
            return true;
        }
        if (key.character == "c" || key.character == "x") {
            auto [from, to] = selection();
            // Sensitive text never reaches the clipboard.
            if (sensitive() || from == to) return true;
            text_selection::clipboard_copy(std::string_view(text).substr(from, to - from));
            if (key.character == "x") {
                remember_for_undo();
                delete_selection();
                edited();
            }
            return true;
        }
        if (key.character == "v") {
            // Pasted text goes through `insert`, so line breaks are dropped and the room limit for
            // sensitive text holds.
            if (auto pasted = text_selection::clipboard_paste()) insert(*pasted);
            return true;
        }
        if (key.character == "z") {
            undo();
            return true;
        }
        return false;
    }
    switch (key.key) {
    case NamedKey::Backspace:
    case NamedKey::Delete: {
        if (selection().first == selection().second) {
            std::size_t other =
                key.key == NamedKey::Backspace ? previous_boundary(text, caret_) : next_boundary(text, caret_);
            // At either end of the text there is nothing to delete: the key is consumed without
            // adding an undo entry.
            if (other == caret_) return true;
            // Selects the one code point beside the caret, so the path below deletes it like any
            // selection. In "aé" with the caret at 3, Backspace puts the anchor at 1 and erases
            // bytes 1 to 3.
            anchor_ = other;
        }
        remember_for_undo();
        delete_selection();
        edited();
        return true;
    }
    case NamedKey::ArrowLeft: {
        auto [from, to] = selection();
        // Without Shift, a selection collapses to its left edge and the caret takes no further
        // step.
        set_caret(from != to && !modifiers.shift ? from : previous_boundary(text, caret_), modifiers.shift);
        return true;
    }
    case NamedKey::ArrowRight: {
        auto [from, to] = selection();
        set_caret(from != to && !modifiers.shift ? to : next_boundary(text, caret_), modifiers.shift);
        return true;
    }
    case NamedKey::Home: set_caret(0, modifiers.shift); return true;
    case NamedKey::End: set_caret(text.size(), modifiers.shift); return true;
    case NamedKey::Space:
        // The space arrives as committed text as well.
        return true;
    default: return false;
    }
}

} // namespace kesto_ui::widget::text_input
