/*
 * Decodes the small marks shown beside names (icons and channel badges) and the wrapper of an
 * alert. Two local codecs turn wire strings into enumerators, and the record schemas plug them in
 * as the codecs of iconType and style. The fields are all required, so nothing here falls back to
 * a default: leniency has to come from the type that holds the badge, icon or alert.
 */
#include "skelda/response/badge.hpp"

#include "json/enums.hpp"
#include "json/record.hpp"

namespace skelda::response {
namespace {

struct IconTypeCodec {
    static json::Status decode(const json::Value& value, IconType& out)
    {
        // Matches the wire names directly through the schema, unlike the imageName codec for
        // attachments, which passes its table to a shared helper.
        static constexpr auto schema = json::unit_enum<IconType>(
            "IconType", json::unit<IconType::Check>("CHECK"),
            json::unit<IconType::OfficialArtistBadge>("OFFICIAL_ARTIST_BADGE"), json::unit<IconType::Like>("LIKE"));
        return schema.decode(value, out);
    }
};

struct ChannelBadgeStyleCodec {
    static json::Status decode(const json::Value& value, ChannelBadgeStyle& out)
    {
        static constexpr auto schema = json::unit_enum<ChannelBadgeStyle>(
            "ChannelBadgeStyle", json::unit<ChannelBadgeStyle::Verified>("BADGE_STYLE_TYPE_VERIFIED"),
            json::unit<ChannelBadgeStyle::VerifiedArtist>("BADGE_STYLE_TYPE_VERIFIED_ARTIST"));
        return schema.decode(value, out);
    }
};

} // namespace

json::Status Icon::json_decode(const json::Value& value, Icon& out)
{
    static constexpr auto schema =
        json::record<Icon>("Icon", json::required<&Icon::icon_type, IconTypeCodec>("iconType"));
    return schema.decode(value, out);
}

json::Status ChannelBadgeRenderer::json_decode(const json::Value& value, ChannelBadgeRenderer& out)
{
    static constexpr auto schema = json::record<ChannelBadgeRenderer>(
        "ChannelBadgeRenderer", json::required<&ChannelBadgeRenderer::style, ChannelBadgeStyleCodec>("style"));
    return schema.decode(value, out);
}

json::Status ChannelBadge::json_decode(const json::Value& value, ChannelBadge& out)
{
    static constexpr auto schema = json::record<ChannelBadge>(
        "ChannelBadge", json::required<&ChannelBadge::metadata_badge_renderer>("metadataBadgeRenderer"));
    return schema.decode(value, out);
}

json::Status Alert::json_decode(const json::Value& value, Alert& out)
{
    // A failure here is reported as usual. AlertList is what softens it: when the list as a whole
    // does not decode, it stores an empty list and returns success.
    static constexpr auto schema =
        json::record<Alert>("Alert", json::required<&Alert::alert_renderer>("alertRenderer"));
    return schema.decode(value, out);
}

} // namespace skelda::response
