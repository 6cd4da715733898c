#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace skelda::model::paginator {

// One page of a list and what the service needs to give the next one.
template <class T>
struct Paginator {
    std::optional<std::uint64_t> count;
    std::vector<T> items;
    std::optional<std::string> ctoken;
    std::optional<std::string> visitor_data;

    bool is_exhausted() const { return !ctoken; }

    friend bool operator==(const Paginator&, const Paginator&) = default;
};

} // namespace skelda::model::paginator
