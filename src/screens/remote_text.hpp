#pragma once

#include <kesto_ui/paint/color.hpp>
#include <kesto_ui/widgets/text.hpp>

#include <optional>
#include <string>

namespace ambro::screens {

// A label for text that comes from the service or from people (titles, names, descriptions,
// comments): drawn as it is, never read as markup, and broken inside a word too long for its
// line so a pasted link or a run of emoji never spills out of its box.
kesto_ui::widget::text::Text remote_text(std::string content, double size,
                                         std::optional<kesto_ui::Color> color = std::nullopt);

} // namespace ambro::screens
