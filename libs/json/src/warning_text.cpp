/*
 * Writes a value as compact JSON for a warning and shortens it to a byte limit. `CompactWriter`
 * appends to the caller's string and stops descending once that string is longer than the limit,
 * so a huge value costs little more than the part shown. `warning_text` then cuts the overshoot
 * and marks the cut with an ellipsis. Members are written as they come, repeated keys included.
 */
#include "json/warning_text.hpp"

#include "json/lists.hpp"

#include "string_escape.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <string_view>

namespace json {
namespace {

constexpr std::string_view ellipsis = "\xE2\x80\xA6";

// Writes until the text passes the limit; the caller cuts the overshoot.
class CompactWriter {
public:
    CompactWriter(std::string& out, std::size_t limit) : out_(out), limit_(limit) {}

    void value(const Value& item)
    {
        if (full()) return;
        switch (item.kind()) {
        case Kind::null: out_ += "null"; break;
        case Kind::boolean: out_ += item.boolean() ? "true" : "false"; break;
        case Kind::integer:
            if (item.is_unsigned_only())
                integer(item.uint64());
            else
                integer(item.int64());
            break;
        case Kind::floating: floating(item.number()); break;
        case Kind::string: string(item.string()); break;
        case Kind::array: array(item); break;
        case Kind::object: object(item); break;
        }
    }

private:
    // Strictly greater, because only a text beyond the limit is cut; one that fills it exactly
    // stays whole.
    bool full() const { return out_.size() > limit_; }

    template <class Integer>
    void integer(Integer number)
    {
        // The longest 64-bit integers take 20 characters, sign included, so the conversion cannot
        // run out of room and its error is ignored.
        std::array<char, 24> digits{};
        auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), number);
        (void)error;
        out_.append(digits.data(), end);
    }

    // The shortest form that reads back, with Python's switch to exponents ("1e+20", "100.0").
    void floating(double number) { out_ += nlohmann::json(number).dump(); }

    // The parser has validated (or repaired) the UTF-8, so only escaping is left to do.
    void string(std::string_view text) { detail::append_escaped(out_, text, limit_); }

    void array(const Value& items)
    {
        out_ += '[';
        bool first = true;
        for (Value item : items.items()) {
            // Leaves the bracket open: the text is past the limit already, and its end will be cut
            // off.
            if (full()) return;
            if (!first) out_ += ',';
            first = false;
            value(item);
        }
        out_ += ']';
    }

    void object(const Value& members)
    {
        out_ += '{';
        bool first = true;
        for (Member member : members.members()) {
            if (full()) return;
            if (!first) out_ += ',';
            first = false;
            string(member.key);
            out_ += ':';
            value(member.value);
        }
        out_ += '}';
    }

    std::string& out_;
    std::size_t limit_;
};

// Cuts at or below `limit` bytes without splitting a UTF-8 sequence.
void cut(std::string& text, std::size_t limit)
{
    // Needs a text longer than `limit`, so that `text[end]` exists. Continuation bytes look like
    // 10xxxxxx; the loop goes back over them to the byte that starts the character, and the resize
    // drops that character whole. With "abcd€" and a limit of 5, `end` goes from 5 to 4 and "abcd"
    // remains. The ellipsis adds 3 bytes on top of the limit.
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    text += ellipsis;
}

} // namespace

std::string warning_text(const Value& value, std::size_t limit)
{
    std::string out;
    CompactWriter(out, limit).value(value);
    if (out.size() > limit) cut(out, limit);
    return out;
}

Warning dropped_item_warning(const Value& element)
{
    return Warning{"error deserializing item: " + warning_text(element)};
}

} // namespace json
