/*
 * Finds the line and column for a JSON decoding error that carries only a path. The path is
 * followed from the document's root to the failing value by a small scanner over the raw text, and
 * the wording of the error message then decides which byte counts as the end of reading. That byte
 * offset is finally turned into a line and column by counting from the start. The scanner does no
 * syntax checks of its own, so the text must be the same document that was parsed successfully
 * before.
 */
#include "json_error_position.hpp"

#include "base/utf8.hpp"

#include <charconv>
#include <cstddef>
#include <string>

namespace ambro {

namespace {

// Walks a document that the reader has already accepted, so the syntax is known to be valid.
class Walker {
public:
    explicit Walker(std::string_view text) : text_(text) {}

    std::size_t skip_space(std::size_t pos) const
    {
        while (pos < text_.size() &&
               (text_[pos] == ' ' || text_[pos] == '\t' || text_[pos] == '\n' || text_[pos] == '\r')) {
            ++pos;
        }
        return pos;
    }

    // End (one past the closing quote) of the string starting at `pos`.
    std::size_t string_end(std::size_t pos) const
    {
        // The first increment steps over the opening quote, so pos must point at it.
        for (++pos; pos < text_.size(); ++pos) {
            if (text_[pos] == '\\') {
                ++pos;
            } else if (text_[pos] == '"') {
                return pos + 1;
            }
        }
        return text_.size();
    }

    // End of the value starting at `pos`, without recursion.
    std::size_t value_end(std::size_t pos) const
    {
        if (pos >= text_.size()) return pos;
        if (text_[pos] == '"') return string_end(pos);
        if (text_[pos] != '[' && text_[pos] != '{') {
            while (pos < text_.size() && !is_delimiter(text_[pos])) ++pos;
            return pos;
        }
        // One counter serves both bracket kinds, since in valid JSON they are properly nested. In
        // [1,{"a":2}] it goes 1, 2, 1, 0 and the result is 11, one past the last bracket.
        std::size_t depth = 0;
        while (pos < text_.size()) {
            char c = text_[pos];
            if (c == '"') {
                // Strings are jumped over whole, because brackets inside them must not change the
                // depth.
                pos = string_end(pos);
                continue;
            }
            if (c == '[' || c == '{') ++depth;
            if ((c == ']' || c == '}') && --depth == 0) return pos + 1;
            ++pos;
        }
        return pos;
    }

    // Decoded text of the string starting at `pos`.
    std::string string_at(std::size_t pos) const
    {
        // This is the index of the closing quote, so the loop stops just before it.
        std::size_t end = string_end(pos) - 1;
        std::string out;
        for (std::size_t i = pos + 1; i < end; ++i) {
            if (text_[i] != '\\') {
                out += text_[i];
                continue;
            }
            char escape = text_[++i];
            switch (escape) {
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                // Here i is at the 'u' and the digits are the next four bytes. Adding 4 leaves i
                // on the last digit, and the loop's own increment moves past it.
                char32_t unit = hex4(i + 1);
                i += 4;
                // A low surrogate escape takes the six bytes i + 1 to i + 6, which must lie before
                // the closing quote.
                if (unit >= 0xD800 && unit < 0xDC00 && i + 6 < end && text_[i + 1] == '\\' && text_[i + 2] == 'u') {
                    char32_t low = hex4(i + 3);
                    if (low >= 0xDC00 && low < 0xE000) {
                        // Joins a surrogate pair into one code point: D83D and DE00 give 0x10000 +
                        // 0xF400 + 0x200 = 0x1F600.
                        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                        i += 6;
                    }
                }
                base::utf8::append(out, unit);
                break;
            }
            // The remaining escapes, quote, backslash and slash, stand for themselves.
            default: out += escape;
            }
        }
        return out;
    }

    struct MemberSpan {
        std::size_t key = 0;   // the key's opening quote
        std::size_t value = 0; // the value's first byte
    };

    // Calls visit(member) for each member of the object at `pos` until it answers true.
    template <class Visit>
    std::optional<MemberSpan> find_member(std::size_t pos, Visit&& visit) const
    {
        pos = skip_space(pos + 1);
        while (pos < text_.size() && text_[pos] == '"') {
            // The + 1 steps over the colon, with space allowed on both sides. In {"a" : 1} the key
            // is at 1, the colon at 5 and the value at 7.
            MemberSpan member{pos, skip_space(skip_space(string_end(pos)) + 1)};
            if (visit(member)) return member;
            pos = skip_space(value_end(member.value));
            if (pos < text_.size() && text_[pos] == ',') pos = skip_space(pos + 1);
        }
        return std::nullopt;
    }

