/*
 * Answers the desktop shell's search calls from the application's providers and collects what the
 * shell asks to open. A call arrives while pump runs, passes the interface check in on_method_call
 * and is handled by Impl::call. A search stores its hits by id; later calls for details or for
 * opening a hit look the id up there, so a search must come before them. Requests to open
 * something are queued and handed back when the pump ends. The Impl is shared with the bus by raw
 * pointer, so it must stay at one address.
 */
#include "kesto_shell_search/shell_search.hpp"

#include <kesto_bus/session_bus.hpp>
#include <kesto_runtime/log.hpp>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <map>
#include <set>
#include <utility>

namespace kesto_shell_search {
namespace {

using kesto_actions::search::ActionAddress;
using kesto_actions::search::SearchResult;
using kesto_bus::bus_text;

// Must match the interface name in the XML below, since incoming calls are compared with it.
constexpr const char* search_interface = "org.gnome.Shell.SearchProvider2";

// Impl::call reads its arguments by position and type as declared here, so a change to a signature
// must be made in both places.
constexpr const char* introspection = R"(<node>
  <interface name="org.gnome.Shell.SearchProvider2">
    <method name="GetInitialResultSet">
      <arg direction="in" name="terms" type="as"/>
      <arg direction="out" name="results" type="as"/>
    </method>
    <method name="GetSubsearchResultSet">
      <arg direction="in" name="previous_results" type="as"/>
      <arg direction="in" name="terms" type="as"/>
      <arg direction="out" name="results" type="as"/>
    </method>
    <method name="GetResultMetas">
      <arg direction="in" name="identifiers" type="as"/>
      <arg direction="out" name="metas" type="aa{sv}"/>
    </method>
    <method name="ActivateResult">
      <arg direction="in" name="identifier" type="s"/>
      <arg direction="in" name="terms" type="as"/>
      <arg direction="in" name="timestamp" type="u"/>
    </method>
    <method name="LaunchSearch">
      <arg direction="in" name="terms" type="as"/>
      <arg direction="in" name="timestamp" type="u"/>
    </method>
  </interface>
</node>)";

const kesto_runtime::log::Logger& logger()
{
    static const kesto_runtime::log::Logger instance("kesto_shell_search");
    return instance;
}

// An action that formats as "play" and a resource "42" give "play/42" before bus_text. The same
// string is the key of the stored hits, so the shell must send it back unchanged.
std::string result_id(const ActionAddress& address)
{
    return bus_text(fmt::format("{}/{}", address.action, address.resource_id));
}

// The strings of an "as" value; the bus has already checked the type.
std::vector<std::string> strings_of(GVariant* array)
{
    std::vector<std::string> out;
    GVariantIter iter;
    g_variant_iter_init(&iter, array);
    // "&s" lends a pointer into the array instead of a copy; emplace_back makes the copy that
    // outlives it.
    const gchar* text = nullptr;
    while (g_variant_iter_next(&iter, "&s", &text)) out.emplace_back(text);
    return out;
}

std::vector<std::string> strings_at(GVariant* parameters, gsize index)
{
    // The child comes with a reference of its own, which is released once its strings are copied.
    GVariant* array = g_variant_get_child_value(parameters, index);
    auto out = strings_of(array);
    g_variant_unref(array);
    return out;
}

// The result is a floating reference, which the "@as" in the reply takes over, so callers do not
// release it.
GVariant* string_array(const std::vector<std::string>& strings)
{
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("as"));
    for (const auto& text : strings) g_variant_builder_add(&builder, "s", text.c_str());
    return g_variant_builder_end(&builder);
}

} // namespace

struct ShellSearchService::Impl {
    // The providers' hits for the terms, in the providers' order; with `within`, only the hits the
    // shell already holds. They become the hits the shell may ask about.
    std::vector<std::string> search(const std::vector<std::string>& terms, const std::set<std::string>* within)
    {
        // The terms "cat" and "video" become the single query "cat video".
        std::string query = fmt::format("{}", fmt::join(terms, " "));
        // Hits gather here and replace the stored ones at the end, so the map holds one search's
        // answer and not a mixture of two.
        std::map<std::string, SearchResult> answered;
        std::vector<std::string> ids;
        for (const auto& provider : current_providers()) {
            if (!provider) continue;
            for (auto& result : provider->search(query)) {
                // A hit without an action has nothing the shell could open.
                if (!result.action_address) continue;
                std::string id = result_id(*result.action_address);
                // With "a" and "b" held by the shell and "b" and "c" found now, "b" alone is
                // answered and stored.
                if (within && !within->contains(id)) continue;
                // When two hits share an id the first one wins. The separate list keeps the order
                // of the providers, which the sorted map would lose.
                if (answered.emplace(id, std::move(result)).second) ids.push_back(std::move(id));
            }
        }
        served = std::move(answered);
        return ids;
    }

    GVariant* metas(const std::vector<std::string>& ids) const
    {
        GVariantBuilder builder;
        // The full type is given up front so that an answer without entries is still a valid
        // value.
        g_variant_builder_init(&builder, G_VARIANT_TYPE("aa{sv}"));
        for (const auto& id : ids) {
            auto found = served.find(id);
            // An unknown id is left out, so the answer can be shorter than the question; each
            // entry carries its own id to be matched by.
            if (found == served.end()) continue;
            const SearchResult& result = found->second;
            g_variant_builder_open(&builder, G_VARIANT_TYPE("a{sv}"));
            g_variant_builder_add(&builder, "{sv}", "id", g_variant_new_string(id.c_str()));
            g_variant_builder_add(&builder, "{sv}", "name", g_variant_new_string(bus_text(result.title).c_str()));
            g_variant_builder_add(&builder, "{sv}", "description",
                                  g_variant_new_string(bus_text(result.subtitle).c_str()));
            g_variant_builder_close(&builder);
        }
        return g_variant_builder_end(&builder);
    }

