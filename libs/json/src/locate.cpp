/*
 * Finds the line and column of a decoding error by walking the JSON text again along the error's
 * path. `locate_error` keeps a position that is already set, otherwise picks what to look for from
 * the message, and falls back on `locate`, which takes the end of the value at the path. Each
 * search uses a fresh `Walker`, whose single position only moves forward, and the offset it
 * returns lies one past the last byte of the key or value found. The walk checks no more syntax
 * than it needs to find its way, so it relies on text that is well formed.
 */
#include "json/locate.hpp"

#include "base/utf8.hpp"
#include "syntax_check.hpp"
#include "text_scan.hpp"

#include <string>

namespace json {
namespace {

// Walks well-formed JSON text; every step returns false on anything unexpected.
class Walker {
public:
    explicit Walker(std::string_view text) : text_(text) {}

    // Enters one container per path step, a string naming a member and a number an item, then
    // skips the value reached. An empty path therefore gives the end of the root value.
    std::optional<std::size_t> end_of(std::span<const PathStep> path)
    {
        skip_whitespace();
        for (const PathStep& step : path) {
            bool entered = std::holds_alternative<std::string>(step) ? enter_member(std::get<std::string>(step))
                                                                     : enter_item(std::get<std::size_t>(step));
            if (!entered) return std::nullopt;
        }
        if (!skip_value()) return std::nullopt;
        return pos_;
    }

    // End of the `occurrence`-th key named `wanted` (of the first key when `wanted` is null) of
    // the object that `path` leads to.
    std::optional<std::size_t> key_end(std::span<const PathStep> path, const std::string* wanted, int occurrence)
    {
        skip_whitespace();
        for (const PathStep& step : path) {
            bool entered = std::holds_alternative<std::string>(step) ? enter_member(std::get<std::string>(step))
                                                                     : enter_item(std::get<std::size_t>(step));
            if (!entered) return std::nullopt;
        }
        if (!expect('{')) return std::nullopt;
        skip_whitespace();
        // Counts only the keys equal to `wanted`; with a null `wanted` the first key returns at
        // once and the count is not used.
        int seen = 0;
        while (!at_end() && text_[pos_] == '"') {
            std::string key;
            if (!read_string(&key)) return std::nullopt;
            if (!wanted || (key == *wanted && ++seen == occurrence)) return pos_;
            // After the last member a `}` stands where the comma is expected, so this line also
            // ends the search when the key is not there.
            if (!expect(':') || !skip_value() || !expect(',')) return std::nullopt;
            skip_whitespace();
        }
        return std::nullopt;
    }

private:
    bool at_end() const { return pos_ >= text_.size(); }

    void skip_whitespace()
    {
        while (!at_end() && detail::is_whitespace(text_[pos_])) ++pos_;
    }

    bool expect(char c)
    {
        skip_whitespace();
        if (at_end() || text_[pos_] != c) return false;
        ++pos_;
        return true;
    }

    // Leaves the position at the start of the member's value.
    bool enter_member(const std::string& wanted)
    {
        if (!expect('{')) return false;
        skip_whitespace();
        while (!at_end() && text_[pos_] == '"') {
            std::string key;
            if (!read_string(&key) || !expect(':')) return false;
            skip_whitespace();
            if (key == wanted) return true;
            if (!skip_value() || !expect(',')) return false;
            skip_whitespace();
        }
        return false;
    }

    // Skips `wanted` items with their commas: for index 2 in `[5,6,7]` it passes `5,` and `6,` and
    // stops at the 7. An index past the end fails, either at a missing comma or at the closing
    // bracket.
    bool enter_item(std::size_t wanted)
    {
        if (!expect('[')) return false;
        for (std::size_t index = 0; index < wanted; ++index) {
            if (!skip_value() || !expect(',')) return false;
        }
        skip_whitespace();
        return !at_end() && text_[pos_] != ']';
    }

    bool skip_value()
    {
        skip_whitespace();
        if (at_end()) return false;
        char c = text_[pos_];
        if (c == '"') return read_string(nullptr);
        if (c == '{' || c == '[') return skip_container();
        std::size_t start = pos_;
        // Takes the characters that numbers, `true`, `false` and `null` are made of, without
        // checking their order. A comma, a bracket or whitespace ends the run, and an empty run
        // means that no value stands here.
        while (!at_end() && (detail::is_digit(text_[pos_]) ||
                             std::string_view("+-.eEtrufalsn").find(text_[pos_]) != std::string_view::npos)) {
            ++pos_;
        }
        return pos_ > start;
    }

