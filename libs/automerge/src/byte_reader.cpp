/*
 * Reads and writes LEB128 numbers and cuts byte strings out of a view the reader does not own.
 * Reads share one cursor, so fields must be asked for in the order they were written. A failed
 * number may already have moved the cursor, so callers give up on an error instead of retrying.
 * Returned views point into the input and are usable only as long as it lives.
 */
#include "byte_reader.hpp"

#include "base/utf8.hpp"

#include <fmt/format.h>

namespace automerge::detail {

Error truncated(std::string_view what)
{
    return {ErrorCode::Truncated, fmt::format("truncated Automerge data: {}", what)};
}

Error malformed(std::string_view what)
{
    return {ErrorCode::Malformed, fmt::format("malformed Automerge data: {}", what)};
}

bool is_utf8(std::string_view text)
{
    // An ASCII prefix cannot end inside a multi-byte sequence, so the full check can start at the
    // first byte above 0x7f.
    std::size_t ascii = 0;
    while (ascii < text.size() && static_cast<unsigned char>(text[ascii]) < 0x80) {
        ++ascii;
    }
    return ascii == text.size() || base::utf8::is_valid(text.substr(ascii));
}

void write_uleb(base::Bytes& out, std::uint64_t value)
{
    // The body runs once even for 0, which takes one zero byte. 300 becomes AC 02: its low seven
    // bits with the continuation bit, then 2.
    do {
        std::uint8_t byte = value & 0x7f;
        value >>= 7;
        if (value != 0) {
            byte |= 0x80;
        }
        out.push_back(byte);
    } while (value != 0);
}

void write_sleb(base::Bytes& out, std::int64_t value)
{
    bool more = true;
    while (more) {
        std::uint8_t byte = static_cast<std::uint8_t>(value) & 0x7f;
        value >>= 7; // arithmetic shift: g++ and clang define it for negative values
        // Stops once the rest is pure sign and bit 6 of this byte shows that sign. So -64 fits in
        // 40, while 64 needs C0 00, since a lone 40 would read back as negative.
        more = !((value == 0 && !(byte & 0x40)) || (value == -1 && (byte & 0x40)));
        if (more) {
            byte |= 0x80;
        }
        out.push_back(byte);
    }
}

std::expected<std::uint64_t, Error> ByteReader::uleb()
{
    std::uint64_t result = 0;
    for (unsigned shift = 0;; shift += 7) {
        if (done()) {
            return std::unexpected(truncated("LEB128 number"));
        }
        std::uint8_t byte = data_[pos_++];
        std::uint64_t part = byte & 0x7f;
        // The tenth byte lands at bit 63, where only one bit is left.
        if (shift == 63 && part > 1) {
            return std::unexpected(malformed("LEB128 number overflows 64 bits"));
        }
        result |= part << shift;
        if (!(byte & 0x80)) {
            return result;
        }
        if (shift == 63) {
            return std::unexpected(malformed("LEB128 number overflows 64 bits"));
        }
    }
}

std::expected<std::int64_t, Error> ByteReader::sleb()
{
    std::uint64_t result = 0;
    unsigned shift = 0;
    std::uint8_t byte = 0;
    do {
        if (done()) {
            return std::unexpected(truncated("LEB128 number"));
        }
        if (shift > 63) {
            return std::unexpected(malformed("LEB128 number overflows 64 bits"));
        }
        byte = data_[pos_++];
        std::uint64_t part = byte & 0x7f;
        if (shift == 63) {
            // Only a sign extension of bit 63 fits in the last byte.
            if (part != 0 && part != 0x7f) {
                return std::unexpected(malformed("LEB128 number overflows 64 bits"));
            }
        }
        result |= part << shift;
        shift += 7;
    } while (byte & 0x80);
    // Bit 6 of the last byte is the sign: 7F gives 127, then the bits above are set and it becomes
    // -1. After ten bytes shift is 70 and no bits are left to fill; shifting by that much would be
    // undefined.
    if (shift < 64 && (byte & 0x40)) {
        result |= ~std::uint64_t{0} << shift;
    }
    return static_cast<std::int64_t>(result);
}

std::expected<std::uint8_t, Error> ByteReader::byte()
{
    if (done()) {
        return std::unexpected(truncated("byte"));
    }
    return data_[pos_++];
}

std::expected<base::ByteView, Error> ByteReader::bytes(std::uint64_t count)
{
    // Compared with what remains, not added to the position, so a huge count cannot wrap around.
    if (count > remaining()) {
        return std::unexpected(truncated("byte string"));
    }
    base::ByteView out = data_.subspan(pos_, count);
    pos_ += count;
    return out;
}

std::expected<base::ByteView, Error> ByteReader::prefixed()
{
    auto length = uleb();
    if (!length) {
        return std::unexpected(length.error());
    }
    return bytes(*length);
}

base::ByteView ByteReader::rest()
{
    base::ByteView out = data_.subspan(pos_);
    pos_ = data_.size();
    return out;
}

} // namespace automerge::detail
