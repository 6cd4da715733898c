// The settings page: playback, SponsorBlock, DeArrow and device-sync cards. Every control only
// queues its intent; the shown state comes from the model on the next rebuild.
#include "screens/builders.hpp"
#include "screens/screens.hpp"
#include "screens/settings_parts.hpp"

#include "backend/enrichment/sponsorblock.hpp"
#include "widgets/controls.hpp"

#include <fmt/format.h>

#include <array>
#include <vector>

namespace ambro::screens {
namespace {

// Derives the edge from the subtle fill itself, so the quality button and the "Show" chip, which
// both sit on that fill, change their borders together with the theme.
kesto_ui::Color subtle_edge_color(const kesto_ui::Theme& theme)
{
    return kesto_ui::surface::edge_on(theme.subtle_surface);
}

// The fixed part of one switch. `flag` serves both to read the shown position and to name the
// setting to toggle, so the two can't drift apart. The views point at string literals, which is
// what lets the tables below be constexpr.
struct SwitchRow {
    std::string_view id;
    std::string_view title;
    std::string_view description;
    SettingFlag flag;
};

// Table order is display order; an entry added here appears in the playback card with no other
// change, above the quality row.
constexpr std::array playback_rows{
    SwitchRow{"switch_autoplay", "Autoplay next video", "Play the up-next video when this one ends.",
              SettingFlag::Autoplay},
    SwitchRow{"switch_comments", "Show comments", "Load the comment section on the watch page.",
              SettingFlag::ShowComments},
    SwitchRow{"switch_dislikes", "Show dislikes", "Display the crowdsourced dislike count (Return YouTube Dislike).",
              SettingFlag::ReturnDislike},
};
constexpr SwitchRow sponsorblock_row{"switch_sponsorblock", "Enable SponsorBlock",
                                     "Use community segment data to mark and skip parts of videos.",
                                     SettingFlag::SponsorBlock};
// Order matters here: dearrow_card takes these by index, with 0 as the main switch and 1 and 2 as
// the settings that dim with it. A fourth entry would not show until dearrow_card adds a row for
// it.
constexpr std::array dearrow_rows{
    SwitchRow{"switch_dearrow", "Enable DeArrow", "Use community branding in place of clickbait.",
              SettingFlag::DeArrow},
    SwitchRow{"switch_dearrow_titles", "Replace clickbait titles",
              "Show community-submitted, factual titles instead of clickbait.", SettingFlag::DeArrowTitles},
    SwitchRow{"switch_dearrow_thumbs", "Replace thumbnails",
              "Use neutral community thumbnails in place of clickbait frames.", SettingFlag::DeArrowThumbnails},
};

// Indexed by the numeric value of SponsorCategory in category_row, so the order must follow the
// enum and values must stay within 0 to 7, as the lookup is unchecked. Leaving out a text still
// compiles and yields an empty description at the end.
constexpr std::array<std::string_view, 8> category_descriptions{
    "Paid promotion, paid referrals and direct advertisements.",
    "Unpaid/self promotion, merch, donations, charity.",
    "\"Like and subscribe\" reminders without other content.",
    "An interval without actual content — pause, animation, intro.",
    "Credits or when the video is over — endcards and outros.",
    "Quick recap of previous episodes or a preview of what's coming.",
    "Non-music sections in a music video — for music listening.",
    "Tangential scenes added only to lengthen the video.",
};

// `enabled` goes to settings_row alone. The Switch is built the same way in both cases, so a
// dimmed row still queues its toggle.
Flex switch_row(const LayoutContext& ctx, const SharedPendingInvocations& pending, const LibrarySettings& settings,
                const SwitchRow& row, bool enabled)
{
    // The intent carries the flag and no target value; the position drawn here is whatever the
    // settings held when the page was built.
    Switch toggle = Switch(pending, intent::ToggleSetting{row.flag}, flag_value(settings, row.flag))
                        .with_id(std::string(row.id))
                        .with_label(std::string(row.title));
    return settings_row(ctx, std::string(row.title), std::string(row.description), std::move(toggle), enabled);
}

// The button shows the stored quality but queues the one after it: with "720p" stored it reads
// "720p" and asks for "480p".
Flex quality_row(const LayoutContext& ctx, const SharedPendingInvocations& pending, const LibrarySettings& settings)
{
    const auto& theme = ctx.theme;
    Flex button = Flex::row();
    button.gap = 6;
    button.padding = {10, 6, 10, 6};
    button.align_items = FlexAlign::Center;
    button.surface =
        kesto_ui::surface::Surface{true, 1.0, subtle_edge_color(theme), theme.row_radius, true, theme.subtle_surface};
    button = std::move(button)
                 .with_child(text_label(settings.preferred_quality, 12.5, theme.primary_text))
                 .with_child(icon(42, 12, theme.secondary_text));
    // The target is worked out now, not at the press. Two presses before the next rebuild
    // therefore both ask for the same quality and don't step twice.
    button = bind_control_intent(std::move(button), pending,
                                 intent::SetQuality{std::string(next_quality(settings.preferred_quality))})
                 .with_label(fmt::format("Playback quality, currently {}", settings.preferred_quality));

    Flex texts = Flex::column();
    texts.grow = 1;
    // With no minimum width the text column can give way on a narrow page, leaving room for the
    // button beside it.
    texts.min_width = 0;
    texts.gap = 3;
    texts = std::move(texts)
                .with_child(text_label("Preferred quality", 14.5, theme.primary_text))
                .with_child(text_label("Highest resolution to request when available.", 12.5, theme.secondary_text));
    Flex row = Flex::row();
    row.width = Length::fill();
    row.padding = {0, 10, 0, 10};
    row.gap = 16;
    row.align_items = FlexAlign::Center;
    return std::move(row).with_child(std::move(texts)).with_child(std::move(button));
}

// Picks the chip's look from the mode, then binds an intent that names just the category. Unlike
// the quality button, it doesn't say which mode comes next; that is left to the handler of
// CycleSponsorMode.
Flex mode_chip(const LayoutContext& ctx, const SharedPendingInvocations& pending, SponsorCategory category,
               SponsorMode mode)
{
    const auto& theme = ctx.theme;
    std::string_view label = sponsor_mode_label(mode);
    kesto_ui::Color text_color = theme.primary_text;
    // Each case below sets only the fields it needs; the rest keep the defaults of Surface.
    kesto_ui::surface::Surface surface;
    surface.radius = theme.control_radius;
    switch (mode) {
    case SponsorMode::Skip: {
        // chip_colors pairs the accent fill with a text colour that contrasts with it, so both
        // must be taken from the same result.
        ChipColors colors = chip_colors(theme.accent_fill);
        surface.fill = true;
        surface.fill_color = colors.background;
        text_color = colors.text;
        break;
    }
    case SponsorMode::Show:
        surface.fill = true;
        surface.fill_color = theme.subtle_surface;
        surface.border = true;
        surface.border_width = 1.0;
        surface.border_color = subtle_edge_color(theme);
        break;
    case SponsorMode::Disabled:
        surface.border = true;
        surface.border_width = 1.0;
        // This case sets no fill, so the edge is derived from the card panel behind the chip and
        // not from the subtle surface.
        surface.border_color = kesto_ui::surface::edge_on(theme.card_panel);
        text_color = theme.secondary_text;
        break;
    }
    // The id depends on the category and not on the mode, so a chip keeps its identity while its
    // mode cycles.
    Flex chip = Flex::row().with_id(fmt::format("mode_{}", api_key(category)));
    // A fixed width keeps the chips in one column and stops them resizing when "Auto-skip" turns
    // into "Off".
    chip.width = Length::points(104);
    chip.padding = {12, 7, 12, 7};
    chip.align_items = FlexAlign::Center;
    chip.justify = FlexAlign::Center;
    chip.surface = surface;
    // Repeats the resting border and radius so the outline stays put under the pointer; the fill
    // is what changes. A "Skip" chip, which sets no border, gains none here.
    chip.hover_surface = kesto_ui::surface::Surface{
        surface.border, surface.border_width, surface.border_color, theme.control_radius, true, theme.subtle_hover};
    chip = std::move(chip).with_child(text_label(std::string(label), 12.5, text_color));
    // The spoken label joins category and mode, since the visible text alone, such as "Off", would
    // not tell one row's chip from another's.
    return bind_control_intent(std::move(chip), pending, intent::CycleSponsorMode{category})
        .with_label(fmt::format("{}: {}", display_label(category), label));
}

// Puts a colour swatch and the texts in a growing group on the left and the mode chip on the
// right. The chip's fixed width then lines it up with those of the other rows.
Flex category_row(const LayoutContext& ctx, const SharedPendingInvocations& pending, const LibrarySettings& settings,
                  SponsorCategory category)
{
    const auto& theme = ctx.theme;
    // The colour comes from the SponsorBlock backend's own table, as three 8-bit channels, so no
    // second palette is kept here.
    auto rgb = backend::enrichment::sponsor_category_color(category);
    Flex swatch = Flex::row();
    swatch.width = Length::points(14);
    swatch.height = Length::points(14);
    swatch.surface = kesto_ui::surface::Surface{false, 0, {}, 4, true, kesto_ui::Color::rgb8(rgb[0], rgb[1], rgb[2])};

    Flex texts = Flex::column();
    texts.grow = 1;
    texts.min_width = 0;
    texts.gap = 2;
    texts = std::move(texts)
                .with_child(text_label(std::string(display_label(category)), 14))
                .with_child(text_label(std::string(category_descriptions[static_cast<std::size_t>(category)]), 12,
                                       theme.secondary_text));
    Flex label = Flex::row();
    label.gap = 10;
    label.grow = 1;
    label.min_width = 0;
    label.align_items = FlexAlign::Center;
    label = std::move(label).with_child(std::move(swatch)).with_child(std::move(texts));

    Flex row = Flex::row();
    row.width = Length::fill();
    row.padding = {0, 8, 0, 8};
    row.gap = 16;
    row.align_items = FlexAlign::Center;
    return std::move(row)
        .with_child(std::move(label))
        .with_child(mode_chip(ctx, pending, category, stored_sponsor_mode(settings, category)));
}

Flex playback_card(const LayoutContext& ctx, const SharedPendingInvocations& pending, const LibrarySettings& settings)
{
    std::vector<Flex> rows;
    for (const SwitchRow& row : playback_rows) rows.push_back(switch_row(ctx, pending, settings, row, true));
    rows.push_back(quality_row(ctx, pending, settings));
    return settings_section(ctx, "Playback", std::move(rows));
}

// The category rows take no enabled flag: they look the same and stay usable whether the main
// switch is on or off.
Flex sponsorblock_card(const LayoutContext& ctx, const SharedPendingInvocations& pending,
                       const LibrarySettings& settings)
{
    std::vector<Flex> rows;
    rows.push_back(switch_row(ctx, pending, settings, sponsorblock_row, true));
    for (SponsorCategory category : all_sponsor_categories)
        rows.push_back(category_row(ctx, pending, settings, category));
    return settings_section(ctx, "SponsorBlock", std::move(rows));
}

Flex dearrow_card(const LayoutContext& ctx, const SharedPendingInvocations& pending, const LibrarySettings& settings)
{
    std::vector<Flex> rows;
    rows.push_back(switch_row(ctx, pending, settings, dearrow_rows[0], true));
    // The sub-settings dim while DeArrow is off but stay switchable.
    rows.push_back(switch_row(ctx, pending, settings, dearrow_rows[1], settings.dearrow));
    rows.push_back(switch_row(ctx, pending, settings, dearrow_rows[2], settings.dearrow));
    return settings_section(ctx, "DeArrow", std::move(rows));
}

} // namespace

// Matches exact text and returns views of literals, so the result stays valid after `current` is
// gone.
std::string_view next_quality(std::string_view current)
{
    if (current == "1080p") return "720p";
    if (current == "720p") return "480p";
    if (current == "480p") return "auto";
    if (current == "auto") return "1080p";
    // Any other stored value joins the cycle here: "1440p" or an empty string gives "720p", and
    // the next press gives "480p".
    return "720p";
}

std::string_view sponsor_mode_label(SponsorMode mode)
{
    switch (mode) {
    case SponsorMode::Skip: return "Auto-skip";
    case SponsorMode::Show: return "Show";
    case SponsorMode::Disabled: return "Off";
    }
    // Reached only by a value outside the three enumerators. The switch has no default case, so a
    // compiler can still warn when a new mode is added without a label.
    return "Auto-skip";
}

// Builds the whole page afresh from its arguments and keeps nothing between calls; `settings` is
// only a reference into `library`, used during the build.
Scrollable settings_screen(const LibraryProjection& library, const LayoutContext& ctx,
                           const SharedPendingInvocations& pending, const SyncStatus& sync_status,
                           const InviteBuffer& invite)
{
    const LibrarySettings& settings = library.settings;
    Flex page = Flex::column().with_padding(24);
    page.width = Length::fill();
    // Together with the fill width this makes a narrow page use all its space while a wide one
    // stops at 820.
    page.max_width = 820;
    page = std::move(page)
               .with_child(notice_panel(ctx, 26, "Settings", ""))
               .with_child(height_strut(18))
               .with_child(playback_card(ctx, pending, settings))
               .with_child(height_strut(16))
               .with_child(sponsorblock_card(ctx, pending, settings))
               .with_child(height_strut(16))
               .with_child(dearrow_card(ctx, pending, settings))
               .with_child(height_strut(16))
               .with_child(device_sync_card(ctx, pending, sync_status, invite, unix_now()))
               .with_child(height_strut(24));
    // The clock was read once while the device card was built, so an age shown there stands still
    // until the next rebuild.
    return scroll_page(std::move(page));
}

} // namespace ambro::screens
