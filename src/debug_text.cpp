/*
 * Renders strings and records as readable debug text: quoted escapes one string, while a record
 * collects fields through raw and ends with finish, which moves the text out and so must come
 * last.
 */
#include "debug_text.hpp"

namespace ambro {

std::string quoted(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                out += fmt::format("\\u{{{:x}}}", static_cast<unsigned>(c));
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

DebugRecord& DebugRecord::raw(std::string_view name, std::string_view rendered)
{
    out_ += has_fields_ ? ", " : " { ";
    has_fields_ = true;
    out_ += name;
    out_ += ": ";
    out_ += rendered;
    return *this;
}

std::string DebugRecord::finish()
{
    if (has_fields_) out_ += " }";
    return std::move(out_);
}

} // namespace ambro
