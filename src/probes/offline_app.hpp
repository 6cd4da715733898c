#pragma once

#include "app/app.hpp"

#include <kesto_player/engine.hpp>

#include <functional>
#include <string>

namespace ambro::probes {

// The application with nothing behind it but what a developer mode gives it: history in memory,
// the given engine (the synthesized one when absent), device sync off, and a fetch worker that
// never answers. Each still and benchmark pass builds its own.
app::AmbroApp offline_app(std::function<kesto_player::engine::MediaEngine()> make_engine = {});

} // namespace ambro::probes
