/*
 * Keeps entries in a list beside a normalized haystack for each, and answers paged word searches
 * by scanning that list in order. Indexed text and queries pass through the same normalization, so
 * matching is a plain substring search. Each insert advances generation_, which a returned cursor
 * carries with its query and offset; a cursor that no longer fits starts again at the first page.
 */
#include "kesto_actions/search_catalog.hpp"

#include "base/unicode.hpp"
#include "base/utf8.hpp"

#include <algorithm>

namespace kesto_actions::search {
namespace {

// The views point into the caller's string, which must outlive them. Input must already be
// collapsed: a doubled space would yield an empty word, which matches every entry.
std::vector<std::string_view> words_of(std::string_view normalized)
{
    std::vector<std::string_view> words;
    while (!normalized.empty()) {
        std::size_t end = normalized.find(' ');
        words.push_back(normalized.substr(0, end));
        if (end == std::string_view::npos) break;
        normalized.remove_prefix(end + 1);
    }
    return words;
}

} // namespace

std::string collapse_whitespace(std::string_view text)
{
    std::string out;
    bool pending_space = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t start = pos;
        char32_t code_point = base::utf8::decode_at(text, pos);
        if (base::unicode::is_space(code_point)) {
            // Stays false until something is written, which drops leading space; trailing space is
            // never flushed. "  a  b " becomes "a b".
            pending_space = !out.empty();
            continue;
        }
        if (pending_space) out.push_back(' ');
        pending_space = false;
        out.append(text.substr(start, pos - start));
    }
    return out;
}

std::string normalize_search_text(std::string_view text)
{
    // The NUL between indexed fields separates words like white space does.
    std::string spaced(text);
    std::replace(spaced.begin(), spaced.end(), '\0', ' ');
    return collapse_whitespace(base::unicode::fold_accents(base::unicode::to_lower(spaced)));
}

void SearchCatalog::insert(SearchResult entry, std::string_view search_text)
{
    // Built before `entry` is moved from. The newline keeps a query word from matching across the
    // text and the title.
    std::string haystack = normalize_search_text(search_text) + '\n' + normalize_search_text(entry.title);
    ++generation_;
    // A replaced entry keeps its place in the order; one without an address is always appended.
    if (entry.action_address) {
        auto same = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& existing) {
            return existing.result.action_address == entry.action_address;
        });
        if (same != entries_.end()) {
            *same = Entry{std::move(entry), std::move(haystack)};
            return;
        }
    }
    entries_.push_back(Entry{std::move(entry), std::move(haystack)});
}

SearchPage SearchCatalog::query_page(std::string_view query, const std::optional<SearchCursor>& cursor,
                                     std::size_t page_size, std::size_t limit) const
{
    SearchPage page;
    const std::string normalized = normalize_search_text(query);
    const auto words = words_of(normalized);
    // With no words, all_of below would accept every entry.
    if (words.empty() || page_size == 0 || limit == 0) return page;
    std::size_t offset = 0;
    if (cursor && cursor_is_current(*cursor) && cursor->query == normalized) offset = cursor->offset;

    std::size_t seen = 0;
    for (const Entry& entry : entries_) {
        bool matches = std::all_of(words.begin(), words.end(), [&](std::string_view word) {
            return entry.haystack.find(word) != std::string::npos;
        });
        if (!matches) continue;
        // The limit counts matches over all pages, not per page.
        if (seen >= limit) break;
        if (seen++ < offset) continue;
        // Only a further match within the limit yields a cursor, so a last page that is exactly
        // full has none.
        if (page.results.size() == page_size) {
            page.next = SearchCursor{generation_, normalized, offset + page_size};
            break;
        }
        page.results.push_back(entry.result);
    }
    return page;
}

} // namespace kesto_actions::search
