#pragma once

#include "library/model.hpp"
#include "probes/developer_flags.hpp"
#include "probes/probe_run.hpp"
#include "probes/probe_settings.hpp"

#include <kesto_ui/images/image_store.hpp>
#include <kesto_ui/paint/theme.hpp>

#include <cstdlib>
#include <span>
#include <string>

namespace ambro::probes {

inline constexpr std::uint32_t shot_width = 1280;
inline constexpr std::uint32_t shot_height = 860;

// The still images' theme from KESTO_SHOTS_THEME: exactly "light" or "high-contrast", else dark.
kesto_ui::Theme shots_theme(const char* value);

// The empty model every still starts from: its data is live, so the bar shows no offline pill.
AmbroModel live_still_model();

// Asks the store for every non-empty URL, which starts loading those not loaded yet.
void prewarm_images(kesto_ui::image_store::ImageStore& store, std::span<const std::string> urls);

// "--live-shots": the watch, search, home and playlist stills from live data.
ProbeResult live_shots(const mode::LiveShots& shots, const ProbeSettings& settings, Streams io);

} // namespace ambro::probes
