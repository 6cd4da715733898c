/*
 * Gives access to a reply's body as lossy UTF-8 and to its headers by case-insensitive name. The
 * header lookups return views into the Response, which must outlive them.
 */
#include "kesto_net/http/response.hpp"

#include <base/utf8.hpp>

namespace kesto_net::http {

std::string Response::text(std::size_t spare_capacity) const
{
    return base::utf8::to_lossy(base::as_text(body), spare_capacity);
}

std::optional<std::string_view> Response::header(std::string_view name) const
{
    for (const auto& header : headers) {
        // The first match wins; repeated headers need `header_values`.
        if (header_name_equals(header.name, name)) return header.value;
    }
    return std::nullopt;
}

std::vector<std::string_view> Response::header_values(std::string_view name) const
{
    std::vector<std::string_view> values;
    for (const auto& header : headers) {
        if (header_name_equals(header.name, name)) values.push_back(header.value);
    }
    return values;
}

} // namespace kesto_net::http
