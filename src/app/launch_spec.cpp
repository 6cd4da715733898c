/*
 * Turns launch arguments into an app and describes that app to the launcher. launch_spec hands
 * over the flags and the functions below, among them make_app for a plain start and
 * make_app_from_args for one with arguments. Both build on build_app_state, but only make_app adds
 * the live services itself. app_from_args takes its setup from the caller, so it can run on one
 * other than the default.
 */
#include "app/launch_spec.hpp"

#include "actions/action_contracts.hpp"
#include "app/app.hpp"
#include "library/app_id.hpp"
#include "stores/library_document.hpp"

#include <memory>

namespace ambro::app {

using kesto_ui::launch::LaunchArgs;
using kesto_ui::launch::WindowSize;

namespace {

// A four-letter query for "--palette" without "--palette-query".
constexpr std::string_view default_palette_query = "rust";

std::string ascii_lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

} // namespace

// Names are matched in any case, prefixes only as typed, and what follows a prefix is kept
// unchanged: HOME opens Home and watch:aBc keeps the id aBc, but Watch:aBc becomes a search for
// the whole text.
ViewRoute parse_route(std::string_view value)
{
    std::string lower = ascii_lower(value);
    if (lower == "home") return route::Home{};
    if (lower == "trending") return route::Trending{};
    if (lower == "subs" || lower == "subscriptions") return route::Subscriptions{};
    if (lower == "queue") return route::Queue{};
    if (lower == "history") return route::History{};
    if (lower == "settings") return route::Settings{};
    if (value.starts_with("watch:")) return route::Watch{std::string(value.substr(6))};
    if (value.starts_with("search:")) return route::Search{std::string(value.substr(7))};
    return route::Search{std::string(value)};
}

WindowSize initial_window_size(const LaunchArgs& args)
{
    // An explicit size comes first, so --narrow sets the width to 560 only without one.
    if (args.size) return *args.size;
    if (args.has("--narrow")) return {560, 800};
    return {1280, 800};
}

kesto_ui::widget::WidgetBox make_app()
{
    return std::make_unique<AmbroApp>(with_live_services(build_app_state(default_setup())));
}

std::expected<kesto_ui::widget::WidgetBox, kesto_ui::launch::LaunchError> make_app_from_args(const LaunchArgs& args)
{
    return std::make_unique<AmbroApp>(app_from_args(args, default_setup()));
}

AmbroApp app_from_args(const LaunchArgs& args, AppSetup setup)
{
    AmbroApp app = build_app_state(std::move(setup));
    double width = args.size ? double(args.size->width) : 1280.0;
    double height = args.size ? double(args.size->height) : 800.0;
    app = std::move(app).with_viewport_size(width, height);
    // The first match wins and the others are ignored: --empty with --route queue shows the empty
    // state. The route comes last, so any switch above it overrides it.
    if (args.has("--empty")) {
        app = std::move(app).with_offline_empty_state();
    } else if (args.has("--loading")) {
        app = std::move(app).with_loading_state();
    } else if (args.has("--device-sync")) {
        app = std::move(app).with_device_sync_preview();
    } else if (args.has("--palette")) {
        app = std::move(app).with_palette_query(
            args.value("--palette-query").value_or(std::string(default_palette_query)));
    } else if (args.has("--play-demo")) {
        app = std::move(app).with_demo_playback();
    } else if (args.has("--narrow")) {
        app = std::move(app).with_narrow();
    } else if (auto route = args.value("--route")) {
        app = std::move(app).with_launch_route(parse_route(*route));
    }
    return app;
}

void register_app_actions(kesto_ui::launch::App& app) { register_action_contracts(app.actions()); }

kesto_ui::launch::LaunchSpec launch_spec()
{
    kesto_ui::launch::LaunchSpec spec;
    spec.app_id = std::string(ambro::app_id);
    // The root's search providers (the library index) answer the desktop's search.
    spec.search_provider_path = std::string(ambro::search_provider_path);
    spec.title = "Ambro";
    // These are the names app_from_args asks for; a flag added there has to be listed here too,
    // under value_flags if a value follows it.
    spec.switches = {"--narrow", "--palette", "--play-demo", "--empty", "--loading", "--device-sync"};
    spec.value_flags = {"--route", "--palette-query"};
    spec.make_app = make_app;
    spec.make_app_from_args = make_app_from_args;
    spec.register_actions = register_app_actions;
    spec.initial_window_size = initial_window_size;
    spec.true_hook = [] { return true; };
    spec.open_persistence = kesto_ui::persist::open;
    spec.launch_bytes = {1, 0, 1, 1};
    return spec;
}

} // namespace ambro::app
