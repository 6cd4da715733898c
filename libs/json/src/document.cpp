#include "json/document.hpp"

#include "base/utf8.hpp"
#include "dom_access.hpp"
#include "parser_pool.hpp"
#include "syntax_check.hpp"

#include <simdjson.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace json {
namespace {

// Free parsers of this thread. A pool rather than one parser because a decoder may itself
// decode a nested document while the outer one is still in use.
thread_local std::vector<std::unique_ptr<simdjson::dom::parser>> free_parsers;

class ParserLease {
public:
    explicit ParserLease(std::size_t document_size)
    {
        // The largest free parser, grown if need be: one set of buffers serves every size rather
        // than each parser growing its own. A document past the kept size gets a parser of its
        // own instead, so that the kept one is not grown for it and thrown away.
        if (document_size <= detail::kept_parser_capacity && !free_parsers.empty()) {
            auto largest = std::max_element(free_parsers.begin(), free_parsers.end(),
                                            [](const auto& a, const auto& b) { return a->capacity() < b->capacity(); });
            parser_ = std::move(*largest);
            free_parsers.erase(largest);
            return;
        }
        parser_ = std::make_unique<simdjson::dom::parser>();
        if (parser_->allocate(simdjson::SIMDJSON_PADDING, max_depth) != simdjson::SUCCESS) parser_.reset();
    }
    ~ParserLease()
    {
        if (parser_ && parser_->capacity() <= detail::kept_parser_capacity) free_parsers.push_back(std::move(parser_));
    }
    ParserLease(const ParserLease&) = delete;
    ParserLease& operator=(const ParserLease&) = delete;

    simdjson::dom::parser* get() const { return parser_.get(); }

private:
    std::unique_ptr<simdjson::dom::parser> parser_;
};

Error reader_error(simdjson::error_code code) { return custom_error(std::string(simdjson::error_message(code))); }

// serde_json reads integers beyond 64 bits as floats; giving them a fraction makes the fast
// parser do the same instead of refusing the whole document.
std::string widen_integers(std::string_view text, const std::vector<std::size_t>& ends)
{
    std::string out;
    out.reserve(text.size() + 2 * ends.size());
    std::size_t copied = 0;
    for (std::size_t end : ends) {
        out.append(text.substr(copied, end - copied));
        out.append(".0");
        copied = end;
    }
    out.append(text.substr(copied));
    return out;
}

} // namespace

static_assert(document_padding == simdjson::SIMDJSON_PADDING);

std::size_t detail::kept_parser_bytes()
{
    std::size_t bytes = 0;
    for (const auto& parser : free_parsers) bytes += parser->capacity();
    return bytes;
}

Status visit_document(DocumentText document, DocumentVisitor visitor, void* context, Utf8 utf8)
{
    ParserLease lease(document.text().size());
    if (!lease.get()) return std::unexpected(reader_error(simdjson::MEMALLOC));
    std::string_view body = document.text();
    // An empty view may carry a null pointer, which the parser would copy from.
    bool in_place = document.padded() && !body.empty();
    if (body.empty()) body = std::string_view("", 0);
    std::string repaired;
    std::string_view text = body;
    simdjson::dom::element root;
    // The parser validates UTF-8 on its fast path; only a refused body pays for the repair.
    auto code = lease.get()->parse(text.data(), text.size(), !in_place).get(root);
    if (code != simdjson::SUCCESS && !base::utf8::is_valid(body)) {
        if (utf8 == Utf8::strict) {
            Error error = custom_error("invalid unicode code point");
            error.position = detail::position_at(body, base::utf8::valid_prefix(body));
            return std::unexpected(std::move(error));
        }
        repaired = base::utf8::to_lossy(body);
        text = repaired;
        code = lease.get()->parse(text.data(), text.size(), true).get(root);
    }
    simdjson::dom::parser* parser = lease.get();
    std::unique_ptr<simdjson::dom::parser> deeper;
    std::string widened;
    if (code != simdjson::SUCCESS) {
        auto report = detail::check_syntax(text, max_depth);
        if (report.fault) {
            Error error = custom_error(std::move(report.fault->message));
            error.position = detail::position_at(text, report.fault->offset);
            return std::unexpected(std::move(error));
        }
        // The text is sound, so the fast parser refused one of two things it reads otherwise.
        if (!report.wide_integers.empty()) {
            widened = widen_integers(text, report.wide_integers);
            text = widened;
            code = parser->parse(text.data(), text.size(), true).get(root);
        }
        if (code == simdjson::DEPTH_ERROR) {
            // It counts a value inside the deepest container as a level of its own; the check
            // found no level past the limit.
            deeper = std::make_unique<simdjson::dom::parser>();
            code = deeper->allocate(text.size(), max_depth + 1);
            if (code == simdjson::SUCCESS) code = deeper->parse(text.data(), text.size(), true).get(root);
            parser = deeper.get();
        }
        if (code != simdjson::SUCCESS) return std::unexpected(reader_error(code));
    }
    detail::Tape tape = ValueAccess::tape_of(parser->doc);
    return visitor(ValueAccess::root(tape), context);
}

} // namespace json
