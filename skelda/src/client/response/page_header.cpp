/*
 * Decodes the metadata rows of a page header, from the outer view through rows down to single
 * parts. The outer types are plain records with one required key apiece. The work is in
 * MetadataPart, which holds a text or an avatar stack: it leaves simple values to a keyed schema
 * and searches objects with several members by hand, because siblings may surround the content.
 */
#include "skelda/response/page_header.hpp"

#include "client/response/text_codecs.hpp"

#include "json/enums.hpp"
#include "json/record.hpp"

#include <optional>

namespace skelda::response {

// Has no record of its own: the value under "text" goes straight to the codec, which fills
// component.
json::Status MetadataPart::Text::json_decode(const json::Value& value, Text& out)
{
    return FirstAttributedComponent::decode(value, out.component);
}

json::Status MetadataPart::AvatarStack::json_decode(const json::Value& value, AvatarStack& out)
{
    static constexpr auto schema = json::variant_record<AvatarStack>(
        "MetadataPart::AvatarStack", json::required<&AvatarStack::avatar_stack_view_model>("avatarStackViewModel"));
    return schema.decode(value, out);
}

json::Status MetadataPart::json_decode(const json::Value& value, MetadataPart& out)
{
    static constexpr auto schema = json::keyed<&MetadataPart::value>(
        "MetadataPart", json::newtype<std::size_t{0}>("text"), json::struct_variant<std::size_t{1}>("avatarStack"));
    // A value that is not an object, or has at most one member, has no siblings to ignore, so the
    // schema handles it and its errors.
    if (value.kind() != json::Kind::object || value.size() < 2) return schema.decode(value, out);
    // Real parts carry siblings of their content (`accessibilityLabel`, `maxLines`, ...): the
    // content is `text`, else `avatarStack`, and the siblings are ignored.
    std::optional<json::Value> avatar_stack;
    // Text wins wherever it stands. In {"avatarStack": ..., "maxLines": 1, "text": ...} the stack
    // is merely remembered, and the loop returns once it reaches the text.
    for (json::Member member : value.members()) {
        if (member.key == "text") {
            // A text that fails to decode ends the search with its error; there is no falling back
            // to an avatar stack.
            if (auto status = Text::json_decode(member.value, out.value.emplace<Text>()); !status) {
                // The key is added to the error by hand because the schema is bypassed on this
                // path.
                return std::unexpected(json::at(std::move(status.error()), std::string("text")));
            }
            return {};
        }
        // Of repeated avatarStack members the first is kept.
        if (member.key == "avatarStack" && !avatar_stack) avatar_stack = member.value;
    }
    // Neither content key is present, so the schema decides the status.
    if (!avatar_stack) return schema.decode(value, out);
    // The kind is checked here so that a wrong one is reported as "struct variant" under
    // avatarStack, before out is changed.
    if (avatar_stack->kind() != json::Kind::object && avatar_stack->kind() != json::Kind::array) {
        return std::unexpected(
            json::at(json::invalid_type(*avatar_stack, "struct variant"), std::string("avatarStack")));
    }
    if (auto status = AvatarStack::json_decode(*avatar_stack, out.value.emplace<AvatarStack>()); !status) {
        return std::unexpected(json::at(std::move(status.error()), std::string("avatarStack")));
    }
    return {};
}

json::Status PhMetadataRow::json_decode(const json::Value& value, PhMetadataRow& out)
{
    static constexpr auto schema =
        json::record<PhMetadataRow>("PhMetadataRow", json::required<&PhMetadataRow::metadata_parts>("metadataParts"));
    return schema.decode(value, out);
}

json::Status PhMetadataView2::json_decode(const json::Value& value, PhMetadataView2& out)
{
    static constexpr auto schema = json::record<PhMetadataView2>(
        "PhMetadataView2", json::required<&PhMetadataView2::metadata_rows>("metadataRows"));
    return schema.decode(value, out);
}

json::Status PhMetadataView::json_decode(const json::Value& value, PhMetadataView& out)
{
    static constexpr auto schema = json::record<PhMetadataView>(
        "PhMetadataView", json::required<&PhMetadataView::content_metadata_view_model>("contentMetadataViewModel"));
    return schema.decode(value, out);
}

} // namespace skelda::response
