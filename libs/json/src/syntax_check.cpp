/*
 * Checks JSON text by recursive descent and turns byte offsets into lines and columns. `value`
 * looks at the next character and hands over to the method for that kind of value, and arrays and
 * objects call `value` again for their contents. The methods share one position and one report.
 * Each returns false once a fault is recorded, and its callers return at once, so the first fault
 * is the one that stays. Integers too wide for 64 bits are no fault: they are listed and the pass
 * goes on.
 */
#include "syntax_check.hpp"

#include "text_scan.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace json::detail {
namespace {

class Checker {
public:
    Checker(std::string_view text, std::size_t max_depth) : text_(text), max_depth_(max_depth) {}

    SyntaxReport run()
    {
        // Only whitespace may follow the root value. The report is moved out at the end, so a
        // checker serves for one run.
        if (value()) {
            skip_whitespace();
            if (pos_ != text_.size()) fail("trailing characters");
        }
        return std::move(report_);
    }

private:
    bool at_end() const { return pos_ >= text_.size(); }
    char peek() const { return text_[pos_]; }

    // Records the current position as the place of the fault, so callers must stand on the
    // offending byte before they call it. It returns false so that they can return its result
    // directly.
    bool fail(std::string_view message)
    {
        report_.fault = SyntaxFault{std::string(message), pos_};
        return false;
    }

    void skip_whitespace()
    {
        while (!at_end() && is_whitespace(peek())) ++pos_;
    }

    bool value()
    {
        skip_whitespace();
        if (at_end()) return fail("EOF while parsing a value");
        switch (peek()) {
        case '{': return object();
        case '[': return array();
        case '"': return string();
        case 't': return literal("true");
        case 'f': return literal("false");
        case 'n': return literal("null");
        default:
            if (peek() == '-' || is_digit(peek())) return number();
            return fail("expected value");
        }
    }

    bool literal(std::string_view word)
    {
        // The first letter chose the word and is compared again here. A wrong letter is reported
        // where it stands: `trxe` fails at offset 2.
        for (char expected : word) {
            if (at_end()) return fail("EOF while parsing a value");
            if (peek() != expected) return fail("expected ident");
            ++pos_;
        }
        return true;
    }

    bool open_level()
    {
        // The limit is tested before the bracket is consumed, so the fault points at the bracket
        // that opens one level too many. With a limit of 2, `[[[` fails at offset 2. This also
        // bounds the recursion of `value`.
        if (++depth_ > max_depth_) return fail("recursion limit exceeded");
        ++pos_;
        return true;
    }

    bool array()
    {
        if (!open_level()) return false;
        skip_whitespace();
        if (at_end()) return fail("EOF while parsing a list");
        if (peek() == ']') return close_level();
        while (true) {
            if (!value()) return false;
            skip_whitespace();
            if (at_end()) return fail("EOF while parsing a list");
            if (peek() == ']') return close_level();
            if (peek() != ',') return fail("expected `,` or `]`");
            ++pos_;
            skip_whitespace();
            // Tested here because `value` would report the bracket as "expected value". If the
            // text ends after the comma, `value` reports the end instead.
            if (!at_end() && peek() == ']') return fail("trailing comma");
        }
    }

    bool object()
    {
        if (!open_level()) return false;
        skip_whitespace();
        if (at_end()) return fail("EOF while parsing an object");
        if (peek() == '}') return close_level();
        while (true) {
            skip_whitespace();
            if (at_end()) return fail("EOF while parsing an object");
            if (peek() != '"') return fail("key must be a string");
            if (!string()) return false;
            skip_whitespace();
            if (at_end()) return fail("EOF while parsing an object");
            if (peek() != ':') return fail("expected `:`");
            ++pos_;
            if (!value()) return false;
            skip_whitespace();
            if (at_end()) return fail("EOF while parsing an object");
            if (peek() == '}') return close_level();
            if (peek() != ',') return fail("expected `,` or `}`");
            ++pos_;
            skip_whitespace();
            // Without this test the next round would complain that the key is not a string.
            if (!at_end() && peek() == '}') return fail("trailing comma");
        }
    }

    bool close_level()
    {
        --depth_;
        ++pos_;
        return true;
    }

    bool string()
    {
        ++pos_;
        while (true) {
            if (at_end()) return fail("EOF while parsing a string");
            auto c = static_cast<unsigned char>(peek());
            if (c == '"') {
                ++pos_;
                return true;
            }
            // Control characters must be escaped inside a string, so a raw newline or tab is a
            // fault. The unsigned type keeps UTF-8 bytes from 0x80 up out of this test.
            if (c < 0x20) return fail("control character (\\u0000-\\u001F) found while parsing a string");
            if (c != '\\') {
                ++pos_;
                continue;
            }
            ++pos_;
            if (at_end()) return fail("EOF while parsing a string");
            char escape = peek();
            if (escape != 'u' && std::string_view("\"\\/bfnrt").find(escape) == std::string_view::npos) {
                return fail("invalid escape");
            }
            ++pos_;
            if (escape == 'u' && !unicode_escape()) return false;
        }
    }

