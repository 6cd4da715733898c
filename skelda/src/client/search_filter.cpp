/*
 * Serialises search options into a protobuf message, encoded as base64 and then percent-encoded,
 * and renders the same options as readable text. encode() builds messages from the inside out,
 * because a nested message is preceded by its length and must be complete first. The put_ helpers
 * only append bytes; the field numbers come from encode() and from the SearchFeature values.
 */
#include "skelda/client/search_filter.hpp"

#include <base/base64.hpp>
#include <base/bytes.hpp>

#include <fmt/format.h>

#include <string_view>

namespace skelda {

namespace {

// Protobuf wire format: tags, varints and lengths are base-128 varints (field 16 and up takes
// two bytes for its tag).
void put_varint(std::string& out, std::uint64_t value)
{
    // Low seven bits go first, with the top bit set while more follow: 300 becomes AC 02 in hex.
    // Zero skips the loop and still writes one byte.
    while (value >= 0x80) {
        out.push_back(static_cast<char>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<char>(value));
}

void put_varint_field(std::string& out, std::uint8_t field, std::uint8_t value)
{
    // The low three bits of the tag hold wire type 0, a varint, so field 2 with value 1 gives 10
    // 01 in hex.
    put_varint(out, std::uint64_t{field} << 3);
    put_varint(out, value);
}

void put_message_field(std::string& out, std::uint8_t field, const std::string& message)
{
    // Wire type 2 marks a length-delimited field; the length counts bytes.
    put_varint(out, (std::uint64_t{field} << 3) | 2);
    put_varint(out, message.size());
    out += message;
}

std::string percent_encode_base64(std::string_view text)
{
    std::string out;
    // The extra room is only a hint, as the string grows if more characters need escaping.
    out.reserve(text.size() + 8);
    for (char c : text) {
        switch (c) {
        case '+': out += "%2B"; break;
        case '/': out += "%2F"; break;
        case '=': out += "%3D"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

std::string_view sort_name(SearchSort v)
{
    // Without a default label a compiler can warn about an unnamed enumerator; the final return
    // covers values outside the enum.
    switch (v) {
    case SearchSort::Rating: return "Rating";
    case SearchSort::Date: return "Date";
    case SearchSort::Views: return "Views";
    }
    return "?";
}

std::string_view date_name(SearchDate v)
{
    switch (v) {
    case SearchDate::Hour: return "Hour";
    case SearchDate::Day: return "Day";
    case SearchDate::Week: return "Week";
    case SearchDate::Month: return "Month";
    case SearchDate::Year: return "Year";
    }
    return "?";
}

std::string_view type_name(SearchItemType v)
{
    switch (v) {
    case SearchItemType::Video: return "Video";
    case SearchItemType::Channel: return "Channel";
    case SearchItemType::Playlist: return "Playlist";
    }
    return "?";
}

std::string_view length_name(SearchLength v)
{
    switch (v) {
    case SearchLength::Short: return "Short";
    case SearchLength::Long: return "Long";
    case SearchLength::Medium: return "Medium";
    }
    return "?";
}

std::string_view feature_name(SearchFeature v)
{
    switch (v) {
    case SearchFeature::IsHd: return "IsHd";
    case SearchFeature::Subtitles: return "Subtitles";
    case SearchFeature::CCommons: return "CCommons";
    case SearchFeature::Is3d: return "Is3d";
    case SearchFeature::IsLive: return "IsLive";
    case SearchFeature::Is4k: return "Is4k";
    case SearchFeature::Is360: return "Is360";
    case SearchFeature::IsHdr: return "IsHdr";
    case SearchFeature::IsVr180: return "IsVr180";
    }
    return "?";
}

template <class E, class Name>
std::string option_text(const std::optional<E>& value, Name name)
{
    return value ? fmt::format("Some({})", name(*value)) : std::string("None");
}

} // namespace

// With only a date of numeric value 2, filters is 08 02, message is 12 02 08 02 in hex, and the
// result is EgIIAg%3D%3D.
std::string SearchFilter::encode() const
{
    std::string filters;
    if (date) put_varint_field(filters, 1, static_cast<std::uint8_t>(*date));
    if (item_type) put_varint_field(filters, 2, static_cast<std::uint8_t>(*item_type));
    if (length) put_varint_field(filters, 3, static_cast<std::uint8_t>(*length));
    // For features the enum value is the field number and the payload is a constant 1, so
    // renumbering SearchFeature changes the encoded output.
    for (SearchFeature feature : features) put_varint_field(filters, static_cast<std::uint8_t>(feature), 1);

    std::string message;
    if (sort) put_varint_field(message, 1, static_cast<std::uint8_t>(*sort));
    if (!filters.empty()) put_message_field(message, 2, filters);
    if (verbatim) {
        std::string flags;
        put_varint_field(flags, 1, 1);
        put_message_field(message, 8, flags);
    }
    // No options set gives an empty string, not an encoded empty message.
    if (message.empty()) return {};
    return percent_encode_base64(base::base64::encode(base::as_bytes(std::string_view(message))));
}

std::string SearchFilter::debug() const
{
    std::string feature_list;
    for (SearchFeature feature : features) {
        if (!feature_list.empty()) feature_list += ", ";
        feature_list += feature_name(feature);
    }
    // Doubled braces print as literal ones, so two features appear as {IsHd, Is4k}.
    return fmt::format(
        "SearchFilter {{ sort: {}, features: {{{}}}, date: {}, item_type: {}, length: {}, verbatim: {} }}",
        option_text(sort, sort_name), feature_list, option_text(date, date_name), option_text(item_type, type_name),
        option_text(length, length_name), verbatim);
}

} // namespace skelda
