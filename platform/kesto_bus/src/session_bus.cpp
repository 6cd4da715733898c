#include "kesto_bus/session_bus.hpp"

#include <base/utf8.hpp>

#include <algorithm>
#include <bit>

namespace kesto_bus {
namespace {

std::string error_text(GError* error)
{
    std::string text = error ? error->message : "unknown error";
    if (error) g_error_free(error);
    return text;
}

using CallNotice = void (*)();
static_assert(sizeof(CallNotice) == sizeof(gpointer));

// Runs on the connection's worker thread; the message passes on unchanged.
GDBusMessage* on_message(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer data)
{
    if (incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL)
        std::bit_cast<CallNotice>(data)();
    return message;
}

} // namespace

struct SessionBus::Impl {
    ~Impl()
    {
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
};

std::expected<SessionBus, std::string> SessionBus::start(const BusOptions& options,
                                                         const std::vector<BusObject>& objects)
{
    if (!g_dbus_is_name(options.name.c_str()) || g_dbus_is_unique_name(options.name.c_str()))
        return std::unexpected("not a bus name: " + bus_text(options.name));
    auto impl = std::make_unique<Impl>();
    impl->name = options.name;
    impl->context = g_main_context_new();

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
    // A filter may run on after the connection is gone: it holds nothing but the plain function.
    if (options.on_call)
        g_dbus_connection_add_filter(impl->connection, on_message, std::bit_cast<gpointer>(options.on_call), nullptr);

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
    while (g_main_context_iteration(impl_->context, FALSE)) {
    }
}

std::string bus_text(std::string_view text)
{
    std::string clean = base::utf8::to_lossy(text);
    std::erase(clean, '\0');
    return clean;
}

} // namespace kesto_bus
