#pragma once

#include <kesto_runtime/log.hpp>

namespace ambro::app {

// The application's logger, "ambro::app".
const kesto_runtime::log::Logger& logger();

} // namespace ambro::app
