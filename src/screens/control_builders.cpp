// Chips, the queue button, icon buttons and pill buttons.
#include "screens/builders.hpp"

#include "actions/action_resources.hpp"

#include <kesto_ui/paint/surface.hpp>
#include <kesto_ui/paint/theme.hpp>

#include <fmt/format.h>

namespace ambro::screens {
namespace {

using kesto_ui::surface::Surface;

// Shared by the chips, queue button and pill buttons, so that their resting borders have the same
// width of 1.0 and differ just in colour.
Surface bordered(Color fill, Color border, double radius) { return Surface{true, 1.0, border, radius, true, fill}; }

} // namespace

// The text serves twice, as the visible label and as the control's label, so it is copied into
// text_label and moved away only in the last statement.
Flex chip(const LayoutContext& ctx, const SharedPendingInvocations& pending, std::string text, std::uint8_t icon_code,
          ControlIntent intent, bool highlighted)
{
    const kesto_ui::Theme& theme = ctx.theme;
    Color text_color = theme.primary_text;
    Flex chip = Flex::row();
    if (highlighted) {
        // The text colour comes from the same ChipColors as the resting fill. Hovering swaps the
        // fill for the full accent_fill but leaves the text colour as it is.
        ChipColors colors = chip_colors(theme.accent_fill);
        text_color = colors.text;
        chip.surface = fill_surface(colors.background, theme.control_radius);
        chip.hover_surface = fill_surface(theme.accent_fill, theme.control_radius);
    } else {
        // The edge is worked out from the resting fill and reused for hover, so the border stays
        // put while the fill changes.
        Color edge = kesto_ui::surface::edge_on(theme.subtle_surface);
        chip.surface = bordered(theme.subtle_surface, edge, theme.control_radius);
        chip.hover_surface = bordered(theme.subtle_hover, edge, theme.control_radius);
    }
    chip.gap = theme.pill_gap;
    chip.padding = {theme.pill_padding, 9, theme.pill_padding, 9};
    chip.align_items = FlexAlign::Center;
    // The icon is constructed even for no_icon, because arguments are evaluated before the call;
    // the condition decides just whether it is attached.
    chip = std::move(chip)
               .with_child_if(icon_code != no_icon, icon(icon_code, 16, text_color))
               .with_child(text_label(text, 14, text_color));
    chip = bind_control_intent(std::move(chip), pending, std::move(intent));
    return std::move(chip).with_label(std::move(text));
}

// Unlike the other builders here, this one takes no pending invocations: its action comes from
// queue_binding. Its look follows library.is_queued, bordered and subdued when the video is queued
// and accent-filled when it is not.
Flex queue_button(const LibraryProjection& library, const FetchedData& fetched, const LayoutContext& ctx,
                  std::string_view video_id)
{
    const kesto_ui::Theme& theme = ctx.theme;
    bool queued = library.is_queued(video_id);
    std::string text = queued ? "In queue" : "Add to queue";
    Color text_color = theme.primary_text;
    Flex button = Flex::row().with_id(fmt::format("queue_btn_{}", video_id));
    if (queued) {
        button.surface = bordered(theme.subtle_surface, theme.strong_border, theme.control_radius);
        button.hover_surface = bordered(theme.queued_hover, theme.strong_border, theme.control_radius);
    } else {
        ChipColors colors = chip_colors(theme.accent_fill);
        text_color = colors.text;
        button.surface = fill_surface(colors.background, theme.control_radius);
        button.hover_surface = fill_surface(theme.subtle_hover, theme.control_radius);
    }
    button.gap = 6;
    button.padding = {12, 8, 12, 8};
    button.align_items = FlexAlign::Center;
    button = std::move(button)
                 .with_child(icon(icon_code::playlist, 15, text_color))
                 .with_child(text_label(text, 12.5, text_color))
                 .with_label(fmt::format("{}: shared watch queue", text));
    // queue_binding may yield nothing. The button then keeps its look and label but gets no action
    // binding.
    if (auto binding = queue_binding(library, fetched, video_id))
        button = std::move(button).with_action_binding(std::move(*binding));
    return button;
}

Flex icon_button(const LayoutContext& ctx, const SharedPendingInvocations& pending, std::uint8_t icon_code,
                 ControlIntent intent)
{
    const kesto_ui::Theme& theme = ctx.theme;
    // The title must be taken before the intent is moved into bind_control_intent below. It is
    // held in an owned string so that it outlasts that move.
    std::string title(action_title(intent));
    Flex button = Flex::row().with_child(icon(icon_code, theme.icon_size, theme.primary_text));
    button.width = Length::points(theme.control_size);
    button.height = Length::points(theme.control_size);
    button.align_items = FlexAlign::Center;
    button.justify = FlexAlign::Center;
    button.surface = kesto_ui::surface::control_surface(theme);
    button.hover_surface = kesto_ui::surface::control_hover_surface(theme);
    button = bind_control_intent(std::move(button), pending, std::move(intent));
    return std::move(button).with_label(std::move(title));
}

// The caller supplies the id, which has to differ between buttons shown together. The danger flag
// recolours the border and text but leaves the fill alone.
Flex pill_button(const LayoutContext& ctx, const SharedPendingInvocations& pending, std::string id, std::string text,
                 ControlIntent intent, bool danger)
{
    const kesto_ui::Theme& theme = ctx.theme;
    Color border = danger ? theme.danger : kesto_ui::surface::edge_on(theme.subtle_surface);
    // The text is passed without a move because the same string becomes the button's label at the
    // end.
    Flex button = Flex::row()
                      .with_id(std::move(id))
                      .with_child(text_label(text, 12.5, danger ? theme.danger : theme.primary_text));
    button.padding = {13, 8, 13, 8};
    button.align_items = FlexAlign::Center;
    button.justify = FlexAlign::Center;
    button.surface = bordered(theme.subtle_surface, border, theme.control_radius);
    button.hover_surface = kesto_ui::surface::control_hover_surface(theme);
    button = bind_control_intent(std::move(button), pending, std::move(intent));
    return std::move(button).with_label(std::move(text));
}

} // namespace ambro::screens
