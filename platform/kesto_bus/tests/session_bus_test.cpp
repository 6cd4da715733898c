// Calls on a session bus of the test's own reach a thread that pumps only when the bus wakes it.
#include "kesto_bus/session_bus.hpp"

#include <test_support/private_bus.hpp>

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kesto_bus {
namespace {

constexpr const char* marker = "KESTO_BUS_TEST_SESSION";
constexpr const char* bus_name = "io.kst.bustest";
constexpr const char* object_path = "/io/kst/bustest";
constexpr const char* echo_interface = "io.kst.bustest.Echo";
constexpr const char* introspection = R"(<node>
  <interface name="io.kst.bustest.Echo">
    <method name="Echo"><arg type="s" direction="in"/><arg type="s" direction="out"/></method>
  </interface>
</node>)";

// A loop that sleeps until the bus wakes it, then pumps once.
struct SleepingLoop {
    std::mutex mutex;
    std::condition_variable changed;
    int wakes = 0;
    int pumps = 0;
    bool done = false;
};
SleepingLoop loop;

// The wake holds the bus's thread until the loop has pumped after it: a wake told before its call
// is queued would find nothing to pump, and then no later wake would come for that call.
void wake_and_wait_for_pump()
{
    std::unique_lock lock(loop.mutex);
    int after = ++loop.wakes;
    loop.changed.notify_all();
    loop.changed.wait(lock, [&] { return loop.done || loop.pumps >= after; });
}

struct Served {
    std::thread::id pump_thread;
    std::vector<std::thread::id> answered_on;
};

void on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                    GDBusMethodInvocation* invocation, gpointer data)
{
    static_cast<Served*>(data)->answered_on.push_back(std::this_thread::get_id());
    const gchar* text = nullptr;
    g_variant_get(parameters, "(&s)", &text);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(s)", text));
}

const GDBusInterfaceVTable vtable{on_method_call, nullptr, nullptr, {}};

// What a peer is answered, or why not; bounded so that a call nobody serves fails the test.
std::string echo(GDBusConnection* peer, const std::string& text)
{
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(peer, bus_name, object_path, echo_interface, "Echo",
                                                  g_variant_new("(s)", text.c_str()), G_VARIANT_TYPE("(s)"),
                                                  G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
    if (!reply) {
        std::string message = std::string("no answer: ") + error->message;
        g_error_free(error);
        return message;
    }
    const gchar* answer = nullptr;
    g_variant_get(reply, "(&s)", &answer);
    std::string result = answer;
    g_variant_unref(reply);
    return result;
}

TEST(SessionBus, EveryCallIsServedByTheLoopItWakesWithoutAnyOtherEvent)
{
    if (!std::getenv(marker)) return test_support::run_on_private_bus(marker);
    Served served;
    served.pump_thread = std::this_thread::get_id();
    auto bus = SessionBus::start({bus_name, std::nullopt, wake_and_wait_for_pump},
                                 {{object_path, introspection, &vtable, &served}});
    ASSERT_TRUE(bus) << bus.error();

    std::vector<std::string> answers;
    std::thread peer_thread([&] {
        GError* error = nullptr;
        GDBusConnection* peer = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        if (!peer) {
            answers.push_back(std::string("no bus: ") + error->message);
            g_error_free(error);
        } else {
            for (const char* text : {"first", "second", "third"}) answers.push_back(echo(peer, text));
            g_object_unref(peer);
        }
        std::lock_guard lock(loop.mutex);
        loop.done = true;
        loop.changed.notify_all();
    });
    // Nothing but a wake makes this loop pump, and it pumps once per wake.
    for (int handled = 0;;) {
        {
            std::unique_lock lock(loop.mutex);
            loop.changed.wait(lock, [&] { return loop.done || loop.wakes > handled; });
            if (loop.done) break;
            handled = loop.wakes;
        }
        bus->pump();
        std::lock_guard lock(loop.mutex);
        ++loop.pumps;
        loop.changed.notify_all();
    }
    peer_thread.join();

    EXPECT_EQ(answers, (std::vector<std::string>{"first", "second", "third"}));
    ASSERT_EQ(served.answered_on.size(), 3u);
    for (auto id : served.answered_on) EXPECT_EQ(id, served.pump_thread) << "a call was answered off the loop";
    // A wake per call: the watch waits for the pump instead of telling again and again.
    EXPECT_EQ(loop.wakes, 3);
}

} // namespace
} // namespace kesto_bus
