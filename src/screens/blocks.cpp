// Empty-state blocks, page headings and settings sections.
#include "screens/builders.hpp"

#include <kesto_ui/paint/surface.hpp>
#include <kesto_ui/paint/theme.hpp>

namespace ambro::screens {

Flex section_header(const LayoutContext& ctx, std::string title, std::string message)
{
    const kesto_ui::Theme& theme = ctx.theme;
    // The column centres its children on both axes, and the strings are moved in, so `title` and
    // `message` are spent after this statement.
    Flex block = Flex::column()
                     .with_padding(48)
                     .with_child(icon(icon_code::empty_state, 40, theme.secondary_text))
                     .with_child(text_label(std::move(title), 18))
                     .with_child(text_label(std::move(message), 13, theme.secondary_text));
    block.gap = 8;
    block.align_items = FlexAlign::Center;
    block.justify = FlexAlign::Center;
    return block;
}

// Extends the column from `section_header`, so its gap of 8 also applies around the 4-high box:
// reason and button end up 8 + 4 + 8 = 20 apart.
Flex failure_block(const LayoutContext& ctx, const SharedPendingInvocations& pending, std::string title,
                   std::string reason, std::string retry_id, ControlIntent retry)
{
    // The block centres its children, so the button keeps its own width.
    return section_header(ctx, std::move(title), std::move(reason))
        .with_child(fixed_box(1, 4))
        .with_child(chip(ctx, pending, "Try again", no_icon, std::move(retry), true).with_id(std::move(retry_id)));
}

Flex notice_panel(const LayoutContext& ctx, std::uint8_t icon_code, std::string title, std::string detail)
{
    const kesto_ui::Theme& theme = ctx.theme;
    Flex row = Flex::row().with_child(icon(icon_code, 22, theme.accent)).with_child(text_label(std::move(title), 21));
    row.width = Length::fill();
    row.padding = {6, 0, 6, 0};
    row.gap = 10;
    row.align_items = FlexAlign::Center;
    // At a text scale of 1.4 the spacer pushes the detail to the far end of the row; from 1.5 on
    // the detail is not drawn at all, which leaves the whole width to the title.
    if (!large_text(ctx)) {
        return std::move(row)
            .with_child(flexible_spacer())
            .with_child(text_label(std::move(detail), 13, theme.secondary_text));
    }
    // The 38-high box has to sit below the heading, so the row is wrapped in a column; the column
    // fills the width again because the row's own fill is measured against its parent.
    Flex panel = Flex::column().with_child(std::move(row)).with_child(fixed_box(1, 38));
    panel.width = Length::fill();
    return panel;
}

Flex settings_section(const LayoutContext& ctx, std::string title, std::vector<Flex> rows)
{
    const kesto_ui::Theme& theme = ctx.theme;
    Flex section = Flex::column().with_child(text_label(std::move(title), 16.5)).with_child(fixed_box(1, 8));
    section.width = Length::fill();
    section.padding = {20, 16, 20, 16};
    section.gap = 2;
    section.surface = kesto_ui::surface::panel_surface(theme);
    // A divider goes before each row except the first, so three rows get two dividers, with none
    // under the title or after the last row. With no rows, only the title and its 8-high box
    // remain.
    bool first = true;
    for (Flex& row : rows) {
        if (!first) section = std::move(section).with_child(divider(theme.card_panel));
        first = false;
        section = std::move(section).with_child(std::move(row));
    }
    return section;
}

Flex settings_row(const LayoutContext& ctx, std::string title, std::string description, Switch control)
{
    // Goes through the longer overload so that both kinds of row keep one layout.
    return settings_row(ctx, std::move(title), std::move(description), std::move(control), true);
}

Flex settings_row(const LayoutContext& ctx, std::string title, std::string description, Switch control, bool enabled)
{
    // `enabled` only picks the title's colour. It is not handed to `control`, so a caller that
    // disables a row must also set up the switch that way.
    const kesto_ui::Theme& theme = ctx.theme;
    Flex texts =
        Flex::column()
            .with_child(text_label(std::move(title), 14.5, enabled ? theme.primary_text : theme.secondary_text))
            .with_child(text_label(std::move(description), 12.5, theme.secondary_text));
    texts.gap = 3;
    // The texts take the free width, which keeps the switch at the end of the row.
    texts.grow = 1;
    Flex row = Flex::row().with_child(std::move(texts)).with_child(std::move(control));
    row.width = Length::fill();
    row.padding = {0, 10, 0, 10};
    row.gap = 16;
    row.align_items = FlexAlign::Center;
    return row;
}

} // namespace ambro::screens
