/*
 * Holds the image shapes found in the service's replies as plain records, from a bare list of
 * sized variants up to the cover of a lockup. Thumbnails is the shared core, and the other image
 * records carry it one or more levels down under differing member names. Overlay plates sit beside
 * the images in skipping lists, so an overlay that does not decode costs its own entry and not the
 * image. Equality is memberwise, so the same variants in another order compare unequal.
 */
#pragma once

#include "skelda/response/text_conversion.hpp"

#include "json/decode.hpp"
#include "json/lists.hpp"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace skelda::response {

// One variant of an image; the URL is kept as sent and the sizes are only reported (avatars of
// a collaboration's owners come without them: 0).
struct Thumbnail {
    std::string url;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    friend bool operator==(const Thumbnail&, const Thumbnail&) = default;
    static json::Status json_decode(const json::Value& value, Thumbnail& out);
};

// An empty vector is a valid value, so check it before taking the first or last variant.
struct Thumbnails {
    std::vector<Thumbnail> thumbnails;

    friend bool operator==(const Thumbnails&, const Thumbnails&) = default;
    static json::Status json_decode(const json::Value& value, Thumbnails& out);
};

struct ThumbnailsWrap {
    Thumbnails thumbnail;

    friend bool operator==(const ThumbnailsWrap&, const ThumbnailsWrap&) = default;
    static json::Status json_decode(const json::Value& value, ThumbnailsWrap& out);
};

// Same payload as ThumbnailsWrap, but the images sit under `image` here and under `thumbnail`
// there.
struct ImageView {
    Thumbnails image;

    friend bool operator==(const ImageView&, const ImageView&) = default;
    static json::Status json_decode(const json::Value& value, ImageView& out);
};

struct AvatarViewModel {
    ImageView avatar_view_model;

    friend bool operator==(const AvatarViewModel&, const AvatarViewModel&) = default;
    static json::Status json_decode(const json::Value& value, AvatarViewModel& out);
};

// A badge plate on a thumbnail.
struct ThumbnailBadges {
    TextBox thumbnail_badge_view_model;

    friend bool operator==(const ThumbnailBadges&, const ThumbnailBadges&) = default;
    static json::Status json_decode(const json::Value& value, ThumbnailBadges& out);
};

struct ThumbnailOverlayBadgeViewModel {
    // Plates that do not decode are dropped, so this list can be shorter than the one sent, or
    // empty.
    json::SilentSkippingList<ThumbnailBadges> thumbnail_badges;

    friend bool operator==(const ThumbnailOverlayBadgeViewModel&, const ThumbnailOverlayBadgeViewModel&) = default;
    static json::Status json_decode(const json::Value& value, ThumbnailOverlayBadgeViewModel& out);
};

// Only the badge overlay is understood; other overlays fail and their list drops them.
struct ImageViewOverlay {
    ThumbnailOverlayBadgeViewModel thumbnail_overlay_badge_view_model;

    friend bool operator==(const ImageViewOverlay&, const ImageViewOverlay&) = default;
    static json::Status json_decode(const json::Value& value, ImageViewOverlay& out);
};

// An ImageView with overlays. A plate's text lies two lists deep: an entry of overlays, then an
// entry of its thumbnail_badges, then thumbnail_badge_view_model.text.
struct ImageViewOl {
    Thumbnails image;
    json::SilentSkippingList<ImageViewOverlay> overlays;

    friend bool operator==(const ImageViewOl&, const ImageViewOl&) = default;
    static json::Status json_decode(const json::Value& value, ImageViewOl& out);
};

struct ThumbnailViewModelWrap {
    ImageViewOl thumbnail_view_model;

    friend bool operator==(const ThumbnailViewModelWrap&, const ThumbnailViewModelWrap&) = default;
    static json::Status json_decode(const json::Value& value, ThumbnailViewModelWrap& out);
};

// The content image of a lockup, chosen by its single key.
struct ContentImage {
    // A collection's cover nests the image deeper: primary_thumbnail.thumbnail_view_model is the
    // same ImageViewOl that the other alternative holds directly.
    struct CollectionThumbnailViewModel {
        ThumbnailViewModelWrap primary_thumbnail;
        friend bool operator==(const CollectionThumbnailViewModel&, const CollectionThumbnailViewModel&) = default;
        static json::Status json_decode(const json::Value& value, CollectionThumbnailViewModel& out);
    };

    // A default ContentImage already holds an ImageViewOl without images, so index 0 alone does
    // not show that anything was decoded.
    std::variant<ImageViewOl, CollectionThumbnailViewModel> value;

    friend bool operator==(const ContentImage&, const ContentImage&) = default;
    static json::Status json_decode(const json::Value& value, ContentImage& out);
};

} // namespace skelda::response
