/*
 * Decodes a channel reply: its header, tabs, metadata, microformat and alerts. decode_channel is
 * the entry point for a whole reply body, and Channel::json_decode handles the top-level object
 * and then refuses one that carries no channel data. The other decoders each describe one nested
 * object. How a field is declared decides how much damage a bad part does: a required one fails
 * its object, while one marked defaulted_on_error is dropped and the rest is kept.
 */
#include "skelda/response/channel.hpp"

#include "client/response/alert_list.hpp"

#include "json/document.hpp"
#include "json/record.hpp"

namespace skelda::response::channel {

json::Status TabContent::json_decode(const json::Value& value, TabContent& out)
{
    // The two layouts are independent and both tolerate errors, so a tab with neither of them
    // still decodes. Readers must be ready to find no content.
    static constexpr auto schema = json::record<TabContent>(
        "TabContent", json::defaulted_on_error<&TabContent::section_list_renderer>("sectionListRenderer"),
        json::defaulted_on_error<&TabContent::rich_grid_renderer>("richGridRenderer"));
    return schema.decode(value, out);
}

json::Status ChannelTabWebCommandMetadata::json_decode(const json::Value& value, ChannelTabWebCommandMetadata& out)
{
    static constexpr auto schema = json::record<ChannelTabWebCommandMetadata>(
        "ChannelTabWebCommandMetadata", json::required<&ChannelTabWebCommandMetadata::url>("url"));
    return schema.decode(value, out);
}

json::Status ChannelTabCommandMetadata::json_decode(const json::Value& value, ChannelTabCommandMetadata& out)
{
    static constexpr auto schema = json::record<ChannelTabCommandMetadata>(
        "ChannelTabCommandMetadata",
        json::required<&ChannelTabCommandMetadata::web_command_metadata>("webCommandMetadata"));
    return schema.decode(value, out);
}

json::Status ChannelTabEndpoint::json_decode(const json::Value& value, ChannelTabEndpoint& out)
{
    static constexpr auto schema = json::record<ChannelTabEndpoint>(
        "ChannelTabEndpoint", json::required<&ChannelTabEndpoint::command_metadata>("commandMetadata"));
    return schema.decode(value, out);
}

json::Status TabRenderer::json_decode(const json::Value& value, TabRenderer& out)
{
    static constexpr auto schema =
        json::record<TabRenderer>("TabRenderer", json::defaulted<&TabRenderer::content>("content"),
                                  json::optional<&TabRenderer::endpoint>("endpoint"));
    return schema.decode(value, out);
}

json::Status TabRendererWrap::json_decode(const json::Value& value, TabRendererWrap& out)
{
    // Both keys fill the same field, so code that walks the tabs need not care whether a tab came
    // as tabRenderer or as expandableTabRenderer.
    static constexpr auto schema = json::record<TabRendererWrap>(
        "TabRendererWrap", json::required<&TabRendererWrap::tab_renderer>("tabRenderer", "expandableTabRenderer"));
    return schema.decode(value, out);
}

json::Status ChannelMetadataRenderer::json_decode(const json::Value& value, ChannelMetadataRenderer& out)
{
    // Only the vanity URL may be missing. An object without title, externalId or description
    // fails, even though Channel itself can do without the whole metadata member.
    static constexpr auto schema = json::record<ChannelMetadataRenderer>(
        "ChannelMetadataRenderer", json::required<&ChannelMetadataRenderer::title>("title"),
        json::required<&ChannelMetadataRenderer::external_id>("externalId"),
        json::required<&ChannelMetadataRenderer::description>("description"),
        json::optional<&ChannelMetadataRenderer::vanity_channel_url>("vanityChannelUrl"));
    return schema.decode(value, out);
}

json::Status Metadata::json_decode(const json::Value& value, Metadata& out)
{
    static constexpr auto schema = json::record<Metadata>(
        "Metadata", json::required<&Metadata::channel_metadata_renderer>("channelMetadataRenderer"));
    return schema.decode(value, out);
}

json::Status MicroformatDataRenderer::json_decode(const json::Value& value, MicroformatDataRenderer& out)
{
    static constexpr auto schema = json::record<MicroformatDataRenderer>(
        "MicroformatDataRenderer", json::defaulted<&MicroformatDataRenderer::tags>("tags"));
    return schema.decode(value, out);
}

json::Status Microformat::json_decode(const json::Value& value, Microformat& out)
{
    static constexpr auto schema = json::record<Microformat>(
        "Microformat", json::required<&Microformat::microformat_data_renderer>("microformatDataRenderer"));
    return schema.decode(value, out);
}

json::Status Channel::json_decode(const json::Value& value, Channel& out)
{
    // The header may fail without failing the channel. Alerts go through AlertList, which returns
    // success for whatever it is given, so they cannot fail it either.
    static constexpr auto schema = json::record<Channel>(
        "Channel", json::defaulted_on_error<&Channel::header>("header"), json::optional<&Channel::contents>("contents"),
        json::optional<&Channel::metadata>("metadata"), json::optional<&Channel::microformat>("microformat"),
        json::defaulted<&Channel::alerts, AlertList>("alerts"),
        json::defaulted<&Channel::response_context>("responseContext"));
    // The check below reads the fields of out, so it makes sense only after a successful decode.
    if (auto status = schema.decode(value, out); !status) return status;
    // A reply with nothing of a channel (a bare `responseContext`, or some other reply) is no
    // empty channel.
    if (!out.header && !out.contents && !out.metadata && !out.alerts) {
        // For example, {"responseContext": {}} leaves all four fields unset and ends here, and so
        // does a reply with only a microformat, which is not tested. {"alerts": []} passes,
        // because an empty list is still a set optional. By now out has been written to, so a
        // caller must go by the status and not by the contents of out.
        return std::unexpected(json::missing_field("contents"));
    }
    return {};
}

// Malformed JSON and the refusal of a reply with no channel data reach the caller the same way, as
// a json::Error in place of the Channel.
std::expected<Channel, json::Error> decode_channel(json::DocumentText body)
{
    return json::decode_document<Channel>(body);
}

} // namespace skelda::response::channel
