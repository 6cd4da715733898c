/*
 * Asks the branding service about one video and reduces its reply to at most one title and one
 * thumbnail address. The fetch checks the id, gets the reply and parses its JSON, passing on the
 * first error; picking from the parsed tree then needs no network. Titles and thumbnails go
 * through the same scoring, so votes and locks weigh alike for both.
 */
#include "backend/enrichment/dearrow.hpp"

#include "backend/enrichment/service_reply.hpp"
#include "backend/lenient_json.hpp"
#include "library/remote_text_bounds.hpp"

#include <kesto_net/http/form.hpp>

#include <fmt/format.h>

#include <limits>

namespace ambro::backend::enrichment {
namespace {

// Lifts a locked entry over unlocked ones with ordinary vote counts: locked at -5 votes scores
// 999995 and beats unlocked at 900.
constexpr std::int64_t locked_bonus = 1'000'000;

// The best-scoring element that passes `eligible`; a later one wins ties.
template <class Eligible>
const json::Tree* best_candidate(const json::Tree& reply, std::string_view key, Eligible eligible)
{
    const json::Tree* list = member(reply, key);
    const auto* elements = list ? std::get_if<json::Tree::Array>(&list->value) : nullptr;
    if (!elements) return nullptr;
    const json::Tree* best = nullptr;
    std::int64_t best_score = 0;
    for (const json::Tree& element : *elements) {
        auto score = dearrow_title_score(element);
        if (!score || !eligible(element)) continue;
        // The null test lets the first eligible entry in whatever its score, since a locked one
        // can still be below the initial 0.
        if (!best || *score >= best_score) {
            best = &element;
            best_score = *score;
        }
    }
    return best;
}

} // namespace

// No score means the entry must not be used: it is marked as the original, or is unlocked with
// negative votes. A missing lock flag counts as unlocked.
std::optional<std::int64_t> dearrow_title_score(const json::Tree& entry)
{
    if (boolean(entry, "original") == true) return std::nullopt;
    std::int64_t votes = signed_integer(entry, "votes");
    auto locked = boolean(entry, "locked");
    if (!locked) return votes >= 0 ? std::optional(votes) : std::nullopt;
    if (!*locked && votes < 0) return std::nullopt;
    if (!*locked) return votes;
    std::int64_t score = 0;
    // A vote count near the top of the range saturates, as signed overflow would be undefined.
    if (__builtin_add_overflow(votes, locked_bonus, &score)) score = std::numeric_limits<std::int64_t>::max();
    return score;
}

Branding parse_branding(const json::Tree& reply, std::string_view video_id, const ServiceEndpoints& endpoints)
{
    Branding branding;
    if (const json::Tree* title = best_candidate(reply, "titles", [](const json::Tree&) { return true; })) {
        if (const json::Tree* value = member(*title, "title")) {
            if (const auto* text = std::get_if<std::string>(&value->value))
                branding.title = bounded_text(*text, max_line_code_points);
        }
    }
    // Requiring a numeric timestamp here is what lets the address below dereference that member
    // unchecked.
    const json::Tree* thumbnail = best_candidate(reply, "thumbnails", [](const json::Tree& element) {
        const json::Tree* timestamp = member(element, "timestamp");
        return timestamp && is_number(*timestamp);
    });
    if (thumbnail) {
        branding.thumbnail_url =
            fmt::format("{}/api/v1/getThumbnail?videoID={}&time={}", endpoints.dearrow_thumbnail_origin,
                        kesto_net::http::form_encode(video_id), number_of(*member(*thumbnail, "timestamp")));
    }
    return branding;
}

std::expected<Branding, ServiceError> fetch_branding(const kesto_net::http::Client& client, std::string_view video_id,
                                                     const ServiceEndpoints& endpoints)
{
    if (auto checked = check_video_id(video_id); !checked) return std::unexpected(std::move(checked.error()));
    auto response =
        get_reply(client, endpoints.sponsorblock_origin + "/api/branding", {{"videoID", std::string(video_id)}});
    if (!response) return std::unexpected(std::move(response.error()));
    auto reply = json_body(*response);
    if (!reply) return std::unexpected(std::move(reply.error()));
    return parse_branding(*reply, video_id, endpoints);
}

} // namespace ambro::backend::enrichment
