#pragma once

// The launch specification the program hands the kit's launcher, and its hooks.

#include "app/app.hpp"
#include "library/vocabulary.hpp"

#include <kesto_ui/window/launch.hpp>

#include <string_view>

namespace ambro::app {

// "--route" values: home, trending, subs or subscriptions, queue, history and settings in any
// letter case; "watch:{id}" and "search:{query}" as written; anything else is searched for.
ViewRoute parse_route(std::string_view value);

kesto_ui::launch::WindowSize initial_window_size(const kesto_ui::launch::LaunchArgs& args);
kesto_ui::widget::WidgetBox make_app();
std::expected<kesto_ui::widget::WidgetBox, kesto_ui::launch::LaunchError>
make_app_from_args(const kesto_ui::launch::LaunchArgs& args);
// The argument-built application over the given services.
AmbroApp app_from_args(const kesto_ui::launch::LaunchArgs& args, AppSetup setup);
void register_app_actions(kesto_ui::launch::App& app);

kesto_ui::launch::LaunchSpec launch_spec();

} // namespace ambro::app
