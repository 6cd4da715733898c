/*
 * Decodes the header of a playlist, which arrives in one of two layouts. Header looks at the key
 * it finds and fills one alternative of its variant: HeaderRenderer, a flat record of ids and
 * texts, or the page header, whose PageHeaderRendererInner collects the title, metadata, actions,
 * description and hero image. Most of the other types are single-key wrappers that mirror one
 * level of JSON nesting each. Texts are converted while they are read, so the decoded types hold
 * strings or components and not the raw text shapes.
 */
#include "skelda/response/playlist_header.hpp"

#include "client/response/text_codecs.hpp"

#include "json/record.hpp"

namespace skelda::response::playlist {

json::Status PlaylistHeaderBanner::json_decode(const json::Value& value, PlaylistHeaderBanner& out)
{
    static constexpr auto schema = json::record<PlaylistHeaderBanner>(
        "PlaylistHeaderBanner",
        json::required<&PlaylistHeaderBanner::hero_playlist_thumbnail_renderer>("heroPlaylistThumbnailRenderer"));
    return schema.decode(value, out);
}

json::Status Byline::json_decode(const json::Value& value, Byline& out)
{
    static constexpr auto schema =
        json::record<Byline>("Byline", json::required<&Byline::playlist_byline_renderer>("playlistBylineRenderer"));
    return schema.decode(value, out);
}

json::Status HeaderRenderer::json_decode(const json::Value& value, HeaderRenderer& out)
{
    // Title, description and video count are joined into plain strings, while the owner keeps only
    // its first run, with its link. `descriptionText` is the one field declared to fall back on an
    // error, so a description of an unexpected shape does not cost the whole header.
    static constexpr auto schema = json::record<HeaderRenderer>(
        "HeaderRenderer", json::required<&HeaderRenderer::playlist_id>("playlistId"),
        json::required<&HeaderRenderer::title, JoinedText>("title"),
        json::defaulted_on_error<&HeaderRenderer::description_text, JoinedText>("descriptionText"),
        json::required<&HeaderRenderer::num_videos_text, JoinedText>("numVideosText"),
        json::optional<&HeaderRenderer::owner_text, FirstTextComponent>("ownerText"),
        json::optional<&HeaderRenderer::playlist_header_banner>("playlistHeaderBanner"),
        json::defaulted<&HeaderRenderer::byline>("byline"));
    return schema.decode(value, out);
}

json::Status PhTitleInner::json_decode(const json::Value& value, PhTitleInner& out)
{
    // AttributedString joins the texts of the cut components, so styles and links are dropped here
    // and command texts come out cleaned.
    static constexpr auto schema =
        json::record<PhTitleInner>("PhTitleInner", json::required<&PhTitleInner::text, AttributedString>("text"));
    return schema.decode(value, out);
}

json::Status PhTitleView::json_decode(const json::Value& value, PhTitleView& out)
{
    static constexpr auto schema = json::record<PhTitleView>(
        "PhTitleView", json::required<&PhTitleView::dynamic_text_view_model>("dynamicTextViewModel"));
    return schema.decode(value, out);
}

json::Status PhDescription2::json_decode(const json::Value& value, PhDescription2& out)
{
    // Unlike the title, the description stays a list of components, which keeps the link or style
    // of each piece.
    static constexpr auto schema = json::record<PhDescription2>(
        "PhDescription2", json::defaulted<&PhDescription2::description, AttributedComponents>("description"));
    return schema.decode(value, out);
}

json::Status PhDescription::json_decode(const json::Value& value, PhDescription& out)
{
    static constexpr auto schema = json::record<PhDescription>(
        "PhDescription", json::required<&PhDescription::description_preview_view_model>("descriptionPreviewViewModel"));
    return schema.decode(value, out);
}

json::Status PhHeroImage::json_decode(const json::Value& value, PhHeroImage& out)
{
    static constexpr auto schema = json::record<PhHeroImage>(
        "PhHeroImage", json::required<&PhHeroImage::content_preview_image_view_model>("contentPreviewImageViewModel"));
    return schema.decode(value, out);
}

json::Status ButtonAction::json_decode(const json::Value& value, ButtonAction& out)
{
    static constexpr auto schema =
        json::record<ButtonAction>("ButtonAction", json::required<&ButtonAction::button_view_model>("buttonViewModel"));
    return schema.decode(value, out);
}

json::Status ActionsRow::json_decode(const json::Value& value, ActionsRow& out)
{
    // The same key `actions` occurs at two levels: PageHeaderRendererInner reads an object from
    // it, this row reads its own list of actions.
    static constexpr auto schema =
        json::record<ActionsRow>("ActionsRow", json::required<&ActionsRow::actions>("actions"));
    return schema.decode(value, out);
}

json::Status PhActions2::json_decode(const json::Value& value, PhActions2& out)
{
    static constexpr auto schema =
        json::record<PhActions2>("PhActions2", json::required<&PhActions2::actions_rows>("actionsRows"));
    return schema.decode(value, out);
}

json::Status PhActions::json_decode(const json::Value& value, PhActions& out)
{
    static constexpr auto schema = json::record<PhActions>(
        "PhActions", json::required<&PhActions::flexible_actions_view_model>("flexibleActionsViewModel"));
    return schema.decode(value, out);
}

json::Status PageHeaderRendererInner::json_decode(const json::Value& value, PageHeaderRendererInner& out)
{
    // All five parts are required, so a page header without a `description` object is an error,
    // although the text inside that object may be missing.
    static constexpr auto schema = json::record<PageHeaderRendererInner>(
        "PageHeaderRendererInner", json::required<&PageHeaderRendererInner::title>("title"),
        json::required<&PageHeaderRendererInner::metadata>("metadata"),
        json::required<&PageHeaderRendererInner::actions>("actions"),
        json::required<&PageHeaderRendererInner::description>("description"),
        json::required<&PageHeaderRendererInner::hero_image>("heroImage"));
    return schema.decode(value, out);
}

json::Status Header::json_decode(const json::Value& value, Header& out)
{
    // The numbers are positions in the variant Header::value, so reordering its alternatives means
    // changing them here too. Key `playlistHeaderRenderer` fills alternative 0 and
    // `pageHeaderRenderer` alternative 1.
    static constexpr auto schema =
        json::keyed<&Header::value>("Header", json::newtype<std::size_t{0}>("playlistHeaderRenderer"),
                                    json::newtype<std::size_t{1}>("pageHeaderRenderer"));
    return schema.decode(value, out);
}

} // namespace skelda::response::playlist
