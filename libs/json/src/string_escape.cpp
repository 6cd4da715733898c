#include "string_escape.hpp"

namespace json::detail {
namespace {

void append_escape(std::string& out, unsigned char byte)
{
    switch (byte) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default: break;
    }
    static constexpr char hex[] = "0123456789abcdef";
    out += "\\u00";
    out += hex[byte >> 4];
    out += hex[byte & 0x0F];
}

} // namespace

void append_escaped(std::string& out, std::string_view text, std::size_t limit)
{
    auto full = [&] { return out.size() > limit; };
    out += '"';
    // Plain bytes are copied in runs, up to the next byte that needs an escape.
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size() && !full(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x20 && byte != '"' && byte != '\\') continue;
        out.append(text.substr(plain, i - plain));
        append_escape(out, byte);
        plain = i + 1;
    }
    // The rest of the run, or as much of it as fills `out` past the limit.
    if (!full()) out.append(text.substr(plain, limit == std::string::npos ? limit : limit - out.size() + 1));
    out += '"';
}

} // namespace json::detail
