// The notices that stay above every page while they hold: the library cannot be saved, was reset,
// or the watch history lost its owner. The user sees them wherever they look first.
#include "screens/builders.hpp"
#include "screens/remote_text.hpp"
#include "screens/screens.hpp"

#include <kesto_ui/paint/surface.hpp>
#include <kesto_ui/paint/theme.hpp>

namespace ambro::screens {

std::optional<Flex> lasting_notices_bar(const ScreenState& screen, const HistoryProjection& history,
                                        const LayoutContext& ctx)
{
    std::vector<std::string_view> texts;
    if (screen.save_problem) texts.push_back(*screen.save_problem);
    if (history.unsaved) texts.push_back(*history.unsaved);
    for (const std::string& text : screen.lasting_notices) texts.push_back(text);
    if (texts.empty()) return std::nullopt;
    Flex bar = Flex::column().with_id("lasting_notices");
    bar.width = Length::fill();
    bar.gap = 4;
    bar.padding = {12, 8, 12, 8};
    for (std::string_view text : texts) {
        Flex row = Flex::row();
        row.width = Length::fill();
        row.min_width = 0;
        row.gap = 8;
        row.padding = {12, 8, 12, 8};
        row.align_items = FlexAlign::Center;
        row.surface = kesto_ui::surface::control_surface(ctx.theme);
        Text label = remote_text(std::string(text), 12.5, ctx.theme.primary_text);
        bar = std::move(bar).with_child(std::move(row)
                                            .with_child(icon(icon_code::empty_state, 14, ctx.theme.warning))
                                            .with_child(std::move(label)));
    }
    return bar;
}

} // namespace ambro::screens
