#include "json/writer.hpp"

#include "json/lists.hpp"

#include <nlohmann/json.hpp>

namespace json {
namespace {

using Ordered = nlohmann::ordered_json;

Ordered to_ordered(const Tree& tree)
{
    struct Convert {
        Ordered operator()(std::nullptr_t) const { return nullptr; }
        Ordered operator()(bool value) const { return value; }
        Ordered operator()(std::int64_t value) const { return value; }
        Ordered operator()(std::uint64_t value) const { return value; }
        Ordered operator()(double value) const { return value; }
        Ordered operator()(const std::string& value) const { return value; }
        Ordered operator()(const Tree::Array& items) const
        {
            Ordered out = Ordered::array();
            for (const Tree& item : items) out.push_back(to_ordered(item));
            return out;
        }
        Ordered operator()(const Tree::Object& members) const
        {
            // A repeated key keeps its first place and takes the later value.
            Ordered out = Ordered::object();
            for (const TreeMember& member : members) out[member.key] = to_ordered(member.value);
            return out;
        }
    };
    return std::visit(Convert{}, tree.value);
}

std::string dump(const Tree& tree, int indent)
{
    try {
        return to_ordered(tree).dump(indent, ' ', false, Ordered::error_handler_t::replace);
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

Tree to_tree(const Value& value)
{
    switch (value.kind()) {
    case Kind::null: return Tree{nullptr};
    case Kind::boolean: return Tree{value.boolean()};
    case Kind::integer:
        if (value.is_unsigned_only()) return Tree{value.uint64()};
        return Tree{value.int64()};
    case Kind::floating: return Tree{value.number()};
    case Kind::string: return Tree{std::string(value.string())};
    case Kind::array: {
        Tree::Array items;
        items.reserve(value.size());
        for (Value item : value.items()) items.push_back(to_tree(item));
        return Tree{std::move(items)};
    }
    case Kind::object: {
        Tree::Object members;
        members.reserve(value.size());
        for (Member member : value.members()) members.push_back({std::string(member.key), to_tree(member.value)});
        return Tree{std::move(members)};
    }
    }
    return Tree{nullptr};
}

std::string write_compact(const Tree& tree) { return dump(tree, -1); }

std::string write_pretty(const Tree& tree) { return dump(tree, 2); }

std::string compact_text(const Value& value) { return write_compact(to_tree(value)); }

Warning skipped_item_warning(const Value& element)
{
    return Warning{"error deserializing item: " + compact_text(element)};
}

} // namespace json
