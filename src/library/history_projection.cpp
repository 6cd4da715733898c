// The history projection's one change: the store's entries in display order.

#include "library/history_projection.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

namespace ambro {

void HistoryProjection::set_from_entries(const std::map<std::string, std::uint64_t, std::less<>>& entries)
{
    // The views borrow the map's keys, so ids are copied only for the entries that are kept.
    std::vector<std::pair<std::uint64_t, std::string_view>> ordered;
    ordered.reserve(entries.size());
    for (const auto& [id, watched_at] : entries) ordered.emplace_back(watched_at, id);
    std::ranges::sort(ordered, [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first > b.first;
        return a.second < b.second;
    });
    // Cutting only after the sort keeps the newest. Entries a at 5, b at 9 and c at 5 come out as
    // b, a, c.
    if (ordered.size() > history_limit) ordered.resize(history_limit);
    video_ids.clear();
    for (const auto& entry : ordered) video_ids.emplace_back(entry.second);
}

} // namespace ambro
