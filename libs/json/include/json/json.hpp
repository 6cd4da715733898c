#pragma once

// JSON records for every JSON input of the program, and the writer.
//
// A record type declares its field table once, one line per field; decoding follows serde's
// rules: keys matched exactly (aliases too), unknown keys skipped, a repeated field refused with
// "duplicate field `x`", the first missing required field reported as "missing field `x`", and
// an array decoded by position ("invalid length 1, expected struct Thumbnail with 3 elements").
//
//   struct Thumbnail {
//       std::string url;
//       std::uint32_t width = 0;
//       std::optional<std::string> label;
//       std::uint64_t views = 0;
//
//       static constexpr auto json_schema()
//       {
//           return json::record<Thumbnail>("Thumbnail",
//               json::required<&Thumbnail::url>("url", "thumbnailUrl"),   // name, aliases...
//               json::defaulted<&Thumbnail::width>("width"),              // absent: stays 0
//               json::optional<&Thumbnail::label>("label"),               // absent or null: none
//               json::defaulted_on_error<&Thumbnail::views, json::DecimalString>("viewCount"));
//       }
//   };
//
//   struct Item {  // {"videoRenderer": {...}} | {"shelfRenderer": {...}} | anything else
//       std::variant<VideoRenderer, Shelf, json::Skipped> value;
//       static constexpr auto json_schema()
//       {
//           return json::keyed<&Item::value>("Item", json::newtype<0>("videoRenderer"),
//               json::newtype<1>("shelfRenderer"), json::fallback<2>("none"));
//       }
//   };
//   struct Endpoint {  // the first alternative that decodes
//       std::variant<BrowseEndpoint, WatchEndpoint> value;
//       static constexpr auto json_schema() { return json::untagged<&Endpoint::value>("Endpoint"); }
//   };
//   enum class Style { verified, artist, other };  // from strings, unknown ones -> other
//   constexpr auto json_schema(Style) { return json::unit_enum<Style>("Style",
//       json::unit<Style::verified>("BADGE_STYLE_TYPE_VERIFIED"),
//       json::unit<Style::artist>("BADGE_STYLE_TYPE_VERIFIED_ARTIST"), json::fallback<Style::other>("none")); }
//
//   json::ItemSkippingList<Item> items;   // drops bad elements, keeps "error deserializing item: {json}"
//   auto page = json::decode_document<Page>(body);  // std::expected<Page, json::Error>
//
// Other types decode through a specialisation of json::Decoder<T> or a static
// `Status json_decode(const json::Value&, T&)`.
//
// Writing: json::encode(value) builds a json::Tree from the same tables (fields in declaration
// order, enums in the form they are read in); json::write_compact / json::write_pretty print it.

#include "json/decimal.hpp"
#include "json/decode.hpp"
#include "json/document.hpp"
#include "json/document_text.hpp"
#include "json/encode.hpp"
#include "json/enums.hpp"
#include "json/error.hpp"
#include "json/lists.hpp"
#include "json/locate.hpp"
#include "json/record.hpp"
#include "json/tree.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"
