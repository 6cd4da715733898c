/*
 * Describes the shape of each payload and variant as compile-time tables that the JSON library
 * walks. Decoding starts at ActionHolder or OperationHolder, whose table matches the variant's
 * name and index; the payload is then read by a Decoder specialization that finds its
 * payload_schema by argument-dependent lookup. Positions carry meaning throughout: table index,
 * variant alternative and entry in the name array have to agree. Routes take a path of their own,
 * through RouteHolder and RouteCodec.
 */
#pragma once

// The tables of variant and field names of actions, operations, routes and the enumerations,
// written once and shared by the JSON form and the debug rendering.

#include "actions/action.hpp"
#include "library/vocabulary.hpp"

#include "json/json.hpp"

#include <array>
#include <concepts>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace ambro {

// Pairs names[i] with the enumerator of value i, so names[1] belongs to static_cast<E>(1). This
// holds only if the enumerators count up from 0 without gaps and the names stand in the same
// order.
template <class E, std::size_t Count, std::size_t... Index>
constexpr auto unit_enum_table(std::string_view type, const std::array<std::string_view, Count>& names,
                               std::index_sequence<Index...>)
{
    return json::unit_enum<E>(type, json::unit<static_cast<E>(Index)>(names[Index])...);
}

// The unnamed parameter only selects the overload by type; its value is not read. The table takes
// its length from the name array, so a new name needs a matching enumerator but no change here.
constexpr auto json_schema(SponsorCategory)
{
    return unit_enum_table<SponsorCategory>("SponsorCategory", sponsor_category_names,
                                            std::make_index_sequence<sponsor_category_names.size()>{});
}

constexpr auto json_schema(SponsorMode)
{
    return unit_enum_table<SponsorMode>("SponsorMode", sponsor_mode_names,
                                        std::make_index_sequence<sponsor_mode_names.size()>{});
}

constexpr auto json_schema(SettingFlag)
{
    return unit_enum_table<SettingFlag>("SettingFlag", setting_flag_names,
                                        std::make_index_sequence<setting_flag_names.size()>{});
}

// The JSON table of a route; its value is the route.
struct RouteHolder {
    // The table refers to its value by member pointer, and a variant has no member to point at,
    // hence this wrapper.
    ViewRoute value;
    static constexpr auto json_schema()
    {
        // Indexes 0 to 3, 8 and 9 carry no value and are written as the bare name; 4 to 7 wrap one
        // text value, as in {"Name":"text"}. The template index must match both the position in
        // ViewRoute and the entry in view_route_names.
        return json::keyed<&RouteHolder::value>(
            "ViewRoute", json::unit<0>(view_route_names[0]), json::unit<1>(view_route_names[1]),
            json::unit<2>(view_route_names[2]), json::unit<3>(view_route_names[3]),
            json::newtype<4>(view_route_names[4]), json::newtype<5>(view_route_names[5]),
            json::newtype<6>(view_route_names[6]), json::newtype<7>(view_route_names[7]),
            json::unit<8>(view_route_names[8]), json::unit<9>(view_route_names[9]));
    }
};

// Lets a field of type ViewRoute be decoded through RouteHolder's table. The Navigate payload
// names it explicitly, as the codec of its route field.
struct RouteCodec {
    static json::Status decode(const json::Value& value, ViewRoute& out)
    {
        RouteHolder holder;
        auto status = json::decode_into(value, holder);
        // Assigned whatever the status says, so after an error out holds what the holder was left
        // with, not its former value. Check the status before using it.
        out = std::move(holder.value);
        return status;
    }
};

} // namespace ambro

// The text payload of a route kind is a bare JSON string.
template <class T>
    requires std::same_as<T, ambro::route::Watch> || std::same_as<T, ambro::route::Channel> ||
             std::same_as<T, ambro::route::Playlist> || std::same_as<T, ambro::route::Search>
struct json::Decoder<T> {
    // Reads the string straight into the route's single field, without an object around it. Like
    // RouteCodec, it overwrites out even when decoding fails. A further route kind with a text
    // value has to be added to the constraint above as well as to RouteHolder.
    static json::Status decode(const json::Value& value, T& out)
    {
        std::string text;
        auto status = json::decode_string(value, text);
        out = T{std::move(text)};
        return status;
    }
};

