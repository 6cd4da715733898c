#pragma once

#include <kesto_ui/color.hpp>
#include <kesto_ui/surface.hpp>
#include <kesto_ui/theme.hpp>

namespace ambro::screens {

// The thin border colour of the rail and the top bar: the edge that goes with the panel fill.
inline kesto_ui::Color chrome_hairline(const kesto_ui::Theme& theme) { return kesto_ui::surface::edge_on(theme.panel); }

} // namespace ambro::screens
