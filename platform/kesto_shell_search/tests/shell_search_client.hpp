#pragma once

// What the desktop shell does with a search provider, done by a test: the calls of the provider
// interface on the session bus.

#include <chrono>
#include <expected>
#include <map>
#include <string>
#include <vector>

namespace shell_search_client {

using Meta = std::map<std::string, std::string>;

// One provider at `bus_name` and `object_path` on the session bus. Each call blocks until the
// provider answers (or 20 s pass) and gives back the bus's error text on failure.
class ShellSearchClient {
public:
    ShellSearchClient(std::string bus_name, std::string object_path);

    // Waits until someone owns the bus name.
    bool wait_for_owner(std::chrono::milliseconds timeout) const;

    std::expected<std::vector<std::string>, std::string> initial(const std::vector<std::string>& terms) const;
    std::expected<std::vector<std::string>, std::string> subsearch(const std::vector<std::string>& previous,
                                                                   const std::vector<std::string>& terms) const;
    std::expected<std::vector<Meta>, std::string> metas(const std::vector<std::string>& ids) const;
    std::expected<void, std::string> activate(const std::string& id, const std::vector<std::string>& terms) const;
    std::expected<void, std::string> launch(const std::vector<std::string>& terms) const;

private:
    std::string bus_name_;
    std::string object_path_;
};

} // namespace shell_search_client
