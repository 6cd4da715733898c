/*
 * Talks to one search provider over the session bus, with blocking calls. Most methods pack their
 * arguments into a GVariant tuple, hand it to `call`, and then either pass on the error text or
 * copy the reply into standard containers. A successful `call` yields a raw pointer that its
 * caller has to unref once the strings are copied out. `wait_for_owner` goes another way: it runs
 * a main context of its own until the name has an owner or a timer fires.
 */
#include "shell_search_client.hpp"

#include <gio/gio.h>

namespace shell_search_client {
namespace {

using namespace std::chrono_literals;

constexpr const char* search_interface = "org.gnome.Shell.SearchProvider2";

// The result is a floating reference, which the callers' g_variant_new takes over through `@as`,
// so they never unref it. Naming the type "as" up front lets an empty vector end as a valid empty
// array.
GVariant* string_array(const std::vector<std::string>& strings)
{
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("as"));
    for (const auto& text : strings) g_variant_builder_add(&builder, "s", text.c_str());
    return g_variant_builder_end(&builder);
}

std::vector<std::string> strings_of(GVariant* reply)
{
    std::vector<std::string> out;
    GVariantIter* iter = nullptr;
    g_variant_get(reply, "(as)", &iter);
    // `&s` lends a pointer into the reply, so no string is freed here; emplace_back makes the copy
    // that outlives the caller's unref.
    const gchar* text = nullptr;
    while (g_variant_iter_next(iter, "&s", &text)) out.emplace_back(text);
    g_variant_iter_free(iter);
    return out;
}

// The reply of one call, or the bus's error text. Owns the reply.
std::expected<GVariant*, std::string> call(const std::string& bus_name, const std::string& path, const char* method,
                                           GVariant* parameters, const GVariantType* reply_type)
{
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        std::string text = error->message;
        g_error_free(error);
        return std::unexpected("no session bus: " + text);
    }
    // Consumes the floating `parameters`. A reply of another type than `reply_type` comes back as
    // an error, so callers unpack without checking; a null `reply_type` accepts whatever is sent.
    GVariant* reply =
        g_dbus_connection_call_sync(bus, bus_name.c_str(), path.c_str(), search_interface, method, parameters,
                                    reply_type, G_DBUS_CALL_FLAGS_NONE, 20000, nullptr, &error);
    // Drops only the reference that g_bus_get_sync added to the shared connection, before the
    // reply is looked at, so that both outcomes release it.
    g_object_unref(bus);
    if (!reply) {
        std::string text = error->message;
        g_error_free(error);
        return std::unexpected(text);
    }
    return reply;
}

} // namespace

ShellSearchClient::ShellSearchClient(std::string bus_name, std::string object_path)
    : bus_name_(std::move(bus_name)), object_path_(std::move(object_path))
{
}

// Also true for a name that was owned before the call, because the watcher first reports the
// present state.
bool ShellSearchClient::wait_for_owner(std::chrono::milliseconds timeout) const
{
    // The bus tells a watcher when the name gets an owner; a timer on the same context bounds the wait.
    struct Wait {
        bool owned = false;
        bool timed_out = false;
    } wait;
    GMainContext* context = g_main_context_new();
    // g_bus_watch_name delivers its callbacks to the context that is thread-default at the time it
    // is called. Pushed later, the loop below would wait on a context that never hears of the
    // owner.
    g_main_context_push_thread_default(context);
    guint watch = g_bus_watch_name(
        G_BUS_TYPE_SESSION, bus_name_.c_str(), G_BUS_NAME_WATCHER_FLAGS_NONE,
        [](GDBusConnection*, const gchar*, const gchar*, gpointer data) { static_cast<Wait*>(data)->owned = true; },
        nullptr, &wait, nullptr);
    GSource* timer = g_timeout_source_new(guint(timeout.count()));
    g_source_set_callback(
        timer,
        [](gpointer data) {
            static_cast<Wait*>(data)->timed_out = true;
            return gboolean(G_SOURCE_REMOVE);
        },
        &wait, nullptr);
    g_source_attach(timer, context);
    while (!wait.owned && !wait.timed_out) g_main_context_iteration(context, TRUE);
    // The timer has already removed itself if it fired; destroying it again does nothing. The
    // unref then gives up the reference from g_timeout_source_new.
    g_source_destroy(timer);
    g_source_unref(timer);
    // The callback holds the address of the local `wait`, so the watch must end before this
    // function returns.
    g_bus_unwatch_name(watch);
    // The unwatch lets go of its state on this context.
    while (g_main_context_iteration(context, FALSE)) {
    }
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    // If the owner and the time-out both arrive, the owner wins.
    return wait.owned;
}

