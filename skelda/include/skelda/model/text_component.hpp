#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skelda::model {

// Run formatting in the order the service lists it.
struct RunStyle {
    bool bold = false;
    bool italic = false;
    bool strikethrough = false;

    friend bool operator==(const RunStyle&, const RunStyle&) = default;
};

// Verification state of the channel a text names; the first value is the default.
enum class Verification : std::uint8_t { None, Verified, Artist };

struct Link {
    enum class Kind : std::uint8_t { Video, Channel, Playlist, Browse, Web };

    Kind kind = Kind::Web;
    // Video, channel, playlist or browse id; the URL as sent for web links.
    std::string target;
    std::uint32_t start_seconds = 0;

    friend bool operator==(const Link&, const Link&) = default;
};

// One piece of display text. A plain component has no style, no link and no verification.
struct TextComponent {
    std::string text;
    RunStyle style;
    std::optional<Link> link;
    Verification verification = Verification::None;

    static TextComponent plain(std::string text) { return TextComponent{std::move(text), {}, {}, {}}; }

    friend bool operator==(const TextComponent&, const TextComponent&) = default;
};

using TextComponents = std::vector<TextComponent>;

namespace richtext {
using RichText = TextComponents;
}

// The service's main web origin: scheme and host, no trailing slash.
inline constexpr std::string_view default_web_origin = "https://www.youtube.com";

// Plain text of a rich text; links given as site paths are completed with `origin`.
std::string to_plaintext_yt_host(const richtext::RichText& text, std::string_view origin);

// The plain text that precedes a run, given the components built so far.
std::string process_txt_before(const TextComponents& built, std::string_view text);

} // namespace skelda::model
