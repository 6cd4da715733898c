#pragma once

#include "screens/builders.hpp"

namespace ambro::screens {

// `scroll_page` for a page that spaces its children with `gap`: block flow ignores gaps, so the
// page keeps its flex layout, children as wide as the page as in block flow, inside a block
// wrapper that takes the scroll container's width.
inline Scrollable gapped_scroll_page(Flex page)
{
    page.align_items = FlexAlign::Stretch;
    Flex flow = Flex::column();
    flow.width = Length::fill();
    return scroll_page(std::move(flow).with_child(std::move(page)));
}

} // namespace ambro::screens
