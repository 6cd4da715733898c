/*
 * Turns the language and country enums into code strings by using the enum's numeric value as an
 * index into a fixed table. The tables and the enums are tied together only by position, so the
 * order of the entries is the contract. Each lookup checks its index against the table size before
 * reading.
 */
#include "skelda/client/locale.hpp"

#include <array>

namespace skelda {

namespace {

// Entry n must be the code of the enumerator with value n. Too many entries fail to compile, but
// too few would silently leave empty codes at the end. Inserting one before "en" also shifts the
// fallback index 14 below.
constexpr std::array<std::string_view, interface_language_count> language_codes{
    "af", "am",    "ar",    "as", "az",     "be",    "bg", "bn", "bs", "ca",    "cs",    "da",    "de",      "el",
    "en", "en-GB", "en-IN", "es", "es-419", "es-US", "et", "eu", "fa", "fi",    "fil",   "fr",    "fr-CA",   "gl",
    "gu", "hi",    "hr",    "hu", "hy",     "id",    "is", "it", "iw", "ja",    "ka",    "kk",    "km",      "kn",
    "ko", "ky",    "lo",    "lt", "lv",     "mk",    "ml", "mn", "mr", "ms",    "my",    "ne",    "nl",      "no",
    "or", "pa",    "pl",    "pt", "pt-PT",  "ro",    "ru", "si", "sk", "sl",    "sq",    "sr",    "sr-Latn", "sv",
    "sw", "ta",    "te",    "th", "tr",     "uk",    "ur", "uz", "vi", "zh-CN", "zh-HK", "zh-TW", "zu"};

// Same positional rule as the language table; "US" sits at index 102, which country_code uses as
// its fallback.
constexpr std::array<std::string_view, content_country_count> country_codes{
    "AE", "AR", "AT", "AU", "AZ", "BA", "BD", "BE", "BG", "BH", "BO", "BR", "BY", "CA", "CH", "CL", "CO", "CR", "CY",
    "CZ", "DE", "DK", "DO", "DZ", "EC", "EE", "EG", "ES", "FI", "FR", "GB", "GE", "GH", "GR", "GT", "HK", "HN", "HR",
    "HU", "ID", "IE", "IL", "IN", "IQ", "IS", "IT", "JM", "JO", "JP", "KE", "KH", "KR", "KW", "KZ", "LA", "LB", "LI",
    "LK", "LT", "LU", "LV", "LY", "MA", "ME", "MK", "MT", "MX", "MY", "NG", "NI", "NL", "NO", "NP", "NZ", "OM", "PA",
    "PE", "PG", "PH", "PK", "PL", "PR", "PT", "PY", "QA", "RO", "RS", "RU", "SA", "SE", "SG", "SI", "SK", "SN", "SV",
    "TH", "TN", "TR", "TW", "TZ", "UA", "UG", "US", "UY", "VE", "VN", "YE", "ZA", "ZW", "ZZ"};

} // namespace

// A value outside the lists (only a cast can make one) is written as the unlocalized default.
std::string_view language_code(InterfaceLanguage language)
{
    auto index = static_cast<std::size_t>(language);
    return index < language_codes.size() ? language_codes[index] : language_codes[14];
}

std::string_view country_code(ContentCountry country)
{
    auto index = static_cast<std::size_t>(country);
    return index < country_codes.size() ? country_codes[index] : country_codes[102];
}

} // namespace skelda
