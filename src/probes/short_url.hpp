#pragma once

#include <string>
#include <string_view>

namespace ambro::probes {

// How probe output shows a URL: "<none>" when empty; else the part before the first "?", cut to
// its first 72 bytes and "…" when longer (a cut inside a character keeps the whole part).
std::string short_url(std::string_view url);

} // namespace ambro::probes
