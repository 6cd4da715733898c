#include "backend/live/live_mapping.hpp"

#include <base/unicode.hpp>
#include <base/utf8.hpp>

#include <array>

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

std::string on_image_origin(std::string url, const ServiceEndpoints& endpoints)
{
    static constexpr std::array<std::string_view, 4> service_hosts{"https://i.ytimg.com/", "https://i9.ytimg.com/",
                                                                   "https://yt3.ggpht.com/",
                                                                   "https://yt3.googleusercontent.com/"};
    if (endpoints.image_origin == ServiceEndpoints{}.image_origin) return url;
    for (std::string_view host : service_hosts) {
        if (url.starts_with(host)) return endpoints.image_origin + url.substr(host.size() - 1);
    }
    return url;
}

} // namespace ambro::backend::live
