// Spacers, dividers, icons and the scrolling page.
#include "screens/builders.hpp"

#include <kesto_ui/paint/surface.hpp>
#include <kesto_ui/paint/theme.hpp>

namespace ambro::screens {

kesto_ui::surface::Surface fill_surface(Color fill, double radius)
{
    return kesto_ui::surface::Surface{false, 0, {}, radius, true, fill};
}

IconWidget icon(std::uint8_t code, float size, Color color) { return IconWidget(code, size, color, 1.5f, 3); }

// Has no size of its own and takes a share of the room left over in its parent, so the parent
// needs a set length along its main axis. In a column as tall as its content it would take up
// nothing.
Flex flexible_spacer()
{
    Flex spacer = Flex::row();
    spacer.grow = 1;
    return spacer;
}

Flex fixed_box(float width, float height)
{
    Flex box = Flex::row();
    box.width = Length::points(width);
    box.height = Length::points(height);
    return box;
}

Flex height_strut(float height)
{
    Flex strut = Flex::row();
    strut.width = Length::fill();
    strut.height = Length::points(height);
    return strut;
}

// The colour given here goes through edge_on before it is painted, so it is not itself the colour
// of the line; panel_divider, for one, passes the panel fill.
Flex divider(Color color)
{
    Flex rule = Flex::row();
    rule.width = Length::fill();
    rule.height = Length::points(1);
    rule.surface = fill_surface(kesto_ui::surface::edge_on(color), 0);
    return rule;
}

Flex panel_divider(const LayoutContext& ctx) { return divider(ctx.theme.panel); }

Scrollable scroll_page(Flex page)
{
    page.block = true;
    return Scrollable::with_child(std::move(page));
}

// Stretch is set here and replaces any align_items the caller chose. The page goes in as the
// single child of a plain column, so scroll_page turns that column into a block and not the page.
Scrollable gapped_scroll_page(Flex page)
{
    page.align_items = FlexAlign::Stretch;
    Flex flow = Flex::column();
    flow.width = Length::fill();
    return scroll_page(std::move(flow).with_child(std::move(page)));
}

} // namespace ambro::screens
