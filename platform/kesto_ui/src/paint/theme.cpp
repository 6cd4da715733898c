/*
 * Builds the dark, light and high-contrast palettes. Each function starts from a default Theme and
 * assigns the same set of colours, so whatever is not assigned, such as the corner radii, keeps
 * its default in all three. A new colour role needs a value in each function, or it stays at that
 * default.
 */
#include "kesto_ui/paint/theme.hpp"

namespace kesto_ui {

Theme Theme::dark()
{
    Theme t;
    t.background = Color::rgb8(0x12, 0x12, 0x16);
    t.primary_text = Color::rgb8(0xf2, 0xf2, 0xf5);
    t.secondary_text = Color::rgb8(0xa4, 0xa6, 0xb0);
    t.accent = Color::rgb8(0xff, 0x4e, 0x5b);
    t.accent_fill = Color::rgb8(0x3a, 0x22, 0x28);
    t.strong_border = Color::rgb8(0x6b, 0x6e, 0x7a);
    t.danger = Color::rgb8(0xff, 0x6b, 0x6b);
    t.warning = Color::rgb8(0xf5, 0xb9, 0x42);
    // Hover states grow lighter from here: the red channel goes from 0x22 to 0x2c to 0x34.
    t.subtle_surface = Color::rgb8(0x22, 0x23, 0x2a);
    t.subtle_hover = Color::rgb8(0x2c, 0x2d, 0x36);
    t.queued_hover = Color::rgb8(0x34, 0x35, 0x40);
    t.panel = Color::rgb8(0x1a, 0x1b, 0x21);
    t.card_panel = Color::rgb8(0x1c, 0x1d, 0x24);
    t.tile_fill = Color::rgb8(0x26, 0x27, 0x30);
    t.tile_border = Color::rgb8(0x3a, 0x3b, 0x46);
    t.input_border = Color::rgb8(0x44, 0x46, 0x52);
    t.key_mark = Color::rgb8(0x7e, 0xd3, 0x9a);
    return t;
}

Theme Theme::light()
{
    Theme t;
    t.background = Color::rgb8(0xfa, 0xfa, 0xfc);
    t.primary_text = Color::rgb8(0x16, 0x17, 0x1c);
    t.secondary_text = Color::rgb8(0x5c, 0x5f, 0x6b);
    t.accent = Color::rgb8(0xd9, 0x1e, 0x36);
    t.accent_fill = Color::rgb8(0xfd, 0xe3, 0xe6);
    t.strong_border = Color::rgb8(0x8a, 0x8d, 0x99);
    t.danger = Color::rgb8(0xc6, 0x28, 0x28);
    t.warning = Color::rgb8(0xb7, 0x79, 0x00);
    // On a light background the hover steps go the other way and darken: 0xee, 0xe3, 0xd8.
    t.subtle_surface = Color::rgb8(0xee, 0xef, 0xf3);
    t.subtle_hover = Color::rgb8(0xe3, 0xe4, 0xea);
    t.queued_hover = Color::rgb8(0xd8, 0xd9, 0xe1);
    t.panel = Color::rgb8(0xf2, 0xf2, 0xf6);
    t.card_panel = Color::rgb8(0xff, 0xff, 0xff);
    t.tile_fill = Color::rgb8(0xf0, 0xf1, 0xf5);
    t.tile_border = Color::rgb8(0xd5, 0xd7, 0xde);
    t.input_border = Color::rgb8(0xc4, 0xc6, 0xcf);
    t.key_mark = Color::rgb8(0x1e, 0x8e, 0x4a);
    return t;
}

// Pure black and white with yellow marks: every text role reaches the highest contrast.
Theme Theme::high_contrast()
{
    Theme t;
    t.background = black;
    t.primary_text = white;
    t.secondary_text = white;
    t.accent = Color::rgb8(0xff, 0xe0, 0x00);
    t.accent_fill = Color::rgb8(0x3d, 0x35, 0x00);
    t.strong_border = white;
    t.danger = Color::rgb8(0xff, 0x80, 0x80);
    t.warning = Color::rgb8(0xff, 0xe0, 0x00);
    // Surfaces share the black of the background, so tiles and inputs are set apart by their white
    // borders, and hovering by the two greys below.
    t.subtle_surface = black;
    t.subtle_hover = Color::rgb8(0x33, 0x33, 0x33);
    t.queued_hover = Color::rgb8(0x44, 0x44, 0x44);
    t.panel = black;
    t.card_panel = black;
    t.tile_fill = black;
    t.tile_border = white;
    t.input_border = white;
    t.key_mark = Color::rgb8(0x80, 0xff, 0x80);
    return t;
}

} // namespace kesto_ui