    // Strings hold no structure, so counting brackets outside them finds the end.
    bool skip_container()
    {
        // In `[{"a":"]"}]` the depth goes 1, 2, 1, 0, as the bracket inside the string is not
        // counted. The caller has seen an opening bracket at the position, so the depth is at
        // least 1 before the first decrement.
        std::size_t depth = 0;
        while (!at_end()) {
            char c = text_[pos_];
            if (c == '"') {
                if (!read_string(nullptr)) return false;
                continue;
            }
            ++pos_;
            if (c == '{' || c == '[') ++depth;
            if ((c == '}' || c == ']') && --depth == 0) return true;
        }
        return false;
    }

    // Expects the position on the opening quote and leaves it after the closing one. With a null
    // `out` the string is only skipped; otherwise its decoded bytes are appended.
    bool read_string(std::string* out)
    {
        ++pos_;
        while (!at_end()) {
            char c = text_[pos_++];
            if (c == '"') return true;
            if (c != '\\') {
                if (out) out->push_back(c);
                continue;
            }
            if (at_end()) return false;
            char escape = text_[pos_++];
            if (escape == 'u') {
                if (!read_escaped_code_point(out)) return false;
                continue;
            }
            // The escaped character is already consumed, which is what keeps an escaped quote from
            // ending the string.
            if (!out) continue;
            switch (escape) {
            case 'b': out->push_back('\b'); break;
            case 'f': out->push_back('\f'); break;
            case 'n': out->push_back('\n'); break;
            case 'r': out->push_back('\r'); break;
            case 't': out->push_back('\t'); break;
            // The quote, the backslash and the slash stand for themselves.
            default: out->push_back(escape); break;
            }
        }
        return false;
    }

    std::optional<char32_t> hex4()
    {
        // The position never passes the end of the text, so the subtraction cannot wrap.
        if (text_.size() - pos_ < 4) return std::nullopt;
        char32_t code = 0;
        for (int i = 0; i < 4; ++i) {
            int digit = detail::hex_value(text_[pos_++]);
            if (digit < 0) return std::nullopt;
            code = code * 16 + static_cast<char32_t>(digit);
        }
        return code;
    }

    bool read_escaped_code_point(std::string* out)
    {
        auto code = hex4();
        if (!code) return false;
        if (*code >= 0xD800 && *code <= 0xDBFF && text_.substr(pos_, 2) == "\\u") {
            pos_ += 2;
            auto low = hex4();
            if (!low) return false;
            code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
        }
        if (out) base::utf8::append(*out, *code);
        return true;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

} // namespace

std::optional<Position> locate(std::string_view text, std::span<const PathStep> path)
{
    auto end = Walker(text).end_of(path);
    // A value found has at least one byte, so the subtraction cannot wrap. In `{"a": 12}` the
    // value at `a` ends before offset 8, so offset 7 is reported as column 8.
    if (!end) return std::nullopt;
    // The reader stands on the value's last byte, which is the column it reports.
    return detail::position_at(text, *end - 1);
}

namespace {
std::optional<std::string> backquoted_after(std::string_view message, std::string_view prefix)
{
    if (!message.starts_with(prefix)) return std::nullopt;
    std::string_view rest = message.substr(prefix.size());
    std::size_t close = rest.find('`');
    if (close == std::string_view::npos) return std::nullopt;
    return std::string(rest.substr(0, close));
}
} // namespace

std::optional<Position> locate_error(std::string_view text, const Error& error)
{
    if (error.position) return error.position;
    // A streaming reader reports an unknown variant right after the variant's key, and a
    // duplicate field right after the repeated key; everything else after the failing value.
    std::optional<std::size_t> key;
    if (error.message.starts_with("unknown variant")) {
        // The variant's key is the first one of the object at the path. If a plain string stands
        // there instead, no key is found and the end of that string is used.
        key = Walker(text).key_end(error.path, nullptr, 1);
    } else if (auto name = backquoted_after(error.message, "duplicate field `")) {
        // The second occurrence is the repeated one: in `{"a":1,"a":2}` its closing quote is at
        // offset 9, hence column 10.
        key = Walker(text).key_end(error.path, &*name, 2);
    }
    if (key) return detail::position_at(text, *key - 1);
    return locate(text, error.path);
}

} // namespace json
