#pragma once

// What the window shows around the pages: the route, the search and palette texts, and notices.

#include "library/records.hpp"
#include "library/vocabulary.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace ambro {

inline constexpr std::size_t notice_limit = 8;

struct ScreenState {
    ViewRoute route;
    std::string search_query;
    bool palette_open = false;
    std::string palette_query;
    ResultKindFilter result_kinds;
    // Newest first, at most notice_limit.
    std::vector<std::string> notices;
    // Shown above every page for the rest of the run: what happened to the user's data at start.
    std::vector<std::string> lasting_notices;
    // Why the library cannot be saved, while it cannot.
    std::optional<std::string> save_problem;

    friend bool operator==(const ScreenState&, const ScreenState&) = default;

    void push_notice(std::string text);
    // Kept above every page for the rest of the run; once, however often it is told. Whether it is new.
    bool add_lasting_notice(std::string text);
};

} // namespace ambro
