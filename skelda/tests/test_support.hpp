/*
 * Shortens JSON decoding and fixture loading for the tests: parse keeps the whole result so fields
 * can be read, while error_of reduces it to one string that tables of cases can compare.
 */
#pragma once

#include "test_support/files.hpp"
#include "json/document.hpp"

#include <string>
#include <string_view>

namespace skelda::testing {

template <class T>
auto parse(std::string_view text)
{
    return json::decode_document<T>(text);
}

// The error message, or "decoded" when the text decodes.
template <class T>
std::string error_of(std::string_view text)
{
    auto result = json::decode_document<T>(text);
    return result ? std::string("decoded") : result.error().message;
}

inline std::string fixture(std::string_view name)
{
    return test_support::read_file(std::filesystem::path(AMBRO_SOURCE_DIR) / "skelda/tests/fixtures" / name);
}

} // namespace skelda::testing
