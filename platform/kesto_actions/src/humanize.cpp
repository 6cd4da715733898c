#include "kesto_actions/humanize.hpp"

#include "base/ascii.hpp"

namespace kesto_actions {
namespace {

using base::ascii::is_lower;
using base::ascii::is_upper;
using base::ascii::to_lower;
using base::ascii::to_upper;

} // namespace

std::string humanize_identifier(std::string_view identifier)
{
    std::string out;
    for (std::size_t i = 0; i < identifier.size(); ++i) {
        char c = identifier[i];
        if (c == '_' || c == '-' || c == ' ') {
            if (!out.empty() && out.back() != ' ') out.push_back(' ');
            continue;
        }
        // A word starts at a capital after a lower-case letter, or at the last capital of a run
        // that a lower-case letter follows ("HTTPServer" → "http server").
        bool starts_word = is_upper(c) && i > 0 &&
                           (is_lower(identifier[i - 1]) ||
                            (is_upper(identifier[i - 1]) && i + 1 < identifier.size() && is_lower(identifier[i + 1])));
        if (starts_word && !out.empty() && out.back() != ' ') out.push_back(' ');
        out.push_back(to_lower(c));
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    if (!out.empty()) out.front() = to_upper(out.front());
    return out;
}

} // namespace kesto_actions
