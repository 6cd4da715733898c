/*
 * Supplies types that between them use plain records, unit enums, and variants chosen by key, by a
 * tag member or by trial. A type with its own JSON form describes it in a constexpr json_schema,
 * which is a static member for structs and a free function for enums. Types nest, so a Page
 * decodes through Item into Video or Shelf. The numbers given to unit, newtype, struct_variant and
 * fallback are positions in the std::variant member, so reordering its alternatives means
 * renumbering the schema. The parse and failure templates are the entry points for tests.
 */
#pragma once

// Small records shared by the tests, written as the users of the library write theirs.

#include "json/json.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace json::testing {

struct Continuation {
    std::string token;
    std::optional<std::string> label;
    std::uint32_t count = 0;
    std::vector<std::string> tags;

    friend bool operator==(const Continuation&, const Continuation&) = default;

    static constexpr auto json_schema()
    {
        // The builders differ in how strict they are: the token is required under one of its three
        // names, the label may stay empty, the count can keep its default of 0, and tags that fail
        // to decode do not fail the record.
        return record<Continuation>("Continuation",
                                    required<&Continuation::token>("token", "continuation", "nextToken"),
                                    optional<&Continuation::label>("label"), defaulted<&Continuation::count>("count"),
                                    defaulted_on_error<&Continuation::tags>("tags"));
    }
};

struct Video {
    std::string id;
    // Arrives as a decimal string, so "12" becomes 12; a missing key and null both leave it empty.
    std::optional<std::uint64_t> views;

    friend bool operator==(const Video&, const Video&) = default;

    static constexpr auto json_schema()
    {
        return record<Video>("Video", required<&Video::id>("videoId"),
                             optional<&Video::views, DecimalString>("viewCount"));
    }
};

struct Shelf {
    std::string title;
    // An element that fails to decode is left out and noted in the list's warnings, so one bad
    // video does not fail the shelf.
    ItemSkippingList<Video> videos;

    friend bool operator==(const Shelf&, const Shelf&) = default;

    static constexpr auto json_schema()
    {
        return record<Shelf>("Shelf", required<&Shelf::title>("title"), required<&Shelf::videos>("items"));
    }
};

// Keyed by the renderer key; unknown renderers become Skipped.
struct Item {
    std::variant<Video, Shelf, Skipped> value;

    friend bool operator==(const Item&, const Item&) = default;

    static constexpr auto json_schema()
    {
        // For example, {"shelfRenderer":{"title":"t","items":[]}} selects position 1 and yields a
        // Shelf.
        return keyed<&Item::value>("Item", newtype<0>("videoRenderer"), newtype<1>("shelfRenderer"),
                                   fallback<2>("none"));
    }
};

struct Page {
    ItemSkippingList<Item> contents;
    std::optional<Continuation> next;

    friend bool operator==(const Page&, const Page&) = default;

    static constexpr auto json_schema()
    {
        return record<Page>("Page", required<&Page::contents>("contents"), optional<&Page::next>("continuation"));
    }
};

enum class Style { verified, artist, other };

// An enum cannot have member functions, so the schema is a free function; the unnamed parameter
// serves only to select the overload by type.
constexpr auto json_schema(Style)
{
    // ARTIST and MUSIC both decode to Style::artist, and a name not listed here goes to
    // Style::other.
    return unit_enum<Style>("Style", unit<Style::verified>("VERIFIED"), unit<Style::artist>("ARTIST", "MUSIC"),
                            fallback<Style::other>("none"));
}

enum class Mode { skip, show, disabled };

constexpr auto json_schema(Mode)
{
    // There is no fallback, so a name outside these three has no enumerator to become.
    return unit_enum<Mode>("Mode", unit<Mode::skip>("Skip"), unit<Mode::show>("Show"),
                           unit<Mode::disabled>("Disabled"));
}

// An action-like enum: unit, newtype and struct variants, no fallback.
struct Liked {
    std::string video_id;
    bool liked = false;

    friend bool operator==(const Liked&, const Liked&) = default;

    static constexpr auto json_schema()
    {
        // The first argument names the type; the JSON key "SetLiked" comes from the schema of
        // Action.
        return variant_record<Liked>("Action::SetLiked", required<&Liked::video_id>("video_id"),
                                     required<&Liked::liked>("liked"));
    }
};

// Needs no schema: it carries no data and is used through unit, where the name alone identifies
// it.
struct Refresh {
    friend bool operator==(const Refresh&, const Refresh&) = default;
};

struct Action {
    // The last alternative is itself an enum, so {"SetMode":"Show"} yields Mode::show.
    std::variant<Refresh, std::string, Liked, Mode> value;

    friend bool operator==(const Action&, const Action&) = default;

    static constexpr auto json_schema()
    {
        return keyed<&Action::value>("Action", unit<0>("Refresh"), newtype<1>("Open"), struct_variant<2>("SetLiked"),
                                     newtype<3>("SetMode"));
    }
};

// Tried in order: a browse form, then a bare token.
struct BrowseTarget {
    std::string browse_id;

    friend bool operator==(const BrowseTarget&, const BrowseTarget&) = default;

    static constexpr auto json_schema()
    {
        return record<BrowseTarget>("BrowseTarget", required<&BrowseTarget::browse_id>("browseId")).object_only();
    }
};

struct Endpoint {
    // The order is the priority: input that satisfies both forms becomes a BrowseTarget.
    std::variant<BrowseTarget, Continuation> value;

    friend bool operator==(const Endpoint&, const Endpoint&) = default;

    static constexpr auto json_schema() { return untagged<&Endpoint::value>("Endpoint"); }
};

struct Header {
    std::string text;

    friend bool operator==(const Header&, const Header&) = default;

    static constexpr auto json_schema()
    {
        return variant_record<Header>("Section::Header", required<&Header::text>("text"));
    }
};

struct Section {
    std::variant<Refresh, Header, Continuation, Skipped> value;

    friend bool operator==(const Section&, const Section&) = default;

    static constexpr auto json_schema()
    {
        // The tag sits beside the payload, as in {"type":"header","text":"t"}, which yields a
        // Header. An unlisted tag becomes Skipped.
        return tagged<&Section::value>("Section", "type", unit<0>("empty"), struct_variant<1>("header"),
                                       newtype<2>("more"), fallback<3>("other"));
    }
};

struct StrictSection {
    std::variant<Refresh, Header, Continuation> value;

    friend bool operator==(const StrictSection&, const StrictSection&) = default;

    static constexpr auto json_schema()
    {
        // Has the same three tags as Section but no fallback, so an unlisted one has no
        // alternative to land in.
        return tagged<&StrictSection::value>("StrictSection", "type", unit<0>("empty"), struct_variant<1>("header"),
                                             newtype<2>("more"));
    }
};

// The result holds either a value or an Error, so test it before dereferencing.
template <class T>
std::expected<T, Error> parse(std::string_view text)
{
    return decode_document<T>(text);
}

// The error text of a document that must fail.
template <class T>
std::string failure(std::string_view text)
{
    auto result = decode_document<T>(text);
    // Calling error() on a success is undefined, so an unexpected success returns a marker that
    // shows up in the failed comparison.
    if (result) return "(decoded)";
    return result.error().message;
}

} // namespace json::testing
