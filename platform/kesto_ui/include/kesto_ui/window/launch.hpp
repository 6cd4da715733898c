#pragma once

#include "kesto_ui/widgets/widget.hpp"
#include "kesto_ui/window/persist.hpp"

#include "kesto_actions/registry.hpp"

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kesto_ui::launch {

struct WindowSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

// The command line as the launcher understood it: the declared switches and value flags, and an
// explicit window size from "--size=WxH".
class LaunchArgs {
public:
    bool has(std::string_view flag) const { return switches_.contains(flag); }
    std::optional<std::string> value(std::string_view flag) const;
    // Any declared switch, value flag or size was given.
    bool any() const { return !switches_.empty() || !values_.empty() || size.has_value(); }

    std::optional<WindowSize> size;

private:
    friend LaunchArgs parse_launch_args(const std::vector<std::string>& args, const std::vector<std::string>& switches,
                                        const std::vector<std::string>& value_flags);
    std::set<std::string, std::less<>> switches_;
    std::map<std::string, std::string, std::less<>> values_;
};

// argv[0] is skipped. Value flags take "--flag=value" or "--flag value"; undeclared arguments are
// ignored. A size other than two positive numbers up to 16384 is ignored.
LaunchArgs parse_launch_args(const std::vector<std::string>& args, const std::vector<std::string>& switches,
                             const std::vector<std::string>& value_flags);

struct LaunchError {
    // Unsaved: the user insisted on quitting while changes could not be saved.
    enum class Kind : std::uint8_t { Window, RecordOpen, Thaw, App, Unsaved };
    Kind kind = Kind::Window;
    std::string message;
    std::shared_ptr<const LaunchError> source;

    std::string display() const;
    std::string debug() const;
};

// What `register_actions` fills: the action contracts the launcher dispatches library actions with.
class App {
public:
    kesto_actions::ActionRegistry& actions() { return actions_; }

private:
    kesto_actions::ActionRegistry actions_;
};

using PersistenceOpener =
    std::function<std::expected<persist::LibraryRecord, persist::RecordOpenError>(const std::filesystem::path&)>;

struct LaunchSpec {
    std::string app_id;
    // What the window is called until the root names itself (its accessible window name, read
    // after each rebuild); `app_id` when empty.
    std::string title;
    std::vector<std::string> switches;
    std::vector<std::string> value_flags;
    std::vector<std::string> reserved_a;
    std::vector<std::string> reserved_b;
    std::vector<std::string> reserved_c;
    std::function<widget::WidgetBox()> make_app;
    std::function<std::expected<widget::WidgetBox, LaunchError>(const LaunchArgs&)> make_app_from_args;
    std::function<void(App&)> register_actions;
    std::function<WindowSize(const LaunchArgs&)> initial_window_size;
    std::function<bool()> true_hook;
    PersistenceOpener open_persistence = persist::open;
    std::array<std::uint8_t, 4> launch_bytes{1, 0, 1, 1};
    // The command line; none reads the process's own.
    std::optional<std::vector<std::string>> args;
    // Where the library lives; none uses the data folder for the last word of `app_id`.
    std::optional<std::filesystem::path> library_path;
    // Where the desktop shell's search finds the root's search providers while the window is open,
    // under the bus name `app_id`; empty serves none.
    std::string search_provider_path;
};

// What the loop did, for benchmarks and tests of the loop itself.
struct LoopStats {
    std::uint64_t frames = 0;
    std::uint64_t layout_builds = 0;
    std::uint64_t layout_solves = 0;
    std::uint64_t draws = 0;
    // Pictures the next scroll steps show, made while the window waited.
    std::uint64_t pictures_ahead = 0;
};
LoopStats loop_stats();

// Opens the window and runs the application until the window closes or the process is asked to
// quit; the library document and what the application keeps are saved on the way out. While they
// cannot be, the window stays open and says so, and ends once they are saved; a second request
// ends it without them, with an `Unsaved` error.
std::expected<void, LaunchError> run(const LaunchSpec& spec);

// The process's own arguments, argv[0] first.
std::vector<std::string> process_args();

} // namespace kesto_ui::launch
