// Card grids and the placeholders shown while a feed loads.
#include "screens/builders.hpp"

#include <kesto_ui/paint/theme.hpp>

namespace ambro::screens {
namespace {

// Applies to the normal layout; card_grid leaves it unset for large text.
constexpr float grid_min_column = 300;
constexpr float grid_gap = 18;
constexpr float large_text_gap = 24;

// Imitates a loaded card: a picture block on top, then a circle (36 wide, radius 18) beside three
// text bars of 92, 60 and 40 percent width.
Flex placeholder_card(const LayoutContext& ctx)
{
    using Kind = Length::Kind;
    Flex bars = Flex::column()
                    .with_child(placeholder_block(ctx, Kind::Percent, 0.92f, 12, 4))
                    .with_child(placeholder_block(ctx, Kind::Percent, 0.6f, 11, 4))
                    .with_child(placeholder_block(ctx, Kind::Percent, 0.4f, 11, 4));
    bars.gap = 7;
    bars.grow = 1;
    Flex info = Flex::row().with_child(placeholder_block(ctx, Kind::Points, 36, 36, 18)).with_child(std::move(bars));
    info.width = Length::fill();
    info.gap = 10;
    info.align_items = FlexAlign::Start;

    Flex card = Flex::column()
                    .with_padding(6)
                    .with_child(placeholder_block(ctx, Kind::Fill, 1, 169, ctx.theme.card_radius))
                    .with_child(std::move(info));
    card.width = Length::fill();
    card.gap = 9;
    return card;
}

} // namespace

Flex card_grid(const LayoutContext& ctx, std::vector<Flex> cards, std::string id)
{
    Flex grid = Flex::column().with_id(std::move(id));
    // With large text no minimum column width is set, so the cards stay in a plain column with a
    // wider gap instead of being squeezed side by side.
    if (large_text(ctx)) {
        grid.gap = large_text_gap;
    } else {
        grid.grid_min_column = grid_min_column;
        grid.gap = grid_gap;
        grid.align_items = FlexAlign::Start;
    }
    for (Flex& card : cards) grid = std::move(grid).with_child(std::move(card));
    return grid;
}

Flex video_grid(const LayoutContext& ctx, std::vector<Flex> cards)
{
    return card_grid(ctx, std::move(cards), "video_grid");
}

// Goes through video_grid, so placeholders get the same id, columns and gaps as the real cards
// that replace them.
Flex skeleton_grid(const LayoutContext& ctx, std::size_t count)
{
    std::vector<Flex> cards;
    cards.reserve(count);
    for (std::size_t i = 0; i < count; ++i) cards.push_back(placeholder_card(ctx));
    return video_grid(ctx, std::move(cards));
}

// The meaning of width depends on kind: 0.92 is a share under Percent, and 36 is a length under
// Points. The height is in points whatever the kind.
Flex placeholder_block(const LayoutContext& ctx, Length::Kind kind, float width, float height, float radius)
{
    Flex block = Flex::row();
    block.width = Length{kind, width};
    block.height = Length::points(height);
    block.surface = fill_surface(ctx.theme.subtle_surface, radius);
    return block;
}

} // namespace ambro::screens
