#include "util/regex.hpp"

#include <re2/re2.h>

#include <vector>

namespace skelda::util {

const re2::RE2& client_version_regex()
{
    // The key may sit inside a JSON string of the page, with its quotes escaped.
    static const re2::RE2 pattern(
        R"re(INNERTUBE_CONTEXT_CLIENT_VERSION\\?"\s*:\s*\\?"([0-9]{1,3}(?:\.[0-9]{1,10}){1,4})\\?")re");
    return pattern;
}

const re2::RE2& reply_visitor_data_regex()
{
    static const re2::RE2 pattern(R"re("visitorData"\s*:\s*"([A-Za-z0-9_%=-]{1,512})")re");
    return pattern;
}

const re2::RE2& visitor_data_regex()
{
    static const re2::RE2 pattern(R"re(\\?"VISITOR_DATA\\?"\s*:\s*\\?"([A-Za-z0-9_%=-]{1,512})\\?")re");
    return pattern;
}

std::optional<std::string> get_cg_from_regex(const re2::RE2& pattern, std::string_view text, int group)
{
    if (group < 0 || group > pattern.NumberOfCapturingGroups()) return std::nullopt;
    std::vector<re2::StringPiece> groups(static_cast<std::size_t>(group) + 1);
    if (!pattern.Match(re2::StringPiece(text.data(), text.size()), 0, text.size(), re2::RE2::UNANCHORED, groups.data(),
                       group + 1)) {
        return std::nullopt;
    }
    const auto& piece = groups[static_cast<std::size_t>(group)];
    if (piece.data() == nullptr) return std::nullopt;
    return std::string(piece.data(), piece.size());
}

} // namespace skelda::util
