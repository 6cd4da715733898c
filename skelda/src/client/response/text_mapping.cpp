/*
 * Builds model text components from decoded text runs, and a verification mark from attachment
 * icons. Both component builders start with an empty link and fill it through link_of only when an
 * endpoint is present. That helper tests which alternative the endpoint holds and reduces it to a
 * kind, an id or address, and a start time that can be non-zero only for videos.
 */
#include "skelda/response/text_conversion.hpp"

#include <type_traits>
#include <variant>

namespace skelda::response {
namespace {

// The link of an endpoint the caller keeps (`const`, its ids copied) or gives up (its ids moved).
template <class Endpoint>
std::optional<model::Link> link_of(Endpoint& endpoint)
{
    using Kind = model::Link::Kind;
    auto take = [](auto& id) -> std::string {
        if constexpr (std::is_const_v<Endpoint>) {
            return id;
        } else {
            return std::move(id);
        }
    };
    if (auto* watch = std::get_if<NavigationEndpoint::Watch>(&endpoint.value)) {
        return model::Link{Kind::Video, take(watch->watch_endpoint.video_id), watch->watch_endpoint.start_time_seconds};
    }
    if (auto* browse = std::get_if<NavigationEndpoint::Browse>(&endpoint.value)) {
        auto& target = browse->browse_endpoint;
        PageType page =
            target.browse_endpoint_context_supported_configs
                ? target.browse_endpoint_context_supported_configs->browse_endpoint_context_music_config.page_type
                : PageType::Unknown;
        // The type in the endpoint's own config has priority; the command metadata is asked only
        // when that is missing or Unknown.
        if (page == PageType::Unknown && browse->command_metadata) {
            page = browse->command_metadata->web_command_metadata.web_page_type;
        }
        // The channel test comes first, so an id starting with "UC" gives Channel whatever the
        // page type. With an Unknown page, "UC12" becomes Channel and "FE12" becomes Browse. The
        // id is read here, before take can move it out.
        Kind kind = page == PageType::Channel || page == PageType::Artist || target.browse_id.starts_with("UC")
                        ? Kind::Channel
                    : page == PageType::Playlist ? Kind::Playlist
                                                 : Kind::Browse;
        return model::Link{kind, take(target.browse_id), 0};
    }
    if (auto* url = std::get_if<NavigationEndpoint::Url>(&endpoint.value)) {
        return model::Link{Kind::Web, take(url->url_endpoint.url), 0};
    }
    if (auto* playlist = std::get_if<NavigationEndpoint::WatchPlaylist>(&endpoint.value)) {
        return model::Link{Kind::Playlist, take(playlist->watch_playlist_endpoint.playlist_id), 0};
    }
    return std::nullopt;
}

} // namespace

model::TextComponent text_component_from(RichTextRun run)
{
    model::RunStyle style{run.bold, run.italic, run.strikethrough};
    model::TextComponent component{std::move(run.text), style, std::nullopt, model::Verification{}};
    // run is a by-value, non-const parameter, so the ids are moved out of its endpoint.
    if (run.navigation_endpoint) component.link = link_of(*run.navigation_endpoint);
    return component;
}

model::TextComponent map_text_component(std::string text, model::RunStyle style,
                                        const std::optional<NavigationEndpoint>& endpoint,
                                        model::Verification verification)
{
    model::TextComponent component{std::move(text), style, std::nullopt, verification};
    if (endpoint) component.link = link_of(*endpoint);
    return component;
}

model::Verification verification_from(const AttachmentRun& run)
{
    // The first source with a listed icon decides; other icons are passed over, and no sources
    // give None.
    for (const AttachmentRunElementImageSource& source : run.sources()) {
        switch (source.client_resource.image_name) {
        case IconName::CheckCircleFilled: return model::Verification::Verified;
        case IconName::AudioBadge: return model::Verification::Artist;
        }
    }
    return model::Verification::None;
}

} // namespace skelda::response
