/*
 * Translates the library's enumerations to and from the fixed texts of the SponsorBlock API, the
 * shared document and the interface, and reads the text a route carries. Going to text is an array
 * lookup by enumerator value; coming back searches the same texts, so the two directions can't
 * drift apart. No state is kept, and the enum lookups return views of static strings.
 */
#include "library/vocabulary.hpp"

namespace ambro {

namespace {
// Indexed by enumerator value, so the order must follow SponsorCategory: MusicOfftopic is 6 and
// gives "music_offtopic".
constexpr std::array<std::string_view, 8> api_keys{
    "sponsor", "selfpromo", "interaction", "intro", "outro", "preview", "music_offtopic", "filler",
};
constexpr std::array<std::string_view, 7> document_keys{
    "sponsorblock", "dearrow", "dearrow_titles", "dearrow_thumbnails", "return_dislike", "autoplay", "show_comments",
};
constexpr std::array<std::string_view, 3> mode_texts{"skip", "show", "disabled"};
} // namespace

std::string_view display_label(SponsorCategory category)
{
    static constexpr std::array<std::string_view, 8> labels{
        "Sponsor",          "Self-promo",      "Interaction reminder", "Intermission / intro",
        "Endcards / outro", "Preview / recap", "Non-music section",    "Filler tangent"};
    return labels[static_cast<std::size_t>(category)];
}

std::string_view api_key(SponsorCategory category) { return api_keys[static_cast<std::size_t>(category)]; }

std::optional<SponsorCategory> sponsor_category_from_api_key(std::string_view key)
{
    for (SponsorCategory category : all_sponsor_categories) {
        if (api_key(category) == key) return category;
    }
    return std::nullopt;
}

std::string_view document_key(SettingFlag flag) { return document_keys[static_cast<std::size_t>(flag)]; }

std::string_view document_text(SponsorMode mode) { return mode_texts[static_cast<std::size_t>(mode)]; }

std::optional<SponsorMode> sponsor_mode_from_document_text(std::string_view text)
{
    for (std::size_t index = 0; index < mode_texts.size(); ++index) {
        // The position is the enumerator value: "show" sits at 1 and becomes SponsorMode::Show.
        if (mode_texts[index] == text) return static_cast<SponsorMode>(index);
    }
    return std::nullopt;
}

std::optional<std::string_view> route_text(const ViewRoute& route)
{
    // The view points into the route's own string, so it must not outlive the route. An empty id
    // still counts as a text.
    if (auto* watch = std::get_if<route::Watch>(&route)) return watch->video_id;
    if (auto* channel = std::get_if<route::Channel>(&route)) return channel->channel_id;
    if (auto* playlist = std::get_if<route::Playlist>(&route)) return playlist->playlist_id;
    if (auto* search = std::get_if<route::Search>(&route)) return search->query;
    return std::nullopt;
}

} // namespace ambro
