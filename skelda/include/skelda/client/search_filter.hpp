#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace skelda {

enum class SearchSort : std::uint8_t { Rating = 1, Date = 2, Views = 3 };
enum class SearchDate : std::uint8_t { Hour = 1, Day = 2, Week = 3, Month = 4, Year = 5 };
enum class SearchItemType : std::uint8_t { Video = 1, Channel = 2, Playlist = 3 };
enum class SearchLength : std::uint8_t { Short = 1, Long = 2, Medium = 3 };
enum class SearchFeature : std::uint8_t {
    IsHd = 4,
    Subtitles = 5,
    CCommons = 6,
    Is3d = 7,
    IsLive = 8,
    Is4k = 14,
    Is360 = 15,
    IsHdr = 25,
    IsVr180 = 26,
};

struct SearchFilter {
    std::optional<SearchSort> sort;
    std::set<SearchFeature> features;
    std::optional<SearchDate> date;
    std::optional<SearchItemType> item_type;
    std::optional<SearchLength> length;
    bool verbatim = false;

    // The search request's params: the filter as the service's protobuf message, in Base64,
    // percent-encoded as the web client sends it. An empty filter gives the empty text.
    std::string encode() const;
    // "SearchFilter { sort: Some(Views), ... }"
    std::string debug() const;

    friend bool operator==(const SearchFilter&, const SearchFilter&) = default;
};

} // namespace skelda
