#pragma once

#include <cstdint>
#include <string_view>

namespace skelda {

// Interface language, by its position in the service's list; written as its `hl` code.
enum class InterfaceLanguage : std::uint8_t {};
// Content country, by its position in the service's list; written as its `gl` code.
enum class ContentCountry : std::uint8_t {};

inline constexpr InterfaceLanguage language_en{14};
inline constexpr ContentCountry country_us{102};
inline constexpr std::size_t interface_language_count = 83;
inline constexpr std::size_t content_country_count = 110;

std::string_view language_code(InterfaceLanguage language);
std::string_view country_code(ContentCountry country);

} // namespace skelda
