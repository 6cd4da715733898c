/*
 * Turns trees into JSON text, compact or indented, and copies parsed values into trees. `dump`
 * runs a fresh `Writer`, which visits the tree recursively, passes the depth down for the
 * indentation and collects the text in one string. `compact_text` goes from a `Value` through
 * `to_tree` to the compact form, so it treats repeated keys as the writer does. A negative indent
 * stands for the compact form throughout.
 */
#include "json/writer.hpp"

#include "json/lists.hpp"

#include "base/utf8.hpp"
#include "string_escape.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace json {
namespace {

// Invalid UTF-8 becomes U+FFFD: the text must read back.
void write_string(std::string& out, std::string_view text)
{
    // Valid text is escaped straight from the view; only invalid text pays for a repaired copy.
    if (base::utf8::is_valid(text)) {
        detail::append_escaped(out, text);
        return;
    }
    detail::append_escaped(out, base::utf8::to_lossy(text));
}

void write_double(std::string& out, double value)
{
    // nlohmann's shortest round-trip form ("2.0", "1e+100"); not finite has no JSON form.
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    out += nlohmann::json(value).dump();
}

// A repeated key keeps its first place and takes the later value: for each distinct key, the
// index of its first member and of its last.
struct Slot {
    std::size_t first;
    std::size_t last;
};

// For the keys a, b, a the slots are {0, 2} and {1, 1}: a is written first with the value of
// member 2, then b.
std::vector<Slot> distinct_keys(const Tree::Object& members)
{
    std::vector<Slot> slots;
    slots.reserve(members.size());
    // The map's keys are views into `members`, which must stay unchanged while the map is in use.
    std::unordered_map<std::string_view, std::size_t> slot_of;
    slot_of.reserve(members.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
        // `slots.size()` is the index the new slot will get; for a key already seen, the map keeps
        // the old index and `it` leads to it.
        auto [it, inserted] = slot_of.try_emplace(members[i].key, slots.size());
        if (inserted)
            slots.push_back({i, i});
        else
            slots[it->second].last = i;
    }
    return slots;
}

class Writer {
public:
    explicit Writer(int indent) : indent_(indent) {}

    void value(const Tree& tree, int depth)
    {
        // The type held by the tree selects the overload below. Scalars ignore the depth;
        // containers call back into `value` one level deeper.
        std::visit([&](const auto& v) { scalar_or_container(v, depth); }, tree.value);
    }

    // Moves the text out, so it is called once, after the last value is written.
    std::string take() { return std::move(out_); }

private:
    void scalar_or_container(std::nullptr_t, int) { out_ += "null"; }
    void scalar_or_container(bool v, int) { out_ += v ? "true" : "false"; }
    void scalar_or_container(std::int64_t v, int) { out_ += std::to_string(v); }
    void scalar_or_container(std::uint64_t v, int) { out_ += std::to_string(v); }
    void scalar_or_container(double v, int) { write_double(out_, v); }
    void scalar_or_container(const std::string& v, int) { write_string(out_, v); }

    void scalar_or_container(const Tree::Array& items, int depth)
    {
        // An empty container stays on one line in the indented form as well.
        if (items.empty()) {
            out_ += "[]";
            return;
        }
        out_ += '[';
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (i > 0) out_ += ',';
            break_line(depth + 1);
            value(items[i], depth + 1);
        }
        // The closing bracket goes on its own line at the depth of the container, not of its
        // items.
        break_line(depth);
        out_ += ']';
    }

    void scalar_or_container(const Tree::Object& members, int depth)
    {
        if (members.empty()) {
            out_ += "{}";
            return;
        }
        std::vector<Slot> slots = distinct_keys(members);
        out_ += '{';
        for (std::size_t i = 0; i < slots.size(); ++i) {
            if (i > 0) out_ += ',';
            break_line(depth + 1);
            write_string(out_, members[slots[i].first].key);
            out_ += indent_ < 0 ? ":" : ": ";
            value(members[slots[i].last].value, depth + 1);
        }
        break_line(depth);
        out_ += '}';
    }

    void break_line(int depth)
    {
        // Does nothing in the compact form, so containers can call it without asking which form is
        // written. With an indent of 2, depth 2 starts the line with 4 spaces.
        if (indent_ < 0) return;
        out_ += '\n';
        out_.append(static_cast<std::size_t>(depth * indent_), ' ');
    }

    int indent_;
    std::string out_;
};

std::string dump(const Tree& tree, int indent)
{
    Writer writer(indent);
    writer.value(tree, 0);
    return writer.take();
}

} // namespace

// Copies strings and keys, so the tree does not depend on the parsed document. Repeated keys are
// kept here and merged only when the tree is written.
Tree to_tree(const Value& value)
{
    switch (value.kind()) {
    case Kind::null: return Tree{nullptr};
    case Kind::boolean: return Tree{value.boolean()};
    case Kind::integer:
        // Only numbers above the signed maximum are held as unsigned; all others become signed, so
        // 5 is an `int64_t` in the tree.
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
    // Reached only if the kind is none of the listed ones.
    return Tree{nullptr};
}

std::string write_compact(const Tree& tree) { return dump(tree, -1); }

std::string write_pretty(const Tree& tree) { return dump(tree, 2); }

std::string compact_text(const Value& value) { return write_compact(to_tree(value)); }

// Quotes the whole element, however long, whereas `dropped_item_warning` goes through
// `warning_text`, which cuts at a limit.
Warning skipped_item_warning(const Value& element)
{
    return Warning{"error deserializing item: " + compact_text(element)};
}

} // namespace json
