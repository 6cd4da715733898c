/*
 * Maps the variants onto libsodium's constants and leaves the conversion to it; the work here is
 * sizing the buffers and rejecting text that was only partly read.
 */
#include "base/base64.hpp"

#include <sodium.h>

namespace base::base64 {
namespace {

int sodium_variant(Variant variant)
{
    switch (variant) {
    case Variant::Standard: return sodium_base64_VARIANT_ORIGINAL;
    case Variant::StandardNoPadding: return sodium_base64_VARIANT_ORIGINAL_NO_PADDING;
    case Variant::UrlSafe: return sodium_base64_VARIANT_URLSAFE;
    case Variant::UrlSafeNoPadding: return sodium_base64_VARIANT_URLSAFE_NO_PADDING;
    }
    return sodium_base64_VARIANT_ORIGINAL;
}

} // namespace

std::string encode(ByteView bytes, Variant variant)
{
    int v = sodium_variant(variant);
    std::string out(sodium_base64_encoded_len(bytes.size(), v), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), v);
    out.resize(out.size() - 1); // the terminating NUL
    return out;
}

std::expected<Bytes, std::string> decode(std::string_view text, Variant variant)
{
    // An upper bound: seven unpadded characters give 7 / 4 * 3 + 3 = 6 bytes of room for the 5
    // they hold.
    Bytes out(text.size() / 4 * 3 + 3);
    std::size_t length = 0;
    const char* end = nullptr;
    // Given an end pointer, libsodium stops at the first foreign character and still reports
    // success, so the end must be compared with the text's end.
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                          sodium_variant(variant)) != 0 ||
        end != text.data() + text.size()) {
        return std::unexpected("invalid base64 text");
    }
    out.resize(length);
    return out;
}

} // namespace base::base64
