/*
 * Decodes a trending response: decode_trending parses the whole document text into a Trending,
 * whose schema requires "contents", and returns either that object or the JSON error.
 */
#include "skelda/response/trends.hpp"

#include "json/document.hpp"
#include "json/record.hpp"

namespace skelda::response::trends {

json::Status Trending::json_decode(const json::Value& value, Trending& out)
{
    static constexpr auto schema = json::record<Trending>("Trending", json::required<&Trending::contents>("contents"));
    return schema.decode(value, out);
}

std::expected<Trending, json::Error> decode_trending(json::DocumentText body)
{
    return json::decode_document<Trending>(body);
}

} // namespace skelda::response::trends
