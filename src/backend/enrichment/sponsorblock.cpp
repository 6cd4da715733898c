/*
 * Fetches a video's skip segments and maps the reply into Segment records, next to the category
 * lookups that the request and the mapping both use. fetch_skip_segments checks the id, sends the
 * category list and passes the parsed tree to parse_skip_segments. Elements that cannot be used
 * are dropped one by one, so one bad entry does not cost the rest.
 */
#include "backend/enrichment/sponsorblock.hpp"

#include "backend/enrichment/service_reply.hpp"
#include "backend/lenient_json.hpp"

#include <cmath>

#include <json/writer.hpp>

#include <algorithm>

namespace ambro::backend::enrichment {
namespace {

// Indexed by the numeric value of SponsorCategory, so the rows must stay in enumerator order and a
// new category needs a row here.
constexpr std::array<std::array<std::uint8_t, 3>, 8> category_colors{{
    {0x00, 0xD4, 0x00}, // sponsor
    {0xFF, 0xFF, 0x00}, // selfpromo
    {0xCC, 0x00, 0xFF}, // interaction
    {0x00, 0xFF, 0xFF}, // intro
    {0x02, 0x02, 0xED}, // outro
    {0x00, 0x8F, 0xD6}, // preview
    {0xFF, 0x94, 0x00}, // music_offtopic
    {0x7A, 0x00, 0xFF}, // filler
}};

// Far beyond any video, and small enough that a seek to it in milliseconds stays an integer.
constexpr double max_segment_seconds = 1e9;

bool sound_bounds(const Segment& segment)
{
    return std::isfinite(segment.start) && std::isfinite(segment.end) && segment.start >= 0.0 &&
           segment.start <= segment.end && segment.end <= max_segment_seconds;
}

// Gives none for an unknown category, a segment that is no array, or bounds that sound_bounds
// refuses: [30, 10] is dropped because it ends before it starts.
std::optional<Segment> parse_segment(const json::Tree& element)
{
    auto category = sponsor_category_from_api(text(element, "category"));
    if (!category) return std::nullopt;
    const json::Tree* span = member(element, "segment");
    const auto* bounds = span ? std::get_if<json::Tree::Array>(&span->value) : nullptr;
    if (!bounds) return std::nullopt;
    Segment segment;
    segment.category = *category;
    segment.start = !bounds->empty() && is_number((*bounds)[0]) ? number_of((*bounds)[0]) : 0.0;
    // A missing or non-numeric end falls back to the start, so [12.5] becomes a zero-length
    // segment at 12.5, which sound_bounds accepts.
    segment.end = bounds->size() > 1 && is_number((*bounds)[1]) ? number_of((*bounds)[1]) : segment.start;
    segment.votes = signed_integer(element, "votes");
    if (!sound_bounds(segment)) return std::nullopt;
    return segment;
}

} // namespace

std::string_view sponsor_category_api_name(SponsorCategory category) { return api_key(category); }

std::string_view sponsor_category_label(SponsorCategory category) { return display_label(category); }

std::array<std::uint8_t, 3> sponsor_category_color(SponsorCategory category)
{
    return category_colors[static_cast<std::size_t>(category)];
}

std::optional<SponsorCategory> sponsor_category_from_api(std::string_view name)
{
    return sponsor_category_from_api_key(name);
}

std::string skip_segment_categories()
{
    json::Tree::Array names;
    for (SponsorCategory category : all_sponsor_categories)
        names.push_back(json::Tree{std::string(sponsor_category_api_name(category))});
    return json::write_compact(json::Tree{std::move(names)});
}

std::vector<Segment> parse_skip_segments(const json::Tree& reply)
{
    std::vector<Segment> segments;
    const auto* elements = std::get_if<json::Tree::Array>(&reply.value);
    if (!elements) return segments;
    for (const json::Tree& element : *elements) {
        if (auto segment = parse_segment(element)) segments.push_back(*segment);
    }
    // The sort must be stable to keep reply order among segments with equal starts.
    std::stable_sort(segments.begin(), segments.end(),
                     [](const Segment& a, const Segment& b) { return a.start < b.start; });
    return segments;
}

std::expected<std::vector<Segment>, ServiceError>
fetch_skip_segments(const kesto_net::http::Client& client, std::string_view video_id, const ServiceEndpoints& endpoints)
{
    if (auto checked = check_video_id(video_id); !checked) return std::unexpected(std::move(checked.error()));
    auto response = get_reply(client, endpoints.sponsorblock_origin + "/api/skipSegments",
                              {{"videoID", std::string(video_id)}, {"categories", skip_segment_categories()}});
    if (!response) return std::unexpected(std::move(response.error()));
    // Tested before json_body, which would turn the 404 into a Status error.
    if (response->status == 404) return std::vector<Segment>{};
    auto reply = json_body(*response);
    if (!reply) return std::unexpected(std::move(reply.error()));
    return parse_skip_segments(*reply);
}

} // namespace ambro::backend::enrichment
