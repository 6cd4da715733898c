#include "skelda/model/text_component.hpp"

namespace skelda::model {

std::string to_plaintext_yt_host(const richtext::RichText& text, std::string_view origin)
{
    std::string plain;
    for (const TextComponent& component : text) {
        // A site-relative link reads better as a full address than as its shortened label.
        if (component.link && component.link->kind == Link::Kind::Web && component.link->target.starts_with("/")) {
            plain.append(origin);
            plain.append(component.link->target);
        } else {
            plain.append(component.text);
        }
    }
    return plain;
}

std::string process_txt_before(const TextComponents& /*built*/, std::string_view text) { return std::string(text); }

} // namespace skelda::model
