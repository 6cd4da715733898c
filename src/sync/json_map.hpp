/*
 * Lets any type the JSON layer can decode or encode serve as the value of a string-keyed map, by
 * handing each member's value to that type's own decoder or encoder and stopping at the first one
 * that fails.
 */
#pragma once

// JSON objects as maps from text: duplicate keys keep the last value; written in key order.

#include "json/json.hpp"

#include <map>
#include <string>

namespace json {

template <class V>
struct Decoder<std::map<std::string, V>> {
    static Status decode(const Value& value, std::map<std::string, V>& out)
    {
        if (value.kind() != Kind::object) return std::unexpected(invalid_type(value, "a map"));
        for (Member member : value.members()) {
            V item{};
            // The failing member's key is added to the error, so the message tells where in a
            // nested document the bad value sits.
            if (auto status = decode_into(member.value, item); !status)
                return std::unexpected(at(std::move(status.error()), std::string(member.key)));
            out.insert_or_assign(std::string(member.key), std::move(item));
        }
        return {};
    }
};

template <class V>
struct Encoder<std::map<std::string, V>> {
    static Tree encode(const std::map<std::string, V>& values)
    {
        Tree::Object members;
        members.reserve(values.size());
        for (const auto& [key, item] : values) members.push_back({key, json::encode(item)});
        return Tree{std::move(members)};
    }
};

} // namespace json
