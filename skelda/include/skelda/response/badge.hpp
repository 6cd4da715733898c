/*
 * Gives the small decoded nodes for icons, channel badges and alerts that larger replies embed.
 * Each wrapper struct mirrors one level of JSON nesting and has its own json_decode, which writes
 * to the out parameter and returns a status.
 */
#pragma once

#include "skelda/response/text_conversion.hpp"

#include "json/decode.hpp"

#include <cstdint>

namespace skelda::response {

enum class IconType : std::uint8_t { Check, OfficialArtistBadge, Like };

struct Icon {
    // Starts as Check, a valid icon, so the value alone does not show whether anything was
    // decoded.
    IconType icon_type = IconType::Check;

    friend bool operator==(const Icon&, const Icon&) = default;
    static json::Status json_decode(const json::Value& value, Icon& out);
};

enum class ChannelBadgeStyle : std::uint8_t { Verified, VerifiedArtist };

struct ChannelBadgeRenderer {
    // A default badge already reads as Verified. Use one only after its decode succeeded, or an
    // owner would appear verified without cause.
    ChannelBadgeStyle style = ChannelBadgeStyle::Verified;

    friend bool operator==(const ChannelBadgeRenderer&, const ChannelBadgeRenderer&) = default;
    static json::Status json_decode(const json::Value& value, ChannelBadgeRenderer& out);
};

// Marks an owner as verified; any other badge style fails to decode.
struct ChannelBadge {
    ChannelBadgeRenderer metadata_badge_renderer;

    friend bool operator==(const ChannelBadge&, const ChannelBadge&) = default;
    static json::Status json_decode(const json::Value& value, ChannelBadge& out);
};

struct Alert {
    TextBox alert_renderer;

    friend bool operator==(const Alert&, const Alert&) = default;
    static json::Status json_decode(const json::Value& value, Alert& out);
};

} // namespace skelda::response
