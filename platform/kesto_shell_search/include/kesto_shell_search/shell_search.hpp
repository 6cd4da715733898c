#pragma once

// The desktop shell's search served on the session bus: the search providers the application
// offers answer the shell's queries, and the hits the shell opens come back as requests.

#include "kesto_actions/search_catalog.hpp"

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kesto_shell_search {

using ProviderHandle = std::shared_ptr<kesto_actions::search::SearchProvider>;
using ProviderSource = std::function<std::vector<ProviderHandle>()>;

struct ShellSearchOptions {
    std::string bus_name;
    std::string object_path;
    // The session bus when absent.
    std::optional<std::string> bus_address;
    // Told, on the bus's own thread, of every call that arrives (see `kesto_bus::BusOptions`).
    void (*on_call)() = nullptr;
};

// The user picked a hit: run its action.
struct OpenResult {
    kesto_actions::search::ActionAddress address;
    friend bool operator==(const OpenResult&, const OpenResult&) = default;
};

// The user asked for the program itself with these search terms.
struct ShowProgram {
    std::vector<std::string> terms;
    friend bool operator==(const ShowProgram&, const ShowProgram&) = default;
};

using ShellRequest = std::variant<OpenResult, ShowProgram>;

// Serves the shell's search provider interface. A hit is known to the shell by an id made from its
// action address; only ids of the last answered search are taken back, since the bus is outside input.
class ShellSearchService {
public:
    static std::expected<ShellSearchService, std::string> start(const ShellSearchOptions& options);

    ShellSearchService(ShellSearchService&&) noexcept;
    ShellSearchService& operator=(ShellSearchService&&) noexcept;
    ~ShellSearchService();

    const std::string& bus_name() const;

    // Answers the calls that arrived since the last pump; `providers` is asked once, and only when
    // a search came. Gives back what the shell asked the program to do, oldest first.
    std::vector<ShellRequest> pump(const ProviderSource& providers);

    struct Impl;

private:
    explicit ShellSearchService(std::unique_ptr<Impl> impl);

    std::unique_ptr<Impl> impl_;
};

} // namespace kesto_shell_search
