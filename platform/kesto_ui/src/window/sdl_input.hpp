#pragma once

#include "kesto_ui/widgets/event.hpp"

#include <SDL.h>

#include <cstdint>

namespace kesto_ui::launch {

// SDL's keys, buttons and modifier bits in the kit's terms.
NamedKey named_key(SDL_Keycode key);
PointerButton pointer_button(std::uint8_t button);
Modifiers modifiers_of(unsigned mod);
Modifiers modifiers_now();

// Ctrl+Q with no other modifier: the quit every desktop program answers.
bool is_quit_chord(const SDL_KeyboardEvent& key);
// A key as widgets read it; a printable key without a name of its own carries its character,
// letters in lower case.
KeyInput key_input(const SDL_KeyboardEvent& key);

} // namespace kesto_ui::launch
