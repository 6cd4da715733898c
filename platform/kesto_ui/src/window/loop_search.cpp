// The desktop shell's search: the root's search providers served on the session bus while the
// window is open, and a hit the shell opens run as a click on a control bound to its action is.
#include "loop.hpp"

#include "kesto_ui/window/wake.hpp"

#include "kesto_actions/find_action.hpp"

#include <variant>

namespace kesto_ui::launch {

void Loop::start_shell_search()
{
    if (spec_.search_provider_path.empty()) return;
    // A call wakes the loop, which may be asleep, to answer it.
    auto service = kesto_shell_search::ShellSearchService::start(
        {spec_.app_id, spec_.search_provider_path, std::nullopt, wake::wake_loop});
    if (!service) {
        logger().warn("the desktop's search will not find the program",
                      {kesto_runtime::log::field("error", service.error())});
        return;
    }
    shell_search_.emplace(std::move(*service));
}

void Loop::serve_shell_search()
{
    if (!shell_search_) return;
    auto requests = shell_search_->pump([this] { return root_->search_providers(); });
    for (const auto& request : requests) {
        // What the user picked in the shell is shown to them.
        SDL_RaiseWindow(window_);
        if (const auto* open = std::get_if<kesto_shell_search::OpenResult>(&request)) open_search_result(open->address);
    }
}

void Loop::open_search_result(const kesto_actions::search::ActionAddress& address)
{
    namespace log = kesto_runtime::log;
    // The hit may have left the library since the shell was answered.
    auto resources = root_->action_resources();
    const auto* spec = kesto_actions::find_action(resources, address.resource_id, address.action);
    if (!spec) {
        // The resource names something of the user's: only the debug line says which.
        logger().warn("a search result names no action", {log::field("action", address.action)});
        logger().debug("a search result names no action", {log::field("resource", address.resource_id)});
        return;
    }
    auto json = spec->build_json({});
    if (!json) {
        logger().warn("a search result's action cannot run", {log::field("error", json.error())});
        return;
    }
    perform({address.resource_id, address.action, std::move(*json)});
}

} // namespace kesto_ui::launch
