/*
 * Checks, repairs, encodes and decodes UTF-8. One routine judges the sequence at a position and
 * answers with a signed length, positive for well-formed and negative for broken; validation,
 * repair and decoding all advance by it, so they agree on where a sequence ends. Counting only
 * looks at the byte patterns and relies on valid text.
 */
#include "base/utf8.hpp"

namespace base::utf8 {
namespace {

// The range applies to the first continuation byte; later ones may be anything from 0x80 to 0xBF.
struct Lead {
    int continuation_bytes;
    unsigned char lower;
    unsigned char upper;
};

// Length and the allowed range of the first continuation byte, which excludes overlong
// forms, surrogates and code points above U+10FFFF. A zero length marks a bad lead byte.
constexpr Lead lead_of(unsigned char byte)
{
    if (byte >= 0xC2 && byte <= 0xDF) return {1, 0x80, 0xBF};
    if (byte == 0xE0) return {2, 0xA0, 0xBF};
    // Must come before the wider 0xE1 to 0xEF test, which would also match 0xED and let surrogates
    // through.
    if (byte == 0xED) return {2, 0x80, 0x9F};
    if (byte >= 0xE1 && byte <= 0xEF) return {2, 0x80, 0xBF};
    if (byte == 0xF0) return {3, 0x90, 0xBF};
    if (byte == 0xF4) return {3, 0x80, 0x8F};
    if (byte >= 0xF1 && byte <= 0xF3) return {3, 0x80, 0xBF};
    return {0, 0, 0};
}

// Length of the well-formed sequence at `pos`, or the length of its maximal invalid prefix
// negated (at least 1) when it is broken.
long sequence_at(std::string_view bytes, std::size_t pos)
{
    auto first = static_cast<unsigned char>(bytes[pos]);
    if (first < 0x80) return 1;
    Lead lead = lead_of(first);
    if (lead.continuation_bytes == 0) return -1;
    std::size_t next = pos + 1;
    unsigned char lower = lead.lower;
    unsigned char upper = lead.upper;
    for (int i = 0; i < lead.continuation_bytes; ++i, ++next) {
        // Text that ends too early counts the bytes present: E2 82 at the end gives -2.
        if (next >= bytes.size()) return -static_cast<long>(next - pos);
        auto byte = static_cast<unsigned char>(bytes[next]);
        // The offending byte is not counted, since it may start a sequence of its own: E2 82 41
        // gives -2 and leaves the 41 to be read next.
        if (byte < lower || byte > upper) return -static_cast<long>(next - pos);
        // The narrowed range was for the first continuation byte only.
        lower = 0x80;
        upper = 0xBF;
    }
    return static_cast<long>(next - pos);
}

} // namespace

std::size_t valid_prefix(std::string_view bytes)
{
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        long length = sequence_at(bytes, pos);
        if (length < 0) break;
        pos += static_cast<std::size_t>(length);
    }
    return pos;
}

bool is_valid(std::string_view bytes) { return valid_prefix(bytes) == bytes.size(); }

std::string to_lossy(std::string_view bytes, std::size_t spare_capacity)
{
    std::string out;
    // Only a first estimate: a single bad byte grows to the three bytes of U+FFFD, so the buffer
    // may have to grow and the spare room is then not assured.
    out.reserve(bytes.size() + spare_capacity);
    for (std::size_t pos = 0; pos < bytes.size();) {
        long length = sequence_at(bytes, pos);
        if (length > 0) {
            out.append(bytes.substr(pos, static_cast<std::size_t>(length)));
            pos += static_cast<std::size_t>(length);
        } else {
            append(out, replacement_character);
            // A broken sequence has a length of at least 1 when negated, so the loop always moves
            // forward.
            pos += static_cast<std::size_t>(-length);
        }
    }
    return out;
}

void append(std::string& out, char32_t cp)
{
    // Surrogates and values past the Unicode range have no UTF-8 form. The branches below split
    // the rest into groups of six bits: U+00E9 becomes 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = replacement_character;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

char32_t decode_at(std::string_view text, std::size_t& pos)
{
    // The caller must keep pos below text.size(); there is no check for the end here.
    auto first = static_cast<unsigned char>(text[pos]);
    long length = sequence_at(text, pos);
    if (length <= 0) {
        pos += static_cast<std::size_t>(length < 0 ? -length : 1);
        return replacement_character;
    }
    // The shift leaves just the lead byte's payload bits: the mask is 0x1F for two bytes, 0x0F for
    // three and 0x07 for four.
    char32_t cp = length == 1 ? first : first & (0x7F >> length);
    for (long i = 1; i < length; ++i) {
        cp = (cp << 6) | (static_cast<unsigned char>(text[pos + static_cast<std::size_t>(i)]) & 0x3F);
    }
    pos += static_cast<std::size_t>(length);
    return cp;
}

std::size_t code_point_count(std::string_view text)
{
    std::size_t count = 0;
    for (unsigned char byte : text) {
        // Continuation bytes look like 10xxxxxx; counting the others counts the sequences.
        if ((byte & 0xC0) != 0x80) ++count;
    }
    return count;
}

std::string_view slice_code_points(std::string_view text, std::size_t start, std::size_t count)
{
    std::size_t pos = 0;
    // Code points differ in length, so the start is found by decoding from the front, and the cost
    // grows with the offset. Running out of text leaves pos at the end, which makes the slice
    // empty.
    for (std::size_t skipped = 0; skipped < start && pos < text.size(); ++skipped) {
        decode_at(text, pos);
    }
    std::size_t begin = pos;
    for (std::size_t taken = 0; taken < count && pos < text.size(); ++taken) {
        decode_at(text, pos);
    }
    return text.substr(begin, pos - begin);
}

} // namespace base::utf8