    // Reads four hex digits; -1 after a fault.
    int hex4()
    {
        int code = 0;
        for (int i = 0; i < 4; ++i) {
            if (at_end()) {
                fail("EOF while parsing a string");
                return -1;
            }
            int digit = hex_value(peek());
            if (digit < 0) {
                fail("invalid escape");
                return -1;
            }
            code = code * 16 + digit;
            ++pos_;
        }
        return code;
    }

    bool unicode_escape()
    {
        // Code points outside the surrogate range stand alone. A high surrogate, 0xD800 to 0xDBFF,
        // must be followed directly by a second escape with a low one, 0xDC00 to 0xDFFF, and a low
        // one may not come first.
        int code = hex4();
        if (code < 0) return false;
        if (code >= 0xDC00 && code <= 0xDFFF) return fail("lone leading surrogate in hex escape");
        if (code < 0xD800 || code > 0xDBFF) return true;
        if (text_.substr(pos_, 2) != "\\u") return fail("unexpected end of hex escape");
        pos_ += 2;
        int low = hex4();
        if (low < 0) return false;
        if (low < 0xDC00 || low > 0xDFFF) return fail("lone leading surrogate in hex escape");
        return true;
    }

    bool number()
    {
        std::size_t start = pos_;
        if (peek() == '-') ++pos_;
        if (at_end()) return fail("EOF while parsing a value");
        // A leading zero stands alone, so in `01` the number ends after the 0 and the 1 is left to
        // the caller, which reports it as trailing characters, or inside an array as a missing
        // comma or bracket.
        if (peek() == '0') {
            ++pos_;
        } else if (is_digit(peek())) {
            while (!at_end() && is_digit(peek())) ++pos_;
        } else {
            return fail("invalid number");
        }
        // A fraction or an exponent makes the token a floating point number, even if its value is
        // whole, as in `1e5`; only plain integers are checked for width.
        bool integer = true;
        if (!at_end() && peek() == '.') {
            integer = false;
            ++pos_;
            if (at_end() || !is_digit(peek())) return fail("invalid number");
            while (!at_end() && is_digit(peek())) ++pos_;
        }
        if (!at_end() && (peek() == 'e' || peek() == 'E')) {
            integer = false;
            ++pos_;
            if (!at_end() && (peek() == '+' || peek() == '-')) ++pos_;
            if (at_end() || !is_digit(peek())) return fail("invalid number");
            while (!at_end() && is_digit(peek())) ++pos_;
        }
        // `strtod` needs a terminated string, which a view into the text is not.
        std::string token(text_.substr(start, pos_ - start));
        if (integer) {
            // The position is now just past the token, which is the end offset that the report
            // promises.
            if (too_wide(token)) report_.wide_integers.push_back(pos_);
            return true;
        }
        errno = 0;
        double parsed = std::strtod(token.c_str(), nullptr);
        if (std::isinf(parsed)) {
            // Moves back so that the fault points at the start of the number; `1e400` overflows to
            // infinity and ends here. A number too small to represent is accepted.
            pos_ = start;
            return fail("number out of range");
        }
        return true;
    }

    // Compares digits as text, since the number may fit no integer type. There are no leading
    // zeros, so more digits mean a larger number, and with equal lengths text order is number
    // order: 18446744073709551616 differs from the limit only in its last digit, 6 against 5, and
    // is too wide. The negative limit itself still fits.
    static bool too_wide(std::string_view token)
    {
        bool negative = token.front() == '-';
        std::string_view digits = negative ? token.substr(1) : token;
        std::string_view limit = negative ? "9223372036854775808" : "18446744073709551615";
        if (digits.size() != limit.size()) return digits.size() > limit.size();
        return digits > limit;
    }

    std::string_view text_;
    std::size_t max_depth_;
    std::size_t pos_ = 0;
    std::size_t depth_ = 0;
    SyntaxReport report_;
};

} // namespace

SyntaxReport check_syntax(std::string_view text, std::size_t max_depth) { return Checker(text, max_depth).run(); }

Position position_at(std::string_view text, std::size_t offset)
{
    std::size_t line = 1;
    std::size_t line_start = 0;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    // At the end of the text the column is that of the last byte, so `[1,` gives column 3. If the
    // text ends in a newline, the column is 0 on the line after it.
    if (offset >= text.size()) return {line, text.size() - line_start};
    return {line, offset - line_start + 1};
}

} // namespace json::detail