std::expected<std::vector<std::string>, std::string>
ShellSearchClient::initial(const std::vector<std::string>& terms) const
{
    auto reply = call(bus_name_, object_path_, "GetInitialResultSet", g_variant_new("(@as)", string_array(terms)),
                      G_VARIANT_TYPE("(as)"));
    if (!reply) return std::unexpected(reply.error());
    auto ids = strings_of(*reply);
    g_variant_unref(*reply);
    return ids;
}

std::expected<std::vector<std::string>, std::string>
ShellSearchClient::subsearch(const std::vector<std::string>& previous, const std::vector<std::string>& terms) const
{
    auto reply = call(bus_name_, object_path_, "GetSubsearchResultSet",
                      g_variant_new("(@as@as)", string_array(previous), string_array(terms)), G_VARIANT_TYPE("(as)"));
    if (!reply) return std::unexpected(reply.error());
    auto ids = strings_of(*reply);
    g_variant_unref(*reply);
    return ids;
}

// Gives one map per dictionary in the reply, in the same order; a dictionary without any string
// value still gives an empty map.
std::expected<std::vector<Meta>, std::string> ShellSearchClient::metas(const std::vector<std::string>& ids) const
{
    auto reply = call(bus_name_, object_path_, "GetResultMetas", g_variant_new("(@as)", string_array(ids)),
                      G_VARIANT_TYPE("(aa{sv})"));
    if (!reply) return std::unexpected(reply.error());
    std::vector<Meta> metas;
    GVariantIter* outer = nullptr;
    g_variant_get(*reply, "(aa{sv})", &outer);
    GVariantIter* inner = nullptr;
    while (g_variant_iter_next(outer, "a{sv}", &inner)) {
        Meta meta;
        const gchar* key = nullptr;
        GVariant* value = nullptr;
        // `&s` borrows the key from the reply, while `v` hands over a new reference to the value.
        // g_variant_iter_next does not free it on the next turn, as g_variant_iter_loop would, so
        // each value and each inner iterator is released by hand.
        while (g_variant_iter_next(inner, "{&sv}", &key, &value)) {
            // Only the texts: a test compares what the shell would show.
            if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) meta[key] = g_variant_get_string(value, nullptr);
            g_variant_unref(value);
        }
        g_variant_iter_free(inner);
        metas.push_back(std::move(meta));
    }
    g_variant_iter_free(outer);
    g_variant_unref(*reply);
    return metas;
}

std::expected<void, std::string> ShellSearchClient::activate(const std::string& id,
                                                             const std::vector<std::string>& terms) const
{
    // The final 0 fills the interface's timestamp argument. The reply is dropped unread: success
    // means only that the provider answered without an error.
    auto reply = call(bus_name_, object_path_, "ActivateResult",
                      g_variant_new("(s@asu)", id.c_str(), string_array(terms), 0u), nullptr);
    if (!reply) return std::unexpected(reply.error());
    g_variant_unref(*reply);
    return {};
}

std::expected<void, std::string> ShellSearchClient::launch(const std::vector<std::string>& terms) const
{
    auto reply =
        call(bus_name_, object_path_, "LaunchSearch", g_variant_new("(@asu)", string_array(terms), 0u), nullptr);
    if (!reply) return std::unexpected(reply.error());
    g_variant_unref(*reply);
    return {};
}

} // namespace shell_search_client
