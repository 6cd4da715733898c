#pragma once

// The watch history as the history store says it: written only by the part that keeps that store.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ambro {

inline constexpr std::size_t history_limit = 50;

struct HistoryProjection {
    // Whose history this is: the store's owner key.
    std::string owner = "profile:local";
    // Newest first, at most history_limit.
    std::vector<std::string> video_ids;
    std::optional<std::string> error;
    // Why watch history kept in memory is not saved yet, while it is not.
    std::optional<std::string> unsaved;

    friend bool operator==(const HistoryProjection&, const HistoryProjection&) = default;

    // Ids ordered by time, newest first, equal times by id; cut to history_limit.
    void set_from_entries(const std::map<std::string, std::uint64_t, std::less<>>& entries);
};

} // namespace ambro
