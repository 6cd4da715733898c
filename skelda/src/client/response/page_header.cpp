#include "skelda/response/page_header.hpp"

#include "client/response/text_codecs.hpp"

#include "json/enums.hpp"
#include "json/record.hpp"

namespace skelda::response {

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
    return schema.decode(value, out);
}

json::Status PhMetadataRow::json_decode(const json::Value& value, PhMetadataRow& out)
{
    static constexpr auto schema = json::record<PhMetadataRow>(
        "PhMetadataRow", json::required<&PhMetadataRow::metadata_parts>("metadataParts"));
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
