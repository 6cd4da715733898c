#pragma once

// A connection of the program's own to the session bus that owns one well-known name and serves
// objects on it; their calls are dispatched only inside `pump`, on the thread that calls it.

#include <gio/gio.h>

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kesto_bus {

struct BusObject {
    std::string path;
    // The introspection of one node: each of its interfaces is served with `vtable` and `data`.
    std::string introspection;
    const GDBusInterfaceVTable* vtable = nullptr;
    gpointer data = nullptr;
};

struct BusOptions {
    std::string name;
    // The session bus when absent.
    std::optional<std::string> address;
    // Told, on a thread of the bus's own, once a call waits for `pump` (and now and then when none
    // does): a UI thread that sleeps until it is woken can come and pump. Not told again until the
    // next pump. A plain function.
    void (*on_call)() = nullptr;
};

class SessionBus {
public:
    // The objects are in place before the name is owned, so no caller finds the name without them.
    static std::expected<SessionBus, std::string> start(const BusOptions& options,
                                                        const std::vector<BusObject>& objects);

    SessionBus(SessionBus&&) noexcept;
    SessionBus& operator=(SessionBus&&) noexcept;
    ~SessionBus();

    GDBusConnection* connection() const;
    const std::string& name() const;
    // Dispatches every call that arrived since the last pump.
    void pump();

    struct Impl;

private:
    explicit SessionBus(std::unique_ptr<Impl> impl);

    std::unique_ptr<Impl> impl_;
};

// Bus strings must be valid UTF-8 without NUL; outside text is repaired rather than refused.
std::string bus_text(std::string_view text);

} // namespace kesto_bus