    const std::vector<ProviderHandle>& current_providers()
    {
        // The first search of a pump fetches the providers and later ones in that pump reuse them.
        if (!providers) providers = source ? (*source)() : std::vector<ProviderHandle>{};
        return *providers;
    }

    // Each branch answers the invocation exactly once, and answering gives it up, so it must not
    // be touched afterwards.
    void call(std::string_view method, GVariant* parameters, GDBusMethodInvocation* invocation)
    {
        if (method == "GetInitialResultSet") {
            auto ids = search(strings_at(parameters, 0), nullptr);
            // A method's reply is a tuple even for a single value; "@" puts the finished array
            // into it.
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(@as)", string_array(ids)));
            return;
        }
        if (method == "GetSubsearchResultSet") {
            // These ids come from the shell and serve as a filter, so one that no provider finds
            // adds nothing to the answer.
            auto previous = strings_at(parameters, 0);
            std::set<std::string> within(previous.begin(), previous.end());
            auto ids = search(strings_at(parameters, 1), &within);
            g_dbus_method_invocation_return_value(invocation, g_variant_new("(@as)", string_array(ids)));
            return;
        }
        if (method == "GetResultMetas") {
            g_dbus_method_invocation_return_value(invocation,
                                                  g_variant_new("(@aa{sv})", metas(strings_at(parameters, 0))));
            return;
        }
        if (method == "ActivateResult") {
            const gchar* id = nullptr;
            g_variant_get_child(parameters, 0, "&s", &id);
            auto found = served.find(id);
            if (found == served.end()) {
                // The id names a video of the user's: it stays out of the log.
                logger().warn("the shell asked to open a result it was not given");
                g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.InvalidArgs",
                                                           "no such search result");
                return;
            }
            // The address is present because search skips hits without one. It is copied, so the
            // same hit can be opened again.
            requests.emplace_back(OpenResult{*found->second.action_address});
            g_dbus_method_invocation_return_value(invocation, nullptr);
            return;
        }
        if (method == "LaunchSearch") {
            // The terms stay separate here, unlike in a search, where they are joined into one
            // query.
            requests.emplace_back(ShowProgram{strings_at(parameters, 0)});
            g_dbus_method_invocation_return_value(invocation, nullptr);
            return;
        }
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod",
                                                   "no such method");
    }

    // Set only while a pump runs: calls are dispatched inside it.
    const ProviderSource* source = nullptr;
    // Empty means not asked yet in this pump, which differs from asked and given no providers.
    std::optional<std::vector<ProviderHandle>> providers;
    // Outlives the pump, since the shell may ask for details or open a hit in a later one; the
    // next search replaces it.
    std::map<std::string, SearchResult> served;
    std::vector<ShellRequest> requests;
    // Last: the connection goes first, and no call reaches the fields above once they are gone.
    std::optional<kesto_bus::SessionBus> bus;
};

namespace {

void on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar* interface, const gchar* method,
                    GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data)
{
    if (std::string_view(interface) != search_interface) {
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownInterface",
                                                   "no such interface");
        return;
    }
    // The pointer is the Impl that start registered together with this handler table.
    static_cast<ShellSearchService::Impl*>(data)->call(method, parameters, invocation);
}

// The two null entries are the property getter and setter; the interface declares no properties.
const GDBusInterfaceVTable vtable{on_method_call, nullptr, nullptr, {}};

} // namespace

std::expected<ShellSearchService, std::string> ShellSearchService::start(const ShellSearchOptions& options)
{
    // A path such as "search", without its leading slash, is refused before a connection is
    // attempted.
    if (!g_variant_is_object_path(options.object_path.c_str()))
        return std::unexpected("desktop search: not an object path: " + bus_text(options.object_path));
    // The bus is given this address, so the Impl lives on the heap: moving the service moves the
    // pointer and leaves the Impl in place.
    auto impl = std::make_unique<Impl>();
    auto bus = kesto_bus::SessionBus::start({options.bus_name, options.bus_address, options.on_call},
                                            {{options.object_path, introspection, &vtable, impl.get()}});
    if (!bus) return std::unexpected("desktop search: " + bus.error());
    impl->bus.emplace(std::move(*bus));
    logger().debug("desktop search served", {kesto_runtime::log::field("name", options.bus_name)});
    return ShellSearchService(std::move(impl));
}

// The constructor, the moves and the destructor are defined here because unique_ptr needs the
// complete Impl to delete it.
ShellSearchService::ShellSearchService(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ShellSearchService::ShellSearchService(ShellSearchService&&) noexcept = default;
ShellSearchService& ShellSearchService::operator=(ShellSearchService&&) noexcept = default;
ShellSearchService::~ShellSearchService() = default;

// Needs a service that has not been moved from, as pump does; a moved-from one has no Impl.
const std::string& ShellSearchService::bus_name() const { return impl_->bus->name(); }

std::vector<ShellRequest> ShellSearchService::pump(const ProviderSource& providers)
{
    // The source must be set before the bus is pumped, or a search would find no providers. It is
    // cleared afterwards because it points at the caller's argument.
    impl_->source = &providers;
    impl_->providers.reset();
    impl_->bus->pump();
    impl_->source = nullptr;
    // The catalogue the providers hold is let go; the answered hits are kept by value.
    impl_->providers.reset();
    // Hands over the queue and leaves an empty one, so a request is given back once.
    return std::exchange(impl_->requests, {});
}

} // namespace kesto_shell_search
