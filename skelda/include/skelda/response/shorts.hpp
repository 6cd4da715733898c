/*
 * Models tiles in three forms: the reel item and the shorts lockup for short videos, and the
 * general lockup for a video or playlist. The reel item carries a long chain of single-field
 * wrappers that ends in a timestamp text, so most of the types exist only to mirror that nesting.
 * The general lockup reuses the metadata types of page headers, so its rows and parts are read in
 * the same way.
 */
#pragma once

#include "skelda/response/page_header.hpp"
#include "skelda/response/thumbnail.hpp"

#include "json/decode.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace skelda::response {

// The chain down to the timestamp text of a short's player header.
struct ReelPlayerHeaderRenderer {
    // Display text, not a parsed date. From a ReelItemRenderer it lies under navigation_endpoint,
    // reel_watch_endpoint, overlay, reel_player_overlay_renderer,
    // reel_player_header_supported_renderers and reel_player_header_renderer, in that order.
    std::string timestamp_text;

    friend bool operator==(const ReelPlayerHeaderRenderer&, const ReelPlayerHeaderRenderer&) = default;
    static json::Status json_decode(const json::Value& value, ReelPlayerHeaderRenderer& out);
};

struct ReelPlayerHeaderRenderers {
    ReelPlayerHeaderRenderer reel_player_header_renderer;

    friend bool operator==(const ReelPlayerHeaderRenderers&, const ReelPlayerHeaderRenderers&) = default;
    static json::Status json_decode(const json::Value& value, ReelPlayerHeaderRenderers& out);
};

struct ReelPlayerOverlayRenderer {
    ReelPlayerHeaderRenderers reel_player_header_supported_renderers;

    friend bool operator==(const ReelPlayerOverlayRenderer&, const ReelPlayerOverlayRenderer&) = default;
    static json::Status json_decode(const json::Value& value, ReelPlayerOverlayRenderer& out);
};

struct ReelPlayerOverlay {
    ReelPlayerOverlayRenderer reel_player_overlay_renderer;

    friend bool operator==(const ReelPlayerOverlay&, const ReelPlayerOverlay&) = default;
    static json::Status json_decode(const json::Value& value, ReelPlayerOverlay& out);
};

struct ReelWatchEndpoint {
    ReelPlayerOverlay overlay;

    friend bool operator==(const ReelWatchEndpoint&, const ReelWatchEndpoint&) = default;
    static json::Status json_decode(const json::Value& value, ReelWatchEndpoint& out);
};

struct ReelNavigationEndpoint {
    ReelWatchEndpoint reel_watch_endpoint;

    friend bool operator==(const ReelNavigationEndpoint&, const ReelNavigationEndpoint&) = default;
    static json::Status json_decode(const json::Value& value, ReelNavigationEndpoint& out);
};

struct ReelItemRenderer {
    std::string video_id;
    Thumbnails thumbnail;
    std::string headline;
    // Absent when the tile shows no view count, which must not be read as zero views.
    std::optional<std::string> view_count_text;
    // The only optional in the chain down to the timestamp. Once it is known to be set, the
    // remaining levels are plain members and need no further tests.
    std::optional<ReelNavigationEndpoint> navigation_endpoint;

    friend bool operator==(const ReelItemRenderer&, const ReelItemRenderer&) = default;
    static json::Status json_decode(const json::Value& value, ReelItemRenderer& out);
};

struct ShortsOverlayMetadata {
    std::string primary_text;
    // The second line may be missing while primary_text is a plain string, so a tile can have a
    // title line alone.
    std::optional<std::string> secondary_text;

    friend bool operator==(const ShortsOverlayMetadata&, const ShortsOverlayMetadata&) = default;
    static json::Status json_decode(const json::Value& value, ShortsOverlayMetadata& out);
};

struct ShortsLockupViewModel {
    // This form has no video_id field as ReelItemRenderer has. The two ids carry different names,
    // so do not assume that one can stand in for the other.
    std::string entity_id;
    Thumbnails thumbnail;
    ShortsOverlayMetadata overlay_metadata;

    friend bool operator==(const ShortsLockupViewModel&, const ShortsLockupViewModel&) = default;
    static json::Status json_decode(const json::Value& value, ShortsLockupViewModel& out);
};

// Playlist has the value 0, so a zeroed LockupContentType would read as a playlist. Fields of this
// type therefore need an explicit start value.
enum class LockupContentType : std::uint8_t { Playlist, Video, Unknown };

struct LockupViewModelMetadataInner {
    std::string title;
    // The same view that page headers use: rows of parts, where a part is a text or an avatar
    // stack's text.
    PhMetadataView metadata;

    friend bool operator==(const LockupViewModelMetadataInner&, const LockupViewModelMetadataInner&) = default;
    static json::Status json_decode(const json::Value& value, LockupViewModelMetadataInner& out);
};

struct LockupViewModelMetadata {
    LockupViewModelMetadataInner lockup_metadata_view_model;

    friend bool operator==(const LockupViewModelMetadata&, const LockupViewModelMetadata&) = default;
    static json::Status json_decode(const json::Value& value, LockupViewModelMetadata& out);
};

// The view-model form of a video or playlist tile.
struct LockupViewModel {
    std::string content_id;
    // Says which kind of thing content_id names, so look at it before using the id. The
    // initializer matters: without it LockupViewModel{} would start as Playlist, value 0, instead
    // of Unknown.
    LockupContentType content_type = LockupContentType::Unknown;
    ContentImage content_image;
    LockupViewModelMetadata metadata;

    friend bool operator==(const LockupViewModel&, const LockupViewModel&) = default;
    static json::Status json_decode(const json::Value& value, LockupViewModel& out);
};

} // namespace skelda::response