    // Start of the element `index` of the array at `pos`.
    std::optional<std::size_t> element(std::size_t pos, std::size_t index) const
    {
        pos = skip_space(pos + 1);
        // Stops at the closing bracket, so an index past the last element, or an empty array,
        // gives nothing.
        for (std::size_t i = 0; pos < text_.size() && text_[pos] != ']'; ++i) {
            if (i == index) return pos;
            pos = skip_space(value_end(pos));
            if (pos < text_.size() && text_[pos] == ',') pos = skip_space(pos + 1);
        }
        return std::nullopt;
    }

    // Answers NUL past the end, so callers can compare with a bracket without checking bounds
    // first.
    char at(std::size_t pos) const { return pos < text_.size() ? text_[pos] : '\0'; }

private:
    static bool is_delimiter(char c)
    {
        return c == ',' || c == ']' || c == '}' || c == ' ' || c == '\t' || c == '\n' || c == '\r';
    }

    char32_t hex4(std::size_t pos) const
    {
        unsigned value = 0;
        std::from_chars(text_.data() + pos, text_.data() + pos + 4, value, 16);
        return value;
    }

    // Only a view: the document has to outlive the walker.
    std::string_view text_;
};

// Line and column after `end` bytes have been read: the column counts the bytes read on the line.
json::Position position_after(std::string_view text, std::size_t end)
{
    json::Position position{1, 0};
    for (std::size_t i = 0; i < end && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++position.line;
            position.column = 0;
        } else {
            ++position.column;
        }
    }
    return position;
}

// Start of the value that `path` leads to.
std::optional<std::size_t> follow(const Walker& walker, const std::vector<json::PathStep>& path)
{
    // An empty path stays here, at the root value after any leading space.
    std::size_t pos = walker.skip_space(0);
    for (const json::PathStep& step : path) {
        if (const auto* index = std::get_if<std::size_t>(&step)) {
            if (walker.at(pos) != '[') return std::nullopt;
            auto found = walker.element(pos, *index);
            if (!found) return std::nullopt;
            pos = *found;
            continue;
        }
        if (walker.at(pos) != '{') return std::nullopt;
        const std::string& key = std::get<std::string>(step);
        // A decoder fails inside the first occurrence of a key: a second one is refused unread.
        auto member =
            walker.find_member(pos, [&](const Walker::MemberSpan& m) { return walker.string_at(m.key) == key; });
        if (!member) return std::nullopt;
        pos = member->value;
    }
    return pos;
}

// The prefix must include the opening backquote. With the prefix used below, a message starting
// "duplicate field `id`" gives id.
std::optional<std::string> backquoted_name(std::string_view message, std::string_view prefix)
{
    if (!message.starts_with(prefix)) return std::nullopt;
    std::string_view rest = message.substr(prefix.size());
    std::size_t close = rest.find('`');
    if (close == std::string_view::npos) return std::nullopt;
    return std::string(rest.substr(0, close));
}

} // namespace

std::optional<json::Position> stream_position(std::string_view text, const json::Error& error)
{
    if (error.position) return error.position;
    Walker walker(text);
    auto start = follow(walker, error.path);
    if (!start) return std::nullopt;
    std::size_t pos = *start;
    const std::string& message = error.message;

    if (message.starts_with("unknown variant") && walker.at(pos) == '{') {
        // The visitor accepts at once, which picks the first member, whose key names the variant.
        // An empty object has none and falls through to the end of the value.
        auto first = walker.find_member(pos, [](const Walker::MemberSpan&) { return true; });
        if (first) return position_after(text, walker.string_end(first->key));
    }
    if (auto name = backquoted_name(message, "duplicate field `"); name && walker.at(pos) == '{') {
        int seen = 0;
        auto second = walker.find_member(pos, [&](const Walker::MemberSpan& m) {
            // The name is compared first, so only matching keys are counted. Keys are decoded
            // before the comparison, so one spelled with escapes still matches.
            return walker.string_at(m.key) == *name && ++seen == 2;
        });
        if (second) return position_after(text, walker.string_end(second->key));
    }
    // The general case: the end of the failing value, which for an object or array is just past
    // its closing bracket.
    return position_after(text, walker.value_end(pos));
}

} // namespace ambro
