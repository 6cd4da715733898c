#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace re2 {
class RE2;
}

namespace skelda::util {

// The client version on a service-worker script or page ("2.20241216.05.00"), digits and
// dots only, so that it can go into a header as it stands.
const re2::RE2& client_version_regex();
// The visitor data on a page: URL-safe Base64, percent-encoded padding allowed.
const re2::RE2& visitor_data_regex();
// The visitor data an InnerTube reply hands out in its `responseContext`.
const re2::RE2& reply_visitor_data_regex();

// Capture group `group` of the first match in `text`; none when the pattern does not match.
std::optional<std::string> get_cg_from_regex(const re2::RE2& pattern, std::string_view text, int group);

} // namespace skelda::util
