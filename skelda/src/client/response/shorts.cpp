/*
 * Decodes short videos and lockup entries from JSON, both in the older reel layout and in the
 * view-model layout. The reel types form a chain of single-key wrappers that leads from an item's
 * navigation endpoint down to a timestamp text. ShortsLockupViewModel accepts two places for its
 * thumbnail, so objects are first read into the private ShortsLockupWire and then moved into the
 * public type. LockupViewModel covers playlists, podcasts and videos, told apart by a content type
 * label.
 */
#include "skelda/response/shorts.hpp"

#include "client/response/text_codecs.hpp"
#include "client/response/unit_enum.hpp"

#include "json/enums.hpp"
#include "json/record.hpp"

namespace skelda::response {
namespace {

// Podcasts are folded into Playlist, so two labels give one value. There is no fallback entry for
// other labels; LockupViewModel declares the field as defaulted on error, which keeps a new label
// from failing the entry.
struct LockupContentTypeCodec {
    static json::Status decode(const json::Value& value, LockupContentType& out)
    {
        static constexpr auto schema = json::unit_enum<LockupContentType>(
            "LockupContentType", json::unit<LockupContentType::Playlist>("LOCKUP_CONTENT_TYPE_PLAYLIST"),
            json::unit<LockupContentType::Playlist>("LOCKUP_CONTENT_TYPE_PODCAST"),
            json::unit<LockupContentType::Video>("LOCKUP_CONTENT_TYPE_VIDEO"),
            json::unit<LockupContentType::Unknown>("UNKNOWN"));
        return decode_unit_or_empty_payload(schema, value, out);
    }
};

// `thumbnailViewModel.thumbnailViewModel.image`: the image-view form of a short's thumbnail.
struct ShortsThumbnailView {
    ImageView thumbnail_view_model;

    static json::Status json_decode(const json::Value& value, ShortsThumbnailView& out)
    {
        static constexpr auto schema = json::record<ShortsThumbnailView>(
            "ShortsThumbnailView", json::required<&ShortsThumbnailView::thumbnail_view_model>("thumbnailViewModel"));
        return schema.decode(value, out);
    }
};

// The object form as sent today: the thumbnail comes either as `thumbnail` (older) or as an
// image view under `thumbnailViewModel`.
struct ShortsLockupWire {
    // Holds what an object contains before a thumbnail is chosen. Apart from the second thumbnail
    // source, its fields match those of ShortsLockupViewModel, and a field added there has to be
    // added here and moved across as well.
    std::string entity_id;
    std::optional<Thumbnails> thumbnail;
    ShortsOverlayMetadata overlay_metadata;
    std::optional<ShortsThumbnailView> thumbnail_view_model;