namespace ambro {

// Payload tables are found by tag so that no payload has to be built in a constant expression.
namespace action {
// The tag carries the type only and has no content. These functions have to stay in the payload's
// own namespace: lookup on type_identity<T> searches the namespace of T, which is how the generic
// decoder finds them.
constexpr auto payload_schema(std::type_identity<action::LikeVideo>)
{
    return json::variant_record<action::LikeVideo>("AmbroAction::LikeVideo",
                                                   json::required<&action::LikeVideo::video_id>("video_id"));
}

// The field order is part of the format, because an array is read by position:
// {"video_id":"a","liked":true} and ["a",true] mean the same. Swapping two lines here changes how
// arrays are read.
constexpr auto payload_schema(std::type_identity<action::SetVideoLiked>)
{
    return json::variant_record<action::SetVideoLiked>("AmbroAction::SetVideoLiked",
                                                       json::required<&action::SetVideoLiked::video_id>("video_id"),
                                                       json::required<&action::SetVideoLiked::liked>("liked"));
}

constexpr auto payload_schema(std::type_identity<action::AddToQueue>)
{
    return json::variant_record<action::AddToQueue>("AmbroAction::AddToQueue",
                                                    json::required<&action::AddToQueue::video_id>("video_id"));
}

// Carries the wanted membership, unlike AddToQueue, which names only the video. The resource tree
// fills queued with the opposite of the current state.
constexpr auto payload_schema(std::type_identity<action::SetQueueMembership>)
{
    return json::variant_record<action::SetQueueMembership>(
        "AmbroAction::SetQueueMembership", json::required<&action::SetQueueMembership::video_id>("video_id"),
        json::required<&action::SetQueueMembership::queued>("queued"));
}

// In array form the five values come as owner_id, video_id, watched_at_ms, present, mutation_id.
// Both ids at the start are neighbours, so an exchanged pair would not be noticed by its position.
constexpr auto payload_schema(std::type_identity<action::SetHistoryEntry>)
{
    return json::variant_record<action::SetHistoryEntry>(
        "AmbroAction::SetHistoryEntry", json::required<&action::SetHistoryEntry::owner_id>("owner_id"),
        json::required<&action::SetHistoryEntry::video_id>("video_id"),
        json::required<&action::SetHistoryEntry::watched_at_ms>("watched_at_ms"),
        json::required<&action::SetHistoryEntry::present>("present"),
        json::required<&action::SetHistoryEntry::mutation_id>("mutation_id"));
}

// Not the operation of the same name: operation::ClearHistory is built without fields, while this
// action records the owner, the time and an id of the clearing.
constexpr auto payload_schema(std::type_identity<action::ClearHistory>)
{
    return json::variant_record<action::ClearHistory>(
        "AmbroAction::ClearHistory", json::required<&action::ClearHistory::owner_id>("owner_id"),
        json::required<&action::ClearHistory::cleared_at_ms>("cleared_at_ms"),
        json::required<&action::ClearHistory::clear_id>("clear_id"));
}

constexpr auto payload_schema(std::type_identity<action::ToggleSubscription>)
{
    return json::variant_record<action::ToggleSubscription>(
        "AmbroAction::ToggleSubscription", json::required<&action::ToggleSubscription::channel_id>("channel_id"));
}

// Despite its name, channel_id may hold a stored subscription entry such as a link or handle,
// because the resource tree passes the entry as the library keeps it.
constexpr auto payload_schema(std::type_identity<action::SetSubscription>)
{
    return json::variant_record<action::SetSubscription>(
        "AmbroAction::SetSubscription", json::required<&action::SetSubscription::channel_id>("channel_id"),
        json::required<&action::SetSubscription::subscribed>("subscribed"));
}

// The setting field is a SettingFlag and is written as its name from setting_flag_names, not as a
// number.
constexpr auto payload_schema(std::type_identity<action::SetSetting>)
{
    return json::variant_record<action::SetSetting>("AmbroAction::SetSetting",
                                                    json::required<&action::SetSetting::setting>("setting"),
                                                    json::required<&action::SetSetting::enabled>("enabled"));
}

constexpr auto payload_schema(std::type_identity<action::SetPreferredQuality>)
{
    return json::variant_record<action::SetPreferredQuality>(
        "AmbroAction::SetPreferredQuality", json::required<&action::SetPreferredQuality::quality>("quality"));
}

// Both fields are enumerations read by name, so renaming an entry in either name array changes
// which payloads can be read.
constexpr auto payload_schema(std::type_identity<action::SetSponsorCategory>)
{
    return json::variant_record<action::SetSponsorCategory>(
        "AmbroAction::SetSponsorCategory", json::required<&action::SetSponsorCategory::category>("category"),
        json::required<&action::SetSponsorCategory::mode>("mode"));
}

constexpr auto payload_schema(std::type_identity<action::LikeComment>)
{
    return json::variant_record<action::LikeComment>("AmbroAction::LikeComment",
                                                     json::required<&action::LikeComment::video_id>("video_id"),
                                                     json::required<&action::LikeComment::index>("index"),
                                                     json::required<&action::LikeComment::comment_id>("comment_id"));
}

// The resource tree puts the key from comment_resource_key in comment_id, so no video id or index
// is needed beside it, as LikeComment has.
constexpr auto payload_schema(std::type_identity<action::SetCommentLiked>)
{
    return json::variant_record<action::SetCommentLiked>(
        "AmbroAction::SetCommentLiked", json::required<&action::SetCommentLiked::comment_id>("comment_id"),
        json::required<&action::SetCommentLiked::liked>("liked"));
}

constexpr auto payload_schema(std::type_identity<action::ReplyToComment>)
{
    return json::variant_record<action::ReplyToComment>(
        "AmbroAction::ReplyToComment", json::required<&action::ReplyToComment::video_id>("video_id"),
        json::required<&action::ReplyToComment::index>("index"),
        json::required<&action::ReplyToComment::comment_id>("comment_id"),
        json::required<&action::ReplyToComment::text>("text"));
}

// encode_comment_reply fills these: comment_id is the comment's key, reply_id is derived from key
// and text, and active is true.
constexpr auto payload_schema(std::type_identity<action::SetCommentReply>)
{
    return json::variant_record<action::SetCommentReply>(
        "AmbroAction::SetCommentReply", json::required<&action::SetCommentReply::comment_id>("comment_id"),
        json::required<&action::SetCommentReply::reply_id>("reply_id"),
        json::required<&action::SetCommentReply::text>("text"),
        json::required<&action::SetCommentReply::active>("active"));
}

} // namespace action

namespace operation {
// Operations have their own namespace so that names can recur, as with ClearHistory, and lookup by
// tag still finds the right table. Operations without fields have no function here.
constexpr auto payload_schema(std::type_identity<operation::Share>)
{
    return json::variant_record<operation::Share>("AmbroOperation::Share",
                                                  json::required<&operation::Share::video_id>("video_id"));
}

// The route is a variant, so the field names RouteCodec to reach RouteHolder's table. A route
// without a value gives {"route":"Name"}.
constexpr auto payload_schema(std::type_identity<operation::Navigate>)
{
    return json::variant_record<operation::Navigate>("AmbroOperation::Navigate",
                                                     json::required<&operation::Navigate::route, RouteCodec>("route"));
}

constexpr auto payload_schema(std::type_identity<operation::OpenVideo>)
{
    return json::variant_record<operation::OpenVideo>("AmbroOperation::OpenVideo",
                                                      json::required<&operation::OpenVideo::video_id>("video_id"));
}

constexpr auto payload_schema(std::type_identity<operation::OpenChannel>)
{
    return json::variant_record<operation::OpenChannel>(
        "AmbroOperation::OpenChannel", json::required<&operation::OpenChannel::channel_id>("channel_id"));
}

constexpr auto payload_schema(std::type_identity<operation::OpenPlaylist>)
{
    return json::variant_record<operation::OpenPlaylist>(
        "AmbroOperation::OpenPlaylist", json::required<&operation::OpenPlaylist::playlist_id>("playlist_id"));
}

// Has a table although video_resource lists the action as unavailable, so such a payload can still
// be read.
constexpr auto payload_schema(std::type_identity<operation::Download>)
{
    return json::variant_record<operation::Download>("AmbroOperation::Download",
                                                     json::required<&operation::Download::video_id>("video_id"));
}

constexpr auto payload_schema(std::type_identity<operation::PairDevice>)
{
    return json::variant_record<operation::PairDevice>("AmbroOperation::PairDevice",
                                                       json::required<&operation::PairDevice::invite>("invite"));
}

constexpr auto payload_schema(std::type_identity<operation::ApproveDevice>)
{
    return json::variant_record<operation::ApproveDevice>(
        "AmbroOperation::ApproveDevice", json::required<&operation::ApproveDevice::peer_id>("peer_id"));
}

constexpr auto payload_schema(std::type_identity<operation::RevokeDevice>)
{
    return json::variant_record<operation::RevokeDevice>("AmbroOperation::RevokeDevice",
                                                         json::required<&operation::RevokeDevice::peer_id>("peer_id"));
}

// Names only the video. The owner, time and mutation id that action::SetHistoryEntry requires are
// not part of this request.
constexpr auto payload_schema(std::type_identity<operation::RecordHistory>)
{
    return json::variant_record<operation::RecordHistory>(
        "AmbroOperation::RecordHistory", json::required<&operation::RecordHistory::video_id>("video_id"));
}

constexpr auto payload_schema(std::type_identity<operation::RemoveHistory>)
{
    return json::variant_record<operation::RemoveHistory>(
        "AmbroOperation::RemoveHistory", json::required<&operation::RemoveHistory::video_id>("video_id"));
}

} // namespace operation

} // namespace ambro

