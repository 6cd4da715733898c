/*
 * Makes a text label, then switches on word breaking in a copy of its style, so its other style
 * settings stay as they were.
 */
#include "screens/remote_text.hpp"

#include <kesto_ui/widgets/labels.hpp>

namespace ambro::screens {

kesto_ui::widget::text::Text remote_text(std::string content, double size, std::optional<kesto_ui::Color> color)
{
    auto label = kesto_ui::widget::text_label(std::move(content), size, color);
    kesto_ui::TextStyle style = label.style();
    style.break_words = true;
    return std::move(label).with_style(style);
}

} // namespace ambro::screens
