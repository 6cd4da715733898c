#include "util/utf16_cursor.hpp"

#include "base/utf8.hpp"

namespace skelda::util {

std::string_view Utf16Cursor::take_until(std::uint64_t position)
{
    std::size_t start = byte_;
    while (unit_ < position && byte_ < text_.size()) {
        // Most texts are mostly ASCII: a byte and a unit each, with no decoding.
        if (static_cast<unsigned char>(text_[byte_]) < 0x80) {
            ++byte_;
            ++unit_;
            continue;
        }
        char32_t code_point = base::utf8::decode_at(text_, byte_);
        unit_ += code_point >= 0x10000 ? 2 : 1;
    }
    return text_.substr(start, byte_ - start);
}

} // namespace skelda::util
