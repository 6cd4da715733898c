#pragma once

#include "skelda/response/text_conversion.hpp"

#include "json/decode.hpp"

#include <optional>
#include <string>
#include <vector>

namespace skelda::response {

// Field codecs that decode a text shape and store its conversion. `null` gives none where
// the field is optional.
template <class Derived>
struct NullableCodec {
    template <class T>
    static json::Status decode(const json::Value& value, std::optional<T>& out)
    {
        if (value.is_null()) {
            out.reset();
            return {};
        }
        return Derived::decode(value, out.emplace());
    }
};

struct JoinedText : NullableCodec<JoinedText> {
    using NullableCodec::decode;
    static json::Status decode(const json::Value& value, std::string& out);
};

// A strict array of texts, each joined into one string.
struct JoinedTextList {
    static json::Status decode(const json::Value& value, std::vector<std::string>& out);
};

struct TextList : NullableCodec<TextList> {
    using NullableCodec::decode;
    static json::Status decode(const json::Value& value, std::vector<std::string>& out);
};

struct FirstTextComponent : NullableCodec<FirstTextComponent> {
    using NullableCodec::decode;
    static json::Status decode(const json::Value& value, model::TextComponent& out);
};

struct AttributedString : NullableCodec<AttributedString> {
    using NullableCodec::decode;
    static json::Status decode(const json::Value& value, std::string& out);
};

struct FirstAttributedComponent : NullableCodec<FirstAttributedComponent> {
    using NullableCodec::decode;
    static json::Status decode(const json::Value& value, model::TextComponent& out);
};

} // namespace skelda::response
