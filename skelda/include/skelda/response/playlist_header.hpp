/*
 * Models the playlist header in its two shapes and the chain of small wrappers that the
 * newer-style view model needs. Header is the entry point: its variant holds either the flat
 * HeaderRenderer or a page header, whose payload PageHeaderRendererInner plugs into the shared
 * envelope template. In the flat shape most values are direct fields, while in the other each
 * value sits a few wrappers down. Code that reads a header has to handle both alternatives, since
 * they share no fields or base type.
 */
#pragma once

#include "skelda/model/text_component.hpp"
#include "skelda/response/containers.hpp"
#include "skelda/response/page_header.hpp"
#include "skelda/response/text_conversion.hpp"
#include "skelda/response/thumbnail.hpp"
#include "skelda/response/url_endpoint.hpp"

#include "json/decode.hpp"
#include "json/enums.hpp"
#include "json/lists.hpp"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace skelda::response::playlist {

struct PlaylistHeaderBanner {
    ThumbnailsWrap hero_playlist_thumbnail_renderer;

    friend bool operator==(const PlaylistHeaderBanner&, const PlaylistHeaderBanner&) = default;
    static json::Status json_decode(const json::Value& value, PlaylistHeaderBanner& out);
};

struct Byline {
    TextBox playlist_byline_renderer;

    friend bool operator==(const Byline&, const Byline&) = default;
    static json::Status json_decode(const json::Value& value, Byline& out);
};

// The playlist header renderer; only the description is lenient.
struct HeaderRenderer {
    std::string playlist_id;
    std::string title;
    std::optional<std::string> description_text;
    // Kept as display text, not as a number. A caller that needs a count has to parse it and cope
    // with text that holds no digits.
    std::string num_videos_text;
    std::optional<model::TextComponent> owner_text;
    // Absent when there is no banner, so the thumbnails behind it can be reached only after a
    // check.
    std::optional<PlaylistHeaderBanner> playlist_header_banner;
    // Starts out empty, and the number of lines is not fixed; check the size before using front()
    // or an index.
    std::vector<Byline> byline;

    friend bool operator==(const HeaderRenderer&, const HeaderRenderer&) = default;
    static json::Status json_decode(const json::Value& value, HeaderRenderer& out);
};

struct PhTitleInner {
    std::string text;

    friend bool operator==(const PhTitleInner&, const PhTitleInner&) = default;
    static json::Status json_decode(const json::Value& value, PhTitleInner& out);
};

struct PhTitleView {
    // The title text is reached as title.dynamic_text_view_model.text, where HeaderRenderer has it
    // as a plain title string.
    PhTitleInner dynamic_text_view_model;

    friend bool operator==(const PhTitleView&, const PhTitleView&) = default;
    static json::Status json_decode(const json::Value& value, PhTitleView& out);
};

struct PhDescription2 {
    // The optional sits at the innermost level: PhDescription and this struct exist even when
    // there is no description, so this is the place to test for one.
    std::optional<model::TextComponents> description;

    friend bool operator==(const PhDescription2&, const PhDescription2&) = default;
    static json::Status json_decode(const json::Value& value, PhDescription2& out);
};

struct PhDescription {
    PhDescription2 description_preview_view_model;

    friend bool operator==(const PhDescription&, const PhDescription&) = default;
    static json::Status json_decode(const json::Value& value, PhDescription& out);
};

struct PhHeroImage {
    ImageView content_preview_image_view_model;

    friend bool operator==(const PhHeroImage&, const PhHeroImage&) = default;
    static json::Status json_decode(const json::Value& value, PhHeroImage& out);
};

struct ButtonAction {
    OnTapWrap button_view_model;

    friend bool operator==(const ButtonAction&, const ButtonAction&) = default;
    static json::Status json_decode(const json::Value& value, ButtonAction& out);
};

struct ActionsRow {
    // A row can exist and hold no actions. Finding a first row therefore does not mean that it has
    // a first button.
    json::SilentSkippingList<ButtonAction> actions;

    friend bool operator==(const ActionsRow&, const ActionsRow&) = default;
    static json::Status json_decode(const json::Value& value, ActionsRow& out);
};

struct PhActions2 {
    // The rows are in a plain vector while the buttons inside a row are in a skipping list, so the
    // two levels need not treat an element that does not fit alike.
    std::vector<ActionsRow> actions_rows;

    friend bool operator==(const PhActions2&, const PhActions2&) = default;
    static json::Status json_decode(const json::Value& value, PhActions2& out);
};

struct PhActions {
    PhActions2 flexible_actions_view_model;

    friend bool operator==(const PhActions&, const PhActions&) = default;
    static json::Status json_decode(const json::Value& value, PhActions& out);
};

// The page-header view model of a playlist.
struct PageHeaderRendererInner {
    // This shape has no playlist_id, num_videos_text or owner_text of its own, unlike
    // HeaderRenderer. Code that needs such values has to derive them from the metadata parts or
    // the actions, or get them elsewhere.
    PhTitleView title;
    PhMetadataView metadata;
    PhActions actions;
    PhDescription description;
    PhHeroImage hero_image;

    friend bool operator==(const PageHeaderRendererInner&, const PageHeaderRendererInner&) = default;
    static json::Status json_decode(const json::Value& value, PageHeaderRendererInner& out);
};

// The playlist header in one of its two shapes, chosen by its single key.
struct Header {
    using PageHeader = ContentRenderer<PageHeaderRendererContent<PageHeaderRendererInner>>;

    // Use std::get_if or std::visit, as std::get throws std::bad_variant_access for the shape that
    // is not held. A default Header holds an empty HeaderRenderer, which looks like a flat header
    // with empty strings.
    std::variant<HeaderRenderer, PageHeader> value;

    friend bool operator==(const Header&, const Header&) = default;
    static json::Status json_decode(const json::Value& value, Header& out);
};

} // namespace skelda::response::playlist
