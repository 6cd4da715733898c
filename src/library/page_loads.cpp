/*
 * Moves an id between the awaited list and the failure map, so that after a call it is never in
 * both.
 */
#include "library/page_loads.hpp"

#include <algorithm>

namespace ambro {

// `id` must not view a key of `failures`: erasing the entry would end the string before the next
// line reads it.
void PageLoads::start(std::string_view id)
{
    if (auto failed = failures.find(id); failed != failures.end()) failures.erase(failed);
    if (!is_loading(id)) loading.emplace_back(id);
}

void PageLoads::succeed(std::string_view id)
{
    std::erase(loading, id);
    if (auto failed = failures.find(id); failed != failures.end()) failures.erase(failed);
}

void PageLoads::fail(std::string_view id, std::string reason)
{
    std::erase(loading, id);
    failures.insert_or_assign(std::string(id), std::move(reason));
}

bool PageLoads::is_loading(std::string_view id) const { return std::ranges::find(loading, id) != loading.end(); }

// The pointer leads into the map: it dies once `start` or `succeed` drops the entry, and another
// `fail` changes the text behind it.
const std::string* PageLoads::failure(std::string_view id) const
{
    auto failed = failures.find(id);
    return failed == failures.end() ? nullptr : &failed->second;
}

} // namespace ambro
