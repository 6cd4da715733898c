#pragma once

// Times by link (or channel key) where several reports of one thing keep the newest.

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>

namespace ambro::sync {

using Times = std::map<std::string, std::int64_t>;

inline void keep_newest(Times& times, const std::string& key, std::int64_t when)
{
    auto [at, added] = times.try_emplace(key, when);
    if (!added) at->second = std::max(at->second, when);
}

} // namespace ambro::sync