// The constraint limits this to types with a payload table. The four text routes have none, so the
// two specializations do not compete for the same type.
template <class T>
    requires requires { payload_schema(std::type_identity<T>{}); }
struct json::Decoder<T> {
    static json::Status decode(const json::Value& value, T& out)
    {
        // Unqualified on purpose: the call is resolved through the tag's namespaces, so tables in
        // action and operation are both found from global scope.
        return payload_schema(std::type_identity<T>{}).decode(value, out);
    }
};

namespace ambro {

// False for types without a payload_schema overload, such as operation::TogglePlayback. Generic
// code can test it before calling for_each_field, which does not compile for such types.
template <class T>
concept HasPayloadSchema = requires { payload_schema(std::type_identity<T>{}); };

// The member pointer is part of the field's type, not a stored value, so it is recovered by
// deduction; the argument itself is not read.
template <auto Member, class Codec, std::size_t AliasCount>
constexpr auto field_member(const json::Field<Member, Codec, AliasCount>&)
{
    return Member;
}

// Calls visit(name, value) for each field of a payload, in declaration order.
template <class T, class Visit>
void for_each_field(const T& payload, Visit&& visit)
{
    // The comma fold runs left to right, which fixes the order of the calls. SetVideoLiked{"a",
    // true} leads to visit("video_id", "a") and then visit("liked", true). The visitor has to
    // accept every field type of the payload.
    std::apply([&](const auto&... field) { (visit(field.name, payload.*field_member(field)), ...); },
               payload_schema(std::type_identity<T>{}).fields);
}

// Wraps the action variant for the same reason as RouteHolder: the table needs a member to point
// at.
struct ActionHolder {
    AmbroAction value;
    static constexpr auto json_schema()
    {
        // Index 9 is the one action without fields, so it is a unit and is written as its bare
        // name; the others take an object named after them. An alternative inserted in the middle
        // shifts the later ones, so both the indexes here and action_names have to follow.
        return json::keyed<&ActionHolder::value>(
            "AmbroAction", json::struct_variant<0>(action_names[0]), json::struct_variant<1>(action_names[1]),
            json::struct_variant<2>(action_names[2]), json::struct_variant<3>(action_names[3]),
            json::struct_variant<4>(action_names[4]), json::struct_variant<5>(action_names[5]),
            json::struct_variant<6>(action_names[6]), json::struct_variant<7>(action_names[7]),
            json::struct_variant<8>(action_names[8]), json::unit<9>(action_names[9]),
            json::struct_variant<10>(action_names[10]), json::struct_variant<11>(action_names[11]),
            json::struct_variant<12>(action_names[12]), json::struct_variant<13>(action_names[13]),
            json::struct_variant<14>(action_names[14]), json::struct_variant<15>(action_names[15]));
    }
};

// The operation counterpart of ActionHolder, with its own name array and numbering.
struct OperationHolder {
    AmbroOperation value;
    static constexpr auto json_schema()
    {
        // Units stand at 0, 1, 9 and 14; the rest need a payload_schema to be decoded. The same
        // positions are used by the bit mask in operation_spec_for, so reordering the variant also
        // changes which operations get class 2.
        return json::keyed<&OperationHolder::value>(
            "AmbroOperation", json::unit<0>(operation_names[0]), json::unit<1>(operation_names[1]),
            json::struct_variant<2>(operation_names[2]), json::struct_variant<3>(operation_names[3]),
            json::struct_variant<4>(operation_names[4]), json::struct_variant<5>(operation_names[5]),
            json::struct_variant<6>(operation_names[6]), json::struct_variant<7>(operation_names[7]),
            json::struct_variant<8>(operation_names[8]), json::unit<9>(operation_names[9]),
            json::struct_variant<10>(operation_names[10]), json::struct_variant<11>(operation_names[11]),
            json::struct_variant<12>(operation_names[12]), json::struct_variant<13>(operation_names[13]),
            json::unit<14>(operation_names[14]));
    }
};

} // namespace ambro
