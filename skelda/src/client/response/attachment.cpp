/*
 * Decodes an icon attached to a run of text, from nested JSON down to a single IconName. Each
 * json_decode describes one object level with a schema, and the levels nest as element, type,
 * imageType, image, sources, then clientResource and imageName. The keys are all required, so a
 * missing one fails the level it belongs to and the status carries the error back up. The schemas
 * are constexpr and keep nothing between calls.
 */
#include "skelda/response/attachment.hpp"

#include "client/response/unit_enum.hpp"

#include "json/record.hpp"

namespace skelda::response {
namespace {

// Serves as the field codec for imageName in ClientResource below, which is the only place where
// this chain reads an actual value.
struct IconNameCodec {
    static json::Status decode(const json::Value& value, IconName& out)
    {
        // Two wire names share one value: AUDIO_BADGE and MUSIC_FILLED both give
        // IconName::AudioBadge, so later code cannot tell which of them was sent.
        static constexpr auto schema = json::unit_enum<IconName>(
            "IconName", json::unit<IconName::CheckCircleFilled>("CHECK_CIRCLE_FILLED"),
            json::unit<IconName::AudioBadge>("AUDIO_BADGE"), json::unit<IconName::AudioBadge>("MUSIC_FILLED"));
        // The schema only supplies the name table; the shared helper does the decoding, so a
        // change in the accepted form of a name belongs there.
        return decode_unit_or_empty_payload(schema, value, out);
    }
};

} // namespace

json::Status ClientResource::json_decode(const json::Value& value, ClientResource& out)
{
    static constexpr auto schema = json::record<ClientResource>(
        "ClientResource", json::required<&ClientResource::image_name, IconNameCodec>("imageName"));
    return schema.decode(value, out);
}

json::Status AttachmentRunElementImageSource::json_decode(const json::Value& value,
                                                          AttachmentRunElementImageSource& out)
{
    static constexpr auto schema = json::record<AttachmentRunElementImageSource>(
        "AttachmentRunElementImageSource",
        json::required<&AttachmentRunElementImageSource::client_resource>("clientResource"));
    return schema.decode(value, out);
}

json::Status AttachmentRunElementImage::json_decode(const json::Value& value, AttachmentRunElementImage& out)
{
    static constexpr auto schema = json::record<AttachmentRunElementImage>(
        "AttachmentRunElementImage", json::required<&AttachmentRunElementImage::sources>("sources"));
    return schema.decode(value, out);
}

json::Status AttachmentRunElementImageType::json_decode(const json::Value& value, AttachmentRunElementImageType& out)
{
    static constexpr auto schema = json::record<AttachmentRunElementImageType>(
        "AttachmentRunElementImageType", json::required<&AttachmentRunElementImageType::image>("image"));
    return schema.decode(value, out);
}

json::Status AttachmentRunElementType::json_decode(const json::Value& value, AttachmentRunElementType& out)
{
    static constexpr auto schema = json::record<AttachmentRunElementType>(
        "AttachmentRunElementType", json::required<&AttachmentRunElementType::image_type>("imageType"));
    return schema.decode(value, out);
}

json::Status AttachmentRunElement::json_decode(const json::Value& value, AttachmentRunElement& out)
{
    static constexpr auto schema =
        json::record<AttachmentRunElement>("AttachmentRunElement", json::required<&AttachmentRunElement::type>("type"));
    return schema.decode(value, out);
}

json::Status AttachmentRun::json_decode(const json::Value& value, AttachmentRun& out)
{
    static constexpr auto schema =
        json::record<AttachmentRun>("AttachmentRun", json::required<&AttachmentRun::element>("element"));
    return schema.decode(value, out);
}

} // namespace skelda::response
