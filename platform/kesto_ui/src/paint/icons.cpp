#include "kesto_ui/paint/icons.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace kesto_ui::icons {
namespace {

struct IconEntry {
    std::uint8_t code;
    char32_t glyph; // code point in the Material Design icon font
};

// The one table of icon artwork; codes are the kit's, glyph names given for the reader.
constexpr std::array<IconEntry, 21> icon_table{{
    {7, 0xF121},  // cellphone-link: device sync
    {9, 0xF11C},  // cellphone: a paired device
    {11, 0xF30B}, // key-variant: device keys
    {19, 0xF349}, // magnify: search
    {26, 0xF493}, // settings
    {27, 0xF2DC}, // home
    {38, 0xF04D}, // arrow-left: back
    {42, 0xF05C}, // arrow-top-right: share, next value, open
    {57, 0xF5E0}, // check-circle: verified
    {58, 0xF238}, // fire: trending
    {59, 0xF40B}, // play-box-outline: subscriptions and creators
    {60, 0xF2DA}, // history
    {62, 0xF513}, // thumb-up: like
    {63, 0xF511}, // thumb-down: dislike
    {64, 0xF411}, // playlist-play: playlists and the queue
    {67, 0xF2FB}, // inbox: empty state
    {69, 0xF35C}, // menu: navigation toggle
    {73, 0xF09A}, // bell: subscribed
    {74, 0xF40A}, // play: videos and the app mark
    {78, 0xF5E9}, // delete-sweep: clear
    {95, 0xF13E}, // chevron-double-right: skip and notices
}};

} // namespace

std::optional<char32_t> glyph(std::uint8_t code)
{
    auto it = std::find_if(icon_table.begin(), icon_table.end(), [code](const IconEntry& e) { return e.code == code; });
    if (it == icon_table.end()) return std::nullopt;
    return it->glyph;
}

} // namespace kesto_ui::icons
