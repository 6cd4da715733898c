#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace ambro {

// Pages of one kind asked of the service by id: those still awaited, and why the last ask of
// others failed. A page asked again forgets its failure until the answer comes.
struct PageLoads {
    std::vector<std::string> loading;
    std::map<std::string, std::string, std::less<>> failures;

    void start(std::string_view id);
    void succeed(std::string_view id);
    void fail(std::string_view id, std::string reason);
    bool is_loading(std::string_view id) const;
    // Why the last ask failed; none while loading or after an answer.
    const std::string* failure(std::string_view id) const;

    friend bool operator==(const PageLoads&, const PageLoads&) = default;
};

} // namespace ambro
