// The command palette overlay: a search input over the library and up to eight result rows.
#include "screens/builders.hpp"
#include "screens/screens.hpp"

#include "library/model_backend.hpp"
#include "search/palette_search.hpp"

#include "base/unicode.hpp"

#include <kesto_ui/text/format.hpp>
#include <kesto_ui/widgets/text_input.hpp>

#include <fmt/format.h>

namespace ambro::screens {
namespace {

using kesto_actions::search::SearchResult;
using kesto_ui::widget::text_input::InputKind;
using kesto_ui::widget::text_input::TextInput;

// Whatever number of results palette_search gives back, results_column stops after index 7 and
// drops the rest without a notice.
constexpr std::size_t shown_results = 8;

// The theme's shell panel: the card's ground and its edge.
kesto_ui::Color panel_ground(const kesto_ui::Theme& theme) { return theme.card_panel; }
// Derived from the same colour as panel_ground, so a theme that changes card_panel moves the
// card's fill and border together.
kesto_ui::Color panel_border(const kesto_ui::Theme& theme) { return kesto_ui::surface::edge_on(theme.card_panel); }

// The field edits the palette_text state, while results_column searches
// model.screen.palette_query. The two must hold the same text for the rows to match what is typed.
Flex input_row(const LayoutContext& ctx, const TextCell& palette_text)
{
    const auto& theme = ctx.theme;
    TextInput input = TextInput::from_state(palette_text)
                          .with_id("palette_input")
                          .with_kind(InputKind::Search)
                          .with_placeholder("Search videos and channels…");
    input.style.size = 16;
    Flex field = Flex::row();
    field.grow = 1;
    // Together with grow, the zero minimum lets the field take the spare width and still shrink
    // below its content, so long text does not push the shortcut hint out of the row.
    field.min_width = 0;
    field = std::move(field).with_child(std::move(input));

    Flex hint = Flex::row();
    hint.padding = {7, 3, 7, 3};
    hint.surface = kesto_ui::surface::control_surface(theme);
    hint = std::move(hint).with_child(text_label("Ctrl K", 11, theme.secondary_text));

    Flex row = Flex::row();
    row.width = Length::fill();
    row.height = Length::points(46);
    row.padding = {14, 0, 14, 0};
    row.gap = 10;
    row.align_items = FlexAlign::Center;
    row.surface =
        kesto_ui::surface::Surface{true, 1.0, theme.input_border, theme.row_radius, true, theme.subtle_surface};
    return std::move(row)
        .with_child(icon(19, 18, theme.accent))
        .with_child(std::move(field))
        .with_child(std::move(hint));
}

Flex message_block(const LayoutContext& ctx, std::string text)
{
    Flex block = Flex::column().with_padding(20);
    block.width = Length::fill();
    block.align_items = FlexAlign::Center;
    return std::move(block).with_child(text_label(std::move(text), 13, ctx.theme.secondary_text));
}

// Builds one clickable row. Videos and channels share the layout and differ in the icon and
// subtitle, and the row opens whatever result.link points to.
Flex result_row(const LayoutContext& ctx, const SharedPendingInvocations& pending, const SearchResult& result,
                std::size_t position)
{
    const auto& theme = ctx.theme;
    const bool channel = result.kind == "ambro.channel";
    // For a video, result.number is passed to timecode and shown after the subtitle. For a channel
    // the number is left out and the word "Channel" leads instead.
    std::string subtitle = channel ? fmt::format("Channel · {}", result.subtitle)
                                   : fmt::format("{} · {}", result.subtitle, kesto_ui::format::timecode(result.number));
    Flex icon_box = Flex::row();
    icon_box.width = Length::points(34);
    icon_box.height = Length::points(34);
    icon_box.align_items = FlexAlign::Center;
    icon_box.justify = FlexAlign::Center;
    icon_box.surface = kesto_ui::surface::control_surface(theme);
    icon_box = std::move(icon_box).with_child(icon(channel ? 59 : 74, 16, theme.secondary_text));

    Flex texts = Flex::column();
    texts.grow = 1;
    texts.min_width = 0;
    texts.gap = 2;
    texts = std::move(texts)
                .with_child(text_label(result.title, 14))
                .with_child(text_label(std::move(subtitle), 12, theme.secondary_text));

    // The id names the slot, not the result: rows run from palette_row_0 to palette_row_7, and a
    // new query reuses the same ids for other results.
    Flex row = Flex::row().with_id(fmt::format("palette_row_{}", position));
    row.width = Length::fill();
    row.padding = {12, 9, 12, 9};
    row.gap = 12;
    row.align_items = FlexAlign::Center;
    // No resting surface is set, so the card's ground shows through until the pointer is over the
    // row.
    row.hover_surface = kesto_ui::surface::Surface{false, 0, {}, theme.row_radius, true, theme.subtle_hover};
    row = std::move(row)
              .with_child(std::move(icon_box))
              .with_child(std::move(texts))
              .with_child(icon(42, 14, theme.secondary_text));
    // The row needs its own intent because the card around it is bound to OpenPalette; without
    // one, a click here would just keep the palette open.
    return bind_control_intent(std::move(row), pending, intent::OpenSearchResult{result.link})
        .with_label(fmt::format("Open search result: {}", result.title));
}

Flex results_column(const AmbroModel& model, const LayoutContext& ctx, const SharedPendingInvocations& pending)
{
    Flex column = Flex::column();
    column.width = Length::fill();
    column.gap = 2;
    // Trimming makes a query of three spaces count as empty, so the hint is shown and no search
    // runs. The query passed to palette_search below is the untrimmed one.
    if (base::unicode::trim(model.screen.palette_query).empty())
        return std::move(column).with_child(message_block(ctx, "Type to search across Ambro"));
    ModelBackend catalogue(model);
    // The title switch counts only while dearrow itself is on: with dearrow off and dearrow_titles
    // on, the search context gets false.
    PaletteSearchContext context{catalogue, model.library.settings.dearrow && model.library.settings.dearrow_titles};
    auto results = palette_search(context, model.fetched, model.screen.palette_query);
    if (results.empty()) return std::move(column).with_child(message_block(ctx, "No matches"));
    // Both bounds matter: three results give rows 0 to 2, and twenty give rows 0 to 7.
    for (std::size_t i = 0; i < results.size() && i < shown_results; ++i)
        column = std::move(column).with_child(result_row(ctx, pending, results[i], i));
    return column;
}

} // namespace

// Returns nothing while the palette is closed, before any widget is built or search is run. When
// open, three bindings nest: a result row opens its link, the card around it re-sends OpenPalette,
// and the scrim around the card sends ClosePalette. Taking the card's binding away would leave
// clicks on its empty areas to the scrim.
std::optional<Flex> command_palette(const AmbroModel& model, const LayoutContext& ctx,
                                    const SharedPendingInvocations& pending, const TextCell& palette_text)
{
    if (!model.screen.palette_open) return std::nullopt;
    const auto& theme = ctx.theme;

    Flex card = Flex::column().with_id("palette_card").with_padding(14);
    card.width = Length::percent(0.94f);
    // The cap takes over at a width of about 596: in a space 500 wide the card is 470, while at
    // 1000 the 94 percent would be 940 and is held to 560.
    card.max_width = 560;
    card.gap = 10;
    card.surface =
        kesto_ui::surface::Surface{true, 1.0, panel_border(theme), theme.card_radius, true, panel_ground(theme)};
    card = std::move(card)
               .with_child(input_row(ctx, palette_text))
               .with_child(divider(panel_ground(theme)))
               .with_child(results_column(model, ctx, pending));
    // A click inside the card but outside a row keeps the palette open.
    card = bind_control_intent(std::move(card), pending, intent::OpenPalette{}).with_label("Action search dialog");

    Flex scrim = Flex::column().with_id("palette_scrim");
    scrim.width = Length::fill();
    scrim.height = Length::fill();
    scrim.padding = {0, 96, 0, 0};
    scrim.align_items = FlexAlign::Center;
    // Packing from the start under a fixed padding, rather than centring, keeps the card's top
    // edge in place while the number of result rows changes as the user types.
    scrim.justify = FlexAlign::Start;
    scrim.surface = kesto_ui::surface::Surface{false, 0, {}, 0, true, kesto_ui::Color::rgb8(0, 0, 0, 140)};
    scrim = std::move(scrim).with_child(std::move(card));
    return bind_control_intent(std::move(scrim), pending, intent::ClosePalette{}).with_label("Close action search");
}

} // namespace ambro::screens
