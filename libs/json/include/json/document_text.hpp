#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace json {

// Bytes past the end of a document's text that the reader may read (never use).
inline constexpr std::size_t document_padding = 64;

// The text of a document and how many bytes of its buffer lie past its end: a std::string
// counts its spare capacity. A text with `document_padding` of them is parsed where it lies;
// any other is first copied into a padded buffer, which for a reply of megabytes is a
// noticeable share of decoding it.
class DocumentText {
public:
    DocumentText(std::string_view text) : text_(text) {}
    DocumentText(const char* text) : text_(text) {}
    DocumentText(const std::string& text) : text_(text), spare_(text.capacity() - text.size()) {}

    std::string_view text() const { return text_; }
    bool padded() const { return spare_ >= document_padding; }

private:
    std::string_view text_;
    std::size_t spare_ = 0;
};

} // namespace json
