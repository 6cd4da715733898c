#pragma once

// The platform's search over what an application offers: a named catalogue of entries, each
// pointing at an action, queried page by page.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kesto_actions::search {

struct ActionAddress {
    std::string resource_id;
    std::string action;
    friend bool operator==(const ActionAddress&, const ActionAddress&) = default;
};

struct SearchResult {
    std::string section;
    std::string title;
    std::string subtitle;
    std::string artwork_seed;
    std::string link;
    std::string kind;
    std::uint32_t number = 0;
    std::uint8_t icon = 0;
    std::optional<ActionAddress> action_address;
    friend bool operator==(const SearchResult&, const SearchResult&) = default;
};

// Where the next page starts; valid only for the catalogue state it was issued for.
struct SearchCursor {
    std::uint64_t generation = 0;
    std::string query;
    std::size_t offset = 0;
    friend bool operator==(const SearchCursor&, const SearchCursor&) = default;
};

struct SearchPage {
    std::vector<SearchResult> results;
    std::optional<SearchCursor> next;
};

struct SearchStats {
    std::size_t entries = 0;
};

// Case- and accent-insensitive substring matching of every query word against an entry's search
// text and title; hits keep insertion order.
class SearchCatalog {
public:
    explicit SearchCatalog(std::string name) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    // An entry with the action address of an earlier one replaces it.
    void insert(SearchResult entry, std::string_view search_text);

    // At most `limit` hits over all pages, `page_size` per page. A cursor from another query or an
    // older catalogue state starts over.
    SearchPage query_page(std::string_view query, const std::optional<SearchCursor>& cursor, std::size_t page_size,
                          std::size_t limit) const;
    SearchStats stats() const { return {entries_.size()}; }
    bool cursor_is_current(const SearchCursor& cursor) const { return cursor.generation == generation_; }

private:
    struct Entry {
        SearchResult result;
        std::string haystack;
    };

    std::string name_;
    std::vector<Entry> entries_;
    std::uint64_t generation_ = 0;
};

// The platform's search provider interface.
class SearchProvider {
public:
    virtual ~SearchProvider() = default;
    virtual std::string_view name() const = 0;
    virtual std::optional<std::size_t> stats() const = 0;
    virtual bool cursor_is_current(const SearchCursor& cursor) const = 0;
    virtual std::vector<SearchResult> search(std::string_view query) const = 0;
    virtual std::vector<SearchResult> search_limited(std::string_view query, std::size_t limit) const = 0;
    virtual SearchPage query_page(std::string_view query, const std::optional<SearchCursor>& cursor,
                                  std::size_t page_size, std::size_t limit) const = 0;
};

// Lower-cased, accents folded ("café" as "cafe"), whitespace runs as one space, trimmed.
std::string normalize_search_text(std::string_view text);
// Every run of Unicode white space as one space, none at either end.
std::string collapse_whitespace(std::string_view text);

} // namespace kesto_actions::search
