// The top bar: navigation toggle, back, search, connection status and the user's avatar.
#include "screens/builders.hpp"
#include "screens/chrome.hpp"
#include "screens/screens.hpp"

#include "actions/action_resources.hpp"

#include <base/unicode.hpp>

#include <kesto_ui/widgets/text_input.hpp>

namespace ambro::screens {
namespace {

// Builds the bar across the top of the screen as a single row of widgets. top_bar is the entry
// point: it chooses between a full search field and a compact search icon, adds a connection pill
// while the service is not live, and returns the finished Flex by value. The small builders above
// it each make one part from the theme in the layout context. Nothing is kept between calls, so a
// change of status, history or compactness shows once the bar is built again. Back and compact
// search send intents through the shared pending invocations, while the navigation toggle uses an
// action binding.
constexpr std::uint8_t search_icon = 19;
constexpr std::uint8_t toggle_icon = 69;
constexpr std::uint8_t back_icon = 38;

// The input is built from the caller's text cell, so the typed text does not depend on this
// widget, which is made anew on each call. The rounded surface belongs to the surrounding row,
// which puts the icon and the input inside one control.
Flex search_field(const LayoutContext& ctx, const TextCell& search_text)
{
    const kesto_ui::Theme& theme = ctx.theme;
    using kesto_ui::widget::text_input::InputKind;
    using kesto_ui::widget::text_input::TextInput;
    TextInput input = TextInput::from_state(search_text)
                          .with_id("search_input")
                          .with_kind(InputKind::Search)
                          .with_placeholder("Search");
    input.style.size = 15;
    Flex field = Flex::row().with_child(icon(search_icon, 18, theme.secondary_text)).with_child(std::move(input));
    // Takes spare width up to 560, after which the spacer in top_bar can use the rest.
    field.grow = 1;
    field.max_width = 560;
    field.height = Length::points(42);
    field.padding = {theme.pill_padding, 0, theme.pill_padding, 0};
    field.gap = 10;
    field.align_items = FlexAlign::Center;
    field.surface = kesto_ui::surface::control_surface(theme);
    return field;
}

Flex nav_toggle(const LayoutContext& ctx)
{
    const kesto_ui::Theme& theme = ctx.theme;
    Flex toggle = Flex::row()
                      .with_id("nav_toggle")
                      .with_child(icon(toggle_icon, theme.icon_size, theme.primary_text))
                      .with_label("Show or hide navigation");
    toggle.width = Length::points(theme.control_size);
    toggle.height = Length::points(theme.control_size);
    toggle.align_items = FlexAlign::Center;
    toggle.justify = FlexAlign::Center;
    toggle.surface = kesto_ui::surface::Surface{false, 0, {}, theme.control_radius, false, {}};
    toggle.hover_surface = kesto_ui::surface::control_hover_surface(theme);
    // The binding is optional. Without one the button is still drawn, with its icon and label, but
    // no action is attached here.
    if (auto binding = toggle_sidebar_binding()) toggle = std::move(toggle).with_action_binding(std::move(*binding));
    return toggle;
}

Flex back_button(const LayoutContext& ctx, const SharedPendingInvocations& pending)
{
    const kesto_ui::Theme& theme = ctx.theme;
    Flex back = Flex::row().with_id("back_btn").with_child(icon(back_icon, 20, theme.primary_text));
    back.width = Length::points(40);
    back.height = Length::points(40);
    back.align_items = FlexAlign::Center;
    back.justify = FlexAlign::Center;
    back.surface = kesto_ui::surface::Surface{false, 0, {}, theme.control_radius, false, {}};
    back.hover_surface = kesto_ui::surface::control_hover_surface(theme);
    back = bind_control_intent(std::move(back), pending, intent::GoBack{});
    return std::move(back).with_label("Go back");
}

// Reduces the service's status to two fixed wordings; the raw text picks the wording and the dot
// colour but is not shown. The match is a lower-cased substring test, so "Reconnecting" gives
// "Connecting…" with the warning colour, and "No network" gives "Offline" with the secondary
// colour.
Flex status_pill(const LayoutContext& ctx, const ServiceStatus& status)
{
    const kesto_ui::Theme& theme = ctx.theme;
    // "Connecting to …" counts as much as "reconnecting".
    bool connecting = base::unicode::to_lower(status.text).find("connect") != std::string::npos;
    Color dot_color = connecting ? theme.warning : theme.secondary_text;
    Flex dot = Flex::row();
    // A side of 8 with a corner radius of 4 makes the square a round dot.
    dot.width = Length::points(8);
    dot.height = Length::points(8);
    dot.surface = fill_surface(dot_color, 4);
    Flex pill = Flex::row()
                    .with_child(std::move(dot))
                    .with_child(text_label(connecting ? "Connecting\u2026" : "Offline", 12, theme.secondary_text));
    pill.gap = theme.inline_gap;
    pill.padding = {10, 6, 10, 6};
    pill.align_items = FlexAlign::Center;
    pill.surface = fill_surface(theme.subtle_surface, theme.control_radius);
    return pill;
}

} // namespace

Flex top_bar(const FetchStatus& fetch_status, const LayoutContext& ctx, const SharedPendingInvocations& pending,
             bool can_go_back, const TextCell& search_text, bool compact)
{
    const kesto_ui::Theme& theme = ctx.theme;
    // In compact mode the search text cell goes unused: the icon opens the palette instead of
    // taking text in the bar.
    Flex search = compact ? icon_button(ctx, pending, search_icon, intent::OpenPalette{}).with_id("compact_search")
                          : search_field(ctx, search_text);

    Flex status_row = Flex::row();
    status_row.gap = theme.pill_gap;
    status_row.align_items = FlexAlign::Center;
    // The row is added to the bar even when it stays empty, so the order of the bar's children is
    // the same with or without the pill. Compact mode drops the pill even while offline.
    if (!compact && !fetch_status.status.live)
        status_row = std::move(status_row).with_child(status_pill(ctx, fetch_status.status));

    // with_child_if receives a finished widget, so back_button runs even when can_go_back is false
    // and must not rely on there being a page to return to.
    Flex bar = std::move(Flex::row().with_child(nav_toggle(ctx)))
                   .with_child_if(can_go_back, back_button(ctx, pending))
                   .with_child(std::move(search))
                   .with_child(flexible_spacer())
                   .with_child(std::move(status_row))
                   .with_child(initials_avatar("You"));
    bar.width = Length::fill();
    // Children are centred in the fixed height: the 42 point search field leaves (66 - 42) / 2 =
    // 12 points above and below. A taller child needs this number raised too.
    bar.height = Length::points(66);
    bar.padding = {20, 0, 20, 0};
    bar.gap = theme.pill_padding;
    bar.align_items = FlexAlign::Center;
    bar.surface = kesto_ui::surface::Surface{true, 1.0, chrome_hairline(theme), 0, true, theme.panel};
    return bar;
}

} // namespace ambro::screens
