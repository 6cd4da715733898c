#pragma once

#include "json/decode.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace json {

struct TreeMember;

// An owned JSON value: what a record keeps of a value it does not interpret, and what the
// writer serialises. Objects keep their members in insertion order, duplicates included.
struct Tree {
    using Array = std::vector<Tree>;
    using Object = std::vector<TreeMember>;
    std::variant<std::nullptr_t, bool, std::int64_t, std::uint64_t, double, std::string, Array, Object> value;

    friend bool operator==(const Tree&, const Tree&) = default;
};

struct TreeMember {
    std::string key;
    Tree value;

    friend bool operator==(const TreeMember&, const TreeMember&) = default;
};

Tree to_tree(const Value& value);

// Any JSON value decodes as a Tree.
template <>
struct Decoder<Tree> {
    static Status decode(const Value& value, Tree& out)
    {
        out = to_tree(value);
        return {};
    }
};

} // namespace json