    static json::Status json_decode(const json::Value& value, ShortsLockupWire& out)
    {
        // The schema carries the name of the public type, so errors speak of
        // `ShortsLockupViewModel` and not of this helper. An image view that does not decode
        // counts as none, which matters only if `thumbnail` is missing too.
        static constexpr auto schema = json::record<ShortsLockupWire>(
            "ShortsLockupViewModel", json::required<&ShortsLockupWire::entity_id>("entityId"),
            json::optional<&ShortsLockupWire::thumbnail>("thumbnail"),
            json::required<&ShortsLockupWire::overlay_metadata>("overlayMetadata"),
            json::defaulted_on_error<&ShortsLockupWire::thumbnail_view_model>("thumbnailViewModel"));
        return schema.decode(value, out);
    }
};

} // namespace

json::Status ReelPlayerHeaderRenderer::json_decode(const json::Value& value, ReelPlayerHeaderRenderer& out)
{
    // The innermost link of the reel chain, and the one that holds a value: the timestamp, joined
    // into one string.
    static constexpr auto schema = json::record<ReelPlayerHeaderRenderer>(
        "ReelPlayerHeaderRenderer",
        json::required<&ReelPlayerHeaderRenderer::timestamp_text, JoinedText>("timestampText"));
    return schema.decode(value, out);
}

json::Status ReelPlayerHeaderRenderers::json_decode(const json::Value& value, ReelPlayerHeaderRenderers& out)
{
    static constexpr auto schema = json::record<ReelPlayerHeaderRenderers>(
        "ReelPlayerHeaderRenderers",
        json::required<&ReelPlayerHeaderRenderers::reel_player_header_renderer>("reelPlayerHeaderRenderer"));
    return schema.decode(value, out);
}

json::Status ReelPlayerOverlayRenderer::json_decode(const json::Value& value, ReelPlayerOverlayRenderer& out)
{
    static constexpr auto schema = json::record<ReelPlayerOverlayRenderer>(
        "ReelPlayerOverlayRenderer", json::required<&ReelPlayerOverlayRenderer::reel_player_header_supported_renderers>(
                                         "reelPlayerHeaderSupportedRenderers"));
    return schema.decode(value, out);
}

json::Status ReelPlayerOverlay::json_decode(const json::Value& value, ReelPlayerOverlay& out)
{
    static constexpr auto schema = json::record<ReelPlayerOverlay>(
        "ReelPlayerOverlay",
        json::required<&ReelPlayerOverlay::reel_player_overlay_renderer>("reelPlayerOverlayRenderer"));
    return schema.decode(value, out);
}

json::Status ReelWatchEndpoint::json_decode(const json::Value& value, ReelWatchEndpoint& out)
{
    // From here down to the timestamp every key is required, so a gap at any level makes the whole
    // endpoint fail. ReelItemRenderer decides what that failure means.
    static constexpr auto schema =
        json::record<ReelWatchEndpoint>("ReelWatchEndpoint", json::required<&ReelWatchEndpoint::overlay>("overlay"));
    return schema.decode(value, out);
}

json::Status ReelNavigationEndpoint::json_decode(const json::Value& value, ReelNavigationEndpoint& out)
{
    static constexpr auto schema = json::record<ReelNavigationEndpoint>(
        "ReelNavigationEndpoint", json::required<&ReelNavigationEndpoint::reel_watch_endpoint>("reelWatchEndpoint"));
    return schema.decode(value, out);
}

json::Status ReelItemRenderer::json_decode(const json::Value& value, ReelItemRenderer& out)
{
    // A broken navigation endpoint falls back to the default, so the item loses its timestamp but
    // keeps its id, thumbnail and headline, which are the required fields.
    static constexpr auto schema = json::record<ReelItemRenderer>(
        "ReelItemRenderer", json::required<&ReelItemRenderer::video_id>("videoId"),
        json::required<&ReelItemRenderer::thumbnail>("thumbnail"),
        json::required<&ReelItemRenderer::headline, JoinedText>("headline"),
        json::defaulted<&ReelItemRenderer::view_count_text, JoinedText>("viewCountText"),
        json::defaulted_on_error<&ReelItemRenderer::navigation_endpoint>("navigationEndpoint"));
    return schema.decode(value, out);
}

json::Status ShortsOverlayMetadata::json_decode(const json::Value& value, ShortsOverlayMetadata& out)
{
    // The primary text must be there, the secondary one may be missing. Both are flattened to
    // strings from attributed texts.
    static constexpr auto schema = json::record<ShortsOverlayMetadata>(
        "ShortsOverlayMetadata", json::required<&ShortsOverlayMetadata::primary_text, AttributedString>("primaryText"),
        json::defaulted<&ShortsOverlayMetadata::secondary_text, AttributedString>("secondaryText"));
    return schema.decode(value, out);
}

// Reads an object through the wire form and picks a thumbnail from it; any other kind of value
// goes to the plain schema. When the object path fails, `out` has not been touched, since the
// assignments come after the last check that concerns them.
json::Status ShortsLockupViewModel::json_decode(const json::Value& value, ShortsLockupViewModel& out)
{
    // Used for values that are not objects. It knows only the direct `thumbnail`, as the choice
    // between two sources needs named keys.
    static constexpr auto schema = json::record<ShortsLockupViewModel>(
        "ShortsLockupViewModel", json::required<&ShortsLockupViewModel::entity_id>("entityId"),
        json::required<&ShortsLockupViewModel::thumbnail>("thumbnail"),
        json::required<&ShortsLockupViewModel::overlay_metadata>("overlayMetadata"));
    if (value.kind() != json::Kind::object) return schema.decode(value, out);
    ShortsLockupWire wire;
    if (auto status = ShortsLockupWire::json_decode(value, wire); !status) return status;
    // The direct thumbnail wins when both are present, and the image view is consulted only
    // without it.
    if (wire.thumbnail) {
        out.thumbnail = std::move(*wire.thumbnail);
    } else if (wire.thumbnail_view_model) {
        // Moving out of the wire is fine because it is a local that nothing reads afterwards
        // except for its id and metadata.
        out.thumbnail = std::move(wire.thumbnail_view_model->thumbnail_view_model.image);
    } else {
        // Neither source gave a thumbnail, or the image view was there but did not decode. Both
        // cases are reported as a missing `thumbnail`.
        return std::unexpected(json::missing_field("thumbnail"));
    }
    out.entity_id = std::move(wire.entity_id);
    out.overlay_metadata = std::move(wire.overlay_metadata);
    return {};
}

json::Status LockupViewModelMetadataInner::json_decode(const json::Value& value, LockupViewModelMetadataInner& out)
{
    // The title is reduced to its string, so links and styles in it are not kept.
    static constexpr auto schema = json::record<LockupViewModelMetadataInner>(
        "LockupViewModelMetadataInner", json::required<&LockupViewModelMetadataInner::title, AttributedString>("title"),
        json::required<&LockupViewModelMetadataInner::metadata>("metadata"));
    return schema.decode(value, out);
}

json::Status LockupViewModelMetadata::json_decode(const json::Value& value, LockupViewModelMetadata& out)
{
    static constexpr auto schema = json::record<LockupViewModelMetadata>(
        "LockupViewModelMetadata",
        json::required<&LockupViewModelMetadata::lockup_metadata_view_model>("lockupMetadataViewModel"));
    return schema.decode(value, out);
}

json::Status LockupViewModel::json_decode(const json::Value& value, LockupViewModel& out)
{
    // An unlisted content type gives the default value instead of an error, while the id, image
    // and metadata have to decode.
    static constexpr auto schema = json::record<LockupViewModel>(
        "LockupViewModel", json::required<&LockupViewModel::content_id>("contentId"),
        json::defaulted_on_error<&LockupViewModel::content_type, LockupContentTypeCodec>("contentType"),
        json::required<&LockupViewModel::content_image>("contentImage"),
        json::required<&LockupViewModel::metadata>("metadata"));
    return schema.decode(value, out);
}

} // namespace skelda::response
