/*
 * Holds the parts of a page header that do not depend on the kind of page: the envelope around the
 * view model, and the rows of metadata text. The envelope is a template over its payload, and the
 * metadata types nest from view to rows to parts, each part holding one of two text forms. Lockup
 * tiles use the same metadata types, so a change here reaches them as well as the headers.
 */
#pragma once

#include "skelda/model/text_component.hpp"
#include "skelda/response/text_conversion.hpp"

#include "json/decode.hpp"
#include "json/lists.hpp"
#include "json/record.hpp"

#include <variant>

namespace skelda::response {

// The `pageHeaderViewModel` envelope; the document chooses the payload type.
template <class Inner>
struct PageHeaderRendererContent {
    Inner page_header_view_model;

    friend bool operator==(const PageHeaderRendererContent&, const PageHeaderRendererContent&) = default;
    static json::Status json_decode(const json::Value& value, PageHeaderRendererContent& out)
    {
        // Built at compile time, once for each Inner. The record name is the same for all of them,
        // so it does not tell which payload type was being decoded.
        static constexpr auto schema = json::record<PageHeaderRendererContent>(
            "PageHeaderRendererContent",
            json::required<&PageHeaderRendererContent::page_header_view_model>("pageHeaderViewModel"));
        return schema.decode(value, out);
    }
};

// One part of a metadata line: a text or an avatar stack's text.
struct MetadataPart {
    struct Text {
        // Within MetadataPart the name Text means this struct, not the display text
        // skelda::response::Text.
        model::TextComponent component;
        friend bool operator==(const Text&, const Text&) = default;
        static json::Status json_decode(const json::Value& value, Text& out);
    };
    struct AvatarStack {
        TextComponentBox avatar_stack_view_model;
        friend bool operator==(const AvatarStack&, const AvatarStack&) = default;
        static json::Status json_decode(const json::Value& value, AvatarStack& out);
    };

    // Both alternatives lead to a text, but by different paths: Text holds its component directly,
    // AvatarStack holds it inside a box. Code that reads only one of them misses the parts sent in
    // the other form.
    std::variant<Text, AvatarStack> value;

    friend bool operator==(const MetadataPart&, const MetadataPart&) = default;
    static json::Status json_decode(const json::Value& value, MetadataPart& out);
};

struct PhMetadataRow {
    // A skipping list can be shorter than the array in the reply, so a part's index here need not
    // be its position there.
    json::SilentSkippingList<MetadataPart> metadata_parts;

    friend bool operator==(const PhMetadataRow&, const PhMetadataRow&) = default;
    static json::Status json_decode(const json::Value& value, PhMetadataRow& out);
};

struct PhMetadataView2 {
    json::SilentSkippingList<PhMetadataRow> metadata_rows;

    friend bool operator==(const PhMetadataView2&, const PhMetadataView2&) = default;
    static json::Status json_decode(const json::Value& value, PhMetadataView2& out);
};

struct PhMetadataView {
    PhMetadataView2 content_metadata_view_model;

    friend bool operator==(const PhMetadataView&, const PhMetadataView&) = default;
    static json::Status json_decode(const json::Value& value, PhMetadataView& out);
};

} // namespace skelda::response
