#include "kesto_bus/session_bus.hpp"

#include "pump_watch.hpp"

#include <base/utf8.hpp>

#include <algorithm>
#include <optional>

namespace kesto_bus {
namespace {

std::string error_text(GError* error)
{
    std::string text = error ? error->message : "unknown error";
    if (error) g_error_free(error);
    return text;
}

// What one query of the context asks to poll: its descriptors (its own wake-up among them) and
// the time until its next timed source, -1 for none.
struct Polled {
    std::vector<GPollFD> fds;
    gint timeout_ms = -1;
};

Polled query(GMainContext* context, gint priority)
{
    Polled polled;
    polled.fds.resize(4);
    for (;;) {
        gint wanted =
            g_main_context_query(context, priority, &polled.timeout_ms, polled.fds.data(), gint(polled.fds.size()));
        bool fits = std::size_t(wanted) <= polled.fds.size();
        polled.fds.resize(std::size_t(wanted));
        if (fits) return polled;
    }
}

// One round of the context's loop without waiting, on the thread that holds it. Answers whether it
// found anything ready or signalled.
bool round(GMainContext* context, Polled& polled)
{
    gint priority = 0;
    g_main_context_prepare(context, &priority);
    polled = query(context, priority);
    g_poll(polled.fds.data(), guint(polled.fds.size()), 0);
    bool signalled = std::ranges::any_of(polled.fds, [](const GPollFD& fd) { return fd.revents != 0; });
    bool ready = g_main_context_check(context, priority, polled.fds.data(), gint(polled.fds.size()));
    if (ready) g_main_context_dispatch(context);
    return ready || signalled;
}

} // namespace

struct SessionBus::Impl {
    ~Impl()
    {
        watch.reset();
        if (connection) {
            for (guint id : registrations) g_dbus_connection_unregister_object(connection, id);
            g_dbus_connection_close_sync(connection, nullptr, nullptr);
            g_object_unref(connection);
        }
        for (GDBusNodeInfo* node : nodes) g_dbus_node_info_unref(node);
        if (context) {
            while (g_main_context_iteration(context, FALSE)) {
            }
            g_main_context_unref(context);
        }
    }

    std::string name;
    std::vector<guint> registrations;
    std::vector<GDBusNodeInfo*> nodes;
    GMainContext* context = nullptr;
    GDBusConnection* connection = nullptr;
    std::optional<PumpWatch> watch;
};

std::expected<SessionBus, std::string> SessionBus::start(const BusOptions& options,
                                                         const std::vector<BusObject>& objects)
{
    if (!g_dbus_is_name(options.name.c_str()) || g_dbus_is_unique_name(options.name.c_str()))
        return std::unexpected("not a bus name: " + bus_text(options.name));
    auto impl = std::make_unique<Impl>();
    impl->name = options.name;
    // A call is queued from the bus's thread by attaching a source to the context; polled without
    // an owner, the context signals its wake-up for every one, so the watch sees it.
    impl->context = g_main_context_new_with_flags(G_MAIN_CONTEXT_FLAGS_OWNERLESS_POLLING);

    GError* error = nullptr;
    std::string address;
    if (options.address) {
        address = *options.address;
    } else {
        gchar* found = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        if (!found) return std::unexpected("no session bus: " + error_text(error));
        address = found;
        g_free(found);
    }

    // Calls are dispatched in the context that is the thread default when objects register.
    g_main_context_push_thread_default(impl->context);
    struct PopContext {
        GMainContext* context;
        ~PopContext() { g_main_context_pop_thread_default(context); }
    } pop{impl->context};

    auto flags = GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                      G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
    impl->connection = g_dbus_connection_new_for_address_sync(address.c_str(), flags, nullptr, nullptr, &error);
    if (!impl->connection) return std::unexpected("cannot reach the bus: " + error_text(error));
    g_dbus_connection_set_exit_on_close(impl->connection, FALSE);

    for (const BusObject& object : objects) {
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(object.introspection.c_str(), &error);
        if (!node) return std::unexpected(error_text(error));
        impl->nodes.push_back(node);
        for (GDBusInterfaceInfo** interface = node->interfaces; interface && *interface; ++interface) {
            guint id = g_dbus_connection_register_object(impl->connection, object.path.c_str(), *interface,
                                                         object.vtable, object.data, nullptr, &error);
            if (id == 0) return std::unexpected(error_text(error));
            impl->registrations.push_back(id);
        }
    }

    GVariant* reply = g_dbus_connection_call_sync(impl->connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "RequestName",
                                                  g_variant_new("(su)", impl->name.c_str(), 0x4u /* do not queue */),
                                                  G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    if (!reply) return std::unexpected(error_text(error));
    guint32 answer = 0;
    g_variant_get(reply, "(u)", &answer);
    g_variant_unref(reply);
    // 1: now the owner; 4: already was.
    if (answer != 1 && answer != 4) return std::unexpected("the bus name " + impl->name + " is taken");
    if (options.on_call) {
        // Calls queued so far leave the context ready or signalled, which the watch sees at once.
        gint priority = 0;
        g_main_context_prepare(impl->context, &priority);
        Polled polled = query(impl->context, priority);
        impl->watch.emplace(impl->context, options.on_call);
        impl->watch->watch(std::move(polled.fds), polled.timeout_ms);
    }
    return SessionBus(std::move(impl));
}

SessionBus::SessionBus(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SessionBus::SessionBus(SessionBus&&) noexcept = default;
SessionBus& SessionBus::operator=(SessionBus&&) noexcept = default;
SessionBus::~SessionBus() = default;

GDBusConnection* SessionBus::connection() const { return impl_->connection; }
const std::string& SessionBus::name() const { return impl_->name; }

void SessionBus::pump()
{
    if (!g_main_context_acquire(impl_->context)) return;
    // Rounds until one finds nothing: what is queued after its poll signals what the watch is handed.
    Polled polled;
    while (round(impl_->context, polled)) {
    }
    if (impl_->watch) impl_->watch->watch(std::move(polled.fds), polled.timeout_ms);
    g_main_context_release(impl_->context);
}

std::string bus_text(std::string_view text)
{
    std::string clean = base::utf8::to_lossy(text);
    std::erase(clean, '\0');
    return clean;
}

} // namespace kesto_bus
