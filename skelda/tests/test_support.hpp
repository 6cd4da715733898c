#pragma once

#include "json/document.hpp"

#include <fstream>
#include <sstream>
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
    std::ifstream file(std::string(AMBRO_SOURCE_DIR) + "/skelda/tests/fixtures/" + std::string(name), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace skelda::testing
