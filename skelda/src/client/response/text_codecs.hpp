#pragma once

#include "skelda/response/text_conversion.hpp"

#include "json/decode.hpp"
#include "json/error.hpp"

#include <cstddef>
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

// A strict array whose every element goes through `Codec`.
template <class Codec>
struct ListOf {
    template <class T>
    static json::Status decode(const json::Value& value, std::vector<T>& out)
    {
        if (value.kind() != json::Kind::array) return std::unexpected(json::invalid_type(value, "a sequence"));
        out.clear();
        out.reserve(value.size());
        std::size_t index = 0;
        for (json::Value element : value.items()) {
            if (auto status = Codec::decode(element, out.emplace_back()); !status) {
                return std::unexpected(json::at(std::move(status.error()), index));
            }
            ++index;
        }
        return {};
    }
};

using JoinedTextList = ListOf<JoinedText>;

struct TextList : NullableCodec<TextList> {
    using NullableCodec::decode;
    static json::Status decode(const json::Value& value, std::vector<std::string>& out);
};

struct FirstTextComponent : NullableCodec<FirstTextComponent> {
    using NullableCodec::decode;
    static json::Status decode(const json::Value& value, model::TextComponent& out);
};

// One component per run; a text without runs gives none.
struct RunComponents : NullableCodec<RunComponents> {
    using NullableCodec::decode;
    static json::Status decode(const json::Value& value, model::TextComponents& out);
};

struct AttributedComponents : NullableCodec<AttributedComponents> {
    using NullableCodec::decode;
    static json::Status decode(const json::Value& value, model::TextComponents& out);
};

struct AttributedString : NullableCodec<AttributedString> {
    using NullableCodec::decode;
    static json::Status decode(const json::Value& value, std::string& out);
};

struct FirstAttributedComponent : NullableCodec<FirstAttributedComponent> {
    using NullableCodec::decode;
    static json::Status decode(const json::Value& value, model::TextComponent& out);
};

// The first component that links somewhere, else the first: a byline such as "by Ferris Talks"
// links only the name.
struct LinkedAttributedComponent : NullableCodec<LinkedAttributedComponent> {
    using NullableCodec::decode;
    static json::Status decode(const json::Value& value, model::TextComponent& out);
};

} // namespace skelda::response
