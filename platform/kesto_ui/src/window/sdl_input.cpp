/*
 * Stateless translation of SDL's key, button and modifier values into the kit's input types, where
 * only modifiers_now reads SDL's live keyboard state.
 */
#include "sdl_input.hpp"

#include <string>

namespace kesto_ui::launch {

NamedKey named_key(SDL_Keycode key)
{
    switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return NamedKey::Enter;
    case SDLK_SPACE: return NamedKey::Space;
    case SDLK_ESCAPE: return NamedKey::Escape;
    case SDLK_TAB: return NamedKey::Tab;
    case SDLK_BACKSPACE: return NamedKey::Backspace;
    case SDLK_LEFT: return NamedKey::ArrowLeft;
    case SDLK_RIGHT: return NamedKey::ArrowRight;
    case SDLK_UP: return NamedKey::ArrowUp;
    case SDLK_DOWN: return NamedKey::ArrowDown;
    case SDLK_DELETE: return NamedKey::Delete;
    case SDLK_HOME: return NamedKey::Home;
    case SDLK_END: return NamedKey::End;
    case SDLK_AC_BACK: return NamedKey::BrowserBack;
    case SDLK_PAGEUP: return NamedKey::PageUp;
    case SDLK_PAGEDOWN: return NamedKey::PageDown;
    // Letters and digits land here; key_input relies on that to give them a character.
    default: return NamedKey::Other;
    }
}

PointerButton pointer_button(std::uint8_t button)
{
    switch (button) {
    case SDL_BUTTON_LEFT: return PointerButton::Primary;
    case SDL_BUTTON_RIGHT: return PointerButton::Secondary;
    case SDL_BUTTON_MIDDLE: return PointerButton::Middle;
    default: return PointerButton::Other;
    }
}

Modifiers modifiers_of(unsigned mod)
{
    // Each KMOD mask covers the left and the right key, so either one sets the flag.
    return {(mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0, (mod & KMOD_ALT) != 0, (mod & KMOD_GUI) != 0};
}

Modifiers modifiers_now() { return modifiers_of(SDL_GetModState()); }

bool is_quit_chord(const SDL_KeyboardEvent& key)
{
    constexpr unsigned other_modifiers = KMOD_SHIFT | KMOD_ALT | KMOD_GUI;
    // Caps Lock and Num Lock are in neither mask, so the chord works with them on.
    return key.type == SDL_KEYDOWN && key.keysym.sym == SDLK_q && (key.keysym.mod & KMOD_CTRL) != 0 &&
           (key.keysym.mod & other_modifiers) == 0;
}

KeyInput key_input(const SDL_KeyboardEvent& key)
{
    KeyInput input{named_key(key.keysym.sym), key.type == SDL_KEYDOWN, key.repeat != 0};
    // Printable ASCII without space, which already has a name. A keycode beyond it, such as 233
    // for é, does not fit one ASCII byte and sets no character.
    if (input.key == NamedKey::Other && key.keysym.sym > 32 && key.keysym.sym < 127) {
        char c = char(key.keysym.sym);
        // 'Q' is 81, and 81 - 65 + 97 gives 113, 'q'.
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        input.character = std::string(1, c);
    }
    return input;
}

} // namespace kesto_ui::launch
