/*
 * Linear searches over the model's lists, answering with pointers into the vector searched, null
 * when nothing matches. Such a pointer holds only until that vector grows, shrinks or is
 * reordered; of records sharing an id, the first is found.
 */
#pragma once

// Finding records by id in the model's lists: what the model pieces' lookups share.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace ambro::record_lookup {

template <class Record>
const Record* find_by_id(const std::vector<Record>& records, std::string_view id)
{
    auto found = std::ranges::find(records, id, &Record::id);
    return found == records.end() ? nullptr : &*found;
}

template <class Record>
Record* find_by_id(std::vector<Record>& records, std::string_view id)
{
    auto found = std::ranges::find(records, id, &Record::id);
    return found == records.end() ? nullptr : &*found;
}

inline bool contains(const std::vector<std::string>& list, std::string_view item)
{
    return std::ranges::find(list, item) != list.end();
}

// Follows the order of `ids`, drops unknown ones and repeats a record listed twice: records a and
// b with ids b, x, a, b give b, a, b.
template <class Record>
std::vector<const Record*> known(const std::vector<Record>& records, const std::vector<std::string>& ids)
{
    std::vector<const Record*> out;
    for (const std::string& id : ids) {
        if (const Record* record = find_by_id(records, id)) out.push_back(record);
    }
    return out;
}

} // namespace ambro::record_lookup
