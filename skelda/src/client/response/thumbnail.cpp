/*
 * Decodes image data from JSON: lists of sized images, the views and overlays wrapped around them,
 * and the choice between a single image and a collection. Each decoder describes its fields in a
 * constant schema and lets that schema fill the output object and report the status. Several types
 * exist just to mirror one level of nesting in the JSON.
 */
#include "skelda/response/thumbnail.hpp"

#include "json/enums.hpp"
#include "json/record.hpp"

namespace skelda::response {

json::Status Thumbnail::json_decode(const json::Value& value, Thumbnail& out)
{
    // Only the address is required; a source without width or height still decodes, and those
    // fields get their default.
    static constexpr auto schema = json::record<Thumbnail>("Thumbnail", json::required<&Thumbnail::url>("url"),
                                                           json::defaulted<&Thumbnail::width>("width"),
                                                           json::defaulted<&Thumbnail::height>("height"));
    return schema.decode(value, out);
}

json::Status Thumbnails::json_decode(const json::Value& value, Thumbnails& out)
{
    // The list is accepted under either key, "thumbnails" or "sources", so both spellings fill the
    // same member; with neither, it gets its default.
    static constexpr auto schema =
        json::record<Thumbnails>("Thumbnails", json::defaulted<&Thumbnails::thumbnails>("thumbnails", "sources"));
    return schema.decode(value, out);
}

json::Status ThumbnailsWrap::json_decode(const json::Value& value, ThumbnailsWrap& out)
{
    // A missing "thumbnail" is no error here, in contrast to the image in ImageView.
    static constexpr auto schema =
        json::record<ThumbnailsWrap>("ThumbnailsWrap", json::defaulted<&ThumbnailsWrap::thumbnail>("thumbnail"));
    return schema.decode(value, out);
}

json::Status ImageView::json_decode(const json::Value& value, ImageView& out)
{
    static constexpr auto schema = json::record<ImageView>("ImageView", json::required<&ImageView::image>("image"));
    return schema.decode(value, out);
}

json::Status AvatarViewModel::json_decode(const json::Value& value, AvatarViewModel& out)
{
    static constexpr auto schema = json::record<AvatarViewModel>(
        "AvatarViewModel", json::required<&AvatarViewModel::avatar_view_model>("avatarViewModel"));
    return schema.decode(value, out);
}

json::Status ThumbnailBadges::json_decode(const json::Value& value, ThumbnailBadges& out)
{
    static constexpr auto schema = json::record<ThumbnailBadges>(
        "ThumbnailBadges", json::required<&ThumbnailBadges::thumbnail_badge_view_model>("thumbnailBadgeViewModel"));
    return schema.decode(value, out);
}

json::Status ThumbnailOverlayBadgeViewModel::json_decode(const json::Value& value, ThumbnailOverlayBadgeViewModel& out)
{
    static constexpr auto schema = json::record<ThumbnailOverlayBadgeViewModel>(
        "ThumbnailOverlayBadgeViewModel",
        json::required<&ThumbnailOverlayBadgeViewModel::thumbnail_badges>("thumbnailBadges"));
    return schema.decode(value, out);
}

json::Status ImageViewOverlay::json_decode(const json::Value& value, ImageViewOverlay& out)
{
    // The path to a badge is thumbnailOverlayBadgeViewModel, then thumbnailBadges, then
    // thumbnailBadgeViewModel, and each key is required in its own object.
    static constexpr auto schema = json::record<ImageViewOverlay>(
        "ImageViewOverlay",
        json::required<&ImageViewOverlay::thumbnail_overlay_badge_view_model>("thumbnailOverlayBadgeViewModel"));
    return schema.decode(value, out);
}

json::Status ImageViewOl::json_decode(const json::Value& value, ImageViewOl& out)
{
    // Unlike ImageView, this form needs overlays too: an object with only "image" does not decode.
    static constexpr auto schema =
        json::record<ImageViewOl>("ImageViewOl", json::required<&ImageViewOl::image>("image"),
                                  json::required<&ImageViewOl::overlays>("overlays"));
    return schema.decode(value, out);
}

json::Status ThumbnailViewModelWrap::json_decode(const json::Value& value, ThumbnailViewModelWrap& out)
{
    static constexpr auto schema = json::record<ThumbnailViewModelWrap>(
        "ThumbnailViewModelWrap", json::required<&ThumbnailViewModelWrap::thumbnail_view_model>("thumbnailViewModel"));
    return schema.decode(value, out);
}

json::Status ContentImage::CollectionThumbnailViewModel::json_decode(const json::Value& value,
                                                                     CollectionThumbnailViewModel& out)
{
    static constexpr auto schema = json::variant_record<CollectionThumbnailViewModel>(
        "ContentImage::CollectionThumbnailViewModel",
        json::required<&CollectionThumbnailViewModel::primary_thumbnail>("primaryThumbnail"));
    return schema.decode(value, out);
}

json::Status ContentImage::json_decode(const json::Value& value, ContentImage& out)
{
    // The key present picks the alternative by variant index: "thumbnailViewModel" selects index 0
    // and "collectionThumbnailViewModel" index 1. The indices follow the order of the types in
    // ContentImage::value, so reordering that variant means changing them here.
    static constexpr auto schema =
        json::keyed<&ContentImage::value>("ContentImage", json::newtype<std::size_t{0}>("thumbnailViewModel"),
                                          json::struct_variant<std::size_t{1}>("collectionThumbnailViewModel"));
    return schema.decode(value, out);
}

} // namespace skelda::response
