#include "backend/live/live_mapping.hpp"

#include <base/unicode.hpp>
#include <base/utf8.hpp>

namespace ambro::backend::live {

std::string comment_initials(std::string_view author)
{
    std::string text = base::utf8::to_lossy(author);
    std::string initials;
    std::size_t words = 0;
    bool in_word = false;
    std::size_t pos = 0;
    while (pos < text.size() && words < 2) {
        std::size_t start = pos;
        char32_t code_point = base::utf8::decode_at(text, pos);
        if (base::unicode::is_space(code_point)) {
            in_word = false;
            continue;
        }
        if (in_word) continue;
        in_word = true;
        ++words;
        std::string_view first(text.data() + start, pos - start);
        if (first.size() == 1 && first[0] >= 'a' && first[0] <= 'z') {
            initials.push_back(static_cast<char>(first[0] - 'a' + 'A'));
        } else {
            initials.append(first);
        }
    }
    return initials.empty() ? "?" : initials;
}

std::string absolute_url(std::string_view url)
{
    if (url.starts_with("//")) return "https:" + std::string(url);
    return std::string(url);
}

} // namespace ambro::backend::live
