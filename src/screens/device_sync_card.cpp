// The settings page's device-sync card: status, own key, pairing, confirmations and approved devices.
#include "screens/builders.hpp"
#include "screens/settings_parts.hpp"

#include "base/utf8.hpp"

#include <kesto_ui/text/format.hpp>
#include <kesto_ui/widgets/text_input.hpp>

#include <fmt/format.h>

#include <chrono>
#include <vector>

namespace ambro::screens {
namespace {

using kesto_ui::widget::text_input::TextInput;

// Counted in code points, as leading_characters cuts them, not in bytes. own_key_row adds the
// ellipsis itself.
constexpr std::size_t own_key_shown = 18;
// Applies to approved devices, where the short form is a reminder; confirmation_card shows the key
// in full.
constexpr std::size_t fingerprint_shown = 10;
constexpr std::size_t key_group = 4;

Flex full_row(float gap)
{
    Flex row = Flex::row();
    row.width = Length::fill();
    row.gap = gap;
    row.align_items = FlexAlign::Center;
    return row;
}

// Growing with a zero minimum width makes the column fill the space between a row's icon and its
// trailing control, and lets it give way when the text is long.
Flex text_column(float gap)
{
    Flex column = Flex::column();
    column.grow = 1;
    column.min_width = 0;
    column.gap = gap;
    return column;
}

// A full-width box of secondary text on the control surface.
Flex message_box(const LayoutContext& ctx, std::string text)
{
    Flex box = Flex::column().with_padding(16);
    box.width = Length::fill();
    box.surface = kesto_ui::surface::control_surface(ctx.theme);
    return std::move(box).with_child(text_label(std::move(text), 12.5, ctx.theme.secondary_text));
}

// The status appears in two forms: status.text gives the detail under the title, while the pill
// shows the fixed wording that sync_status_label picks from status.kind.
Flex header_row(const LayoutContext& ctx, const SyncStatus& status)
{
    const auto& theme = ctx.theme;
    Flex tile = Flex::row();
    tile.width = Length::points(42);
    tile.height = Length::points(42);
    tile.align_items = FlexAlign::Center;
    tile.justify = FlexAlign::Center;
    tile.surface = kesto_ui::surface::Surface{false, 0, {}, 12, true, theme.tile_fill};
    tile = std::move(tile).with_child(icon(7, 20, theme.accent));

    Flex pill = Flex::row();
    pill.padding = {10, 6, 10, 6};
    pill.surface = kesto_ui::surface::control_surface(theme);
    pill =
        std::move(pill).with_child(text_label(std::string(sync_status_label(status.kind)), 12, theme.secondary_text));

    return full_row(14)
        .with_child(std::move(tile))
        .with_child(text_column(3)
                        .with_child(text_label("Grayjay devices", 15))
                        .with_child(text_label(status.text, 12, theme.secondary_text)))
        .with_child(std::move(pill));
}

Flex own_key_row(const LayoutContext& ctx, std::string_view key)
{
    return full_row(10)
        .with_child(icon(11, 16, ctx.theme.key_mark))
        .with_child(text_label(fmt::format("This device · {}… · key held by desktop secret broker",
                                           leading_characters(key, own_key_shown)),
                               12, ctx.theme.secondary_text));
}

// The input works directly on the buffer's shared text under its shared lock, so no second copy is
// made here. PairDevice is built empty for the same reason: the invite does not travel with the
// button's intent, and whoever handles it must read the buffer.
Flex pairing_block(const LayoutContext& ctx, const SharedPendingInvocations& pending, const InviteBuffer& invite)
{
    Flex block = Flex::column();
    block.width = Length::fill();
    block.gap = 8;
    // The invite is a secret: the sensitive input keeps it out of undo, the clipboard and the
    // accessibility value, and it lives only in the buffer that pairing wipes.
    TextInput input = TextInput::with_external_text(invite.shared_text(), invite.shared_lock())
                          .with_id("grayjay_pairing_invite")
                          .with_kind(kesto_ui::widget::text_input::InputKind::Sensitive)
                          .with_placeholder("grayjay:// pairing invite")
                          .with_label("Grayjay pairing invite");
    return std::move(block)
        .with_child(text_label("Pair a device", 14))
        .with_child(
            text_label("In Grayjay, open Sync → Add device, then paste its invite here.", 12, ctx.theme.secondary_text))
        .with_child(std::move(input))
        .with_child(pill_button(ctx, pending, "grayjay_pair", "Pair device", intent::PairDevice{}, false));
}

Flex confirmation_card(const LayoutContext& ctx, const SharedPendingInvocations& pending, const PeerRecord& device)
{
    const auto& theme = ctx.theme;
    // The whole key: a part of it is too little to tell a device from an impostor.
    std::string fingerprint = key_in_groups(device.id);
    Flex card = full_row(12).with_padding(12);
    card.surface = kesto_ui::surface::Surface{true, 1.0, theme.tile_border, 12, true, theme.tile_fill};
    return std::move(card)
        .with_child(icon(11, 19, theme.accent))
        .with_child(text_column(2)
                        .with_child(text_label("Confirm this device", 13.5))
                        .with_child(text_label(fmt::format("Fingerprint {} · verify it on Grayjay", fingerprint), 11.5,
                                               theme.secondary_text)))
        // Ids from the whole key: two keys that share a prefix must not share a button.
        .with_child(pill_button(ctx, pending, fmt::format("grayjay_approve_{}", device.id), "Approve",
                                intent::ApproveDevice{device.id}, false));
}

// The shortened fingerprint is for display. The button's id and the RevokeDevice intent carry the
// whole device.id, so two devices with the same first ten characters stay distinct.
Flex approved_row(const LayoutContext& ctx, const SharedPendingInvocations& pending, const PeerRecord& device,
                  std::int64_t now)
{
    const auto& theme = ctx.theme;
    std::string fingerprint = leading_characters(device.id, fingerprint_shown);
    Flex row = full_row(12).with_padding(12);
    row.surface = kesto_ui::surface::control_surface(theme);
    return std::move(row)
        .with_child(icon(9, 19, theme.secondary_text))
        .with_child(text_column(2)
                        .with_child(text_label(device.name, 13.5))
                        .with_child(text_label(fmt::format("{} · {}", fingerprint, device_sync_line(device, now)), 11.5,
                                               theme.secondary_text)))
        .with_child(pill_button(ctx, pending, fmt::format("grayjay_revoke_{}", device.id), "Revoke",
                                intent::RevokeDevice{device.id}, true));
}

// These two tests never both hold, and a device with revoked_at set meets neither, whatever its
// pending_approval says. Such a device therefore gets no row on the card.
bool awaits_confirmation(const PeerRecord& device) { return !device.revoked_at && device.pending_approval; }
bool is_approved(const PeerRecord& device) { return !device.revoked_at && !device.pending_approval; }

} // namespace

std::string_view sync_status_label(SyncStatusKind kind)
{
    // There is no default case, so compilers that warn about unhandled enumerators can point out a
    // kind added later. The return after the switch covers values outside the listed ones.
    switch (kind) {
    case SyncStatusKind::Unavailable: return "Unavailable";
    case SyncStatusKind::Ready: return "Ready";
    case SyncStatusKind::Pairing: return "Pairing…";
    case SyncStatusKind::Syncing: return "Syncing…";
    case SyncStatusKind::NeedsAttention: return "Needs attention";
    }
    return "Unavailable";
}

// The text is made valid UTF-8 before it is cut, and the cut counts code points, so a multi-byte
// character is not split. The result is an owned string because the repaired text is local to this
// function.
std::string leading_characters(std::string_view text, std::size_t count)
{
    std::string valid = base::utf8::to_lossy(text);
    return std::string(base::utf8::slice_code_points(valid, 0, count));
}

// Splits a key into groups of four so that people can compare it by eye: "ABCDEFGHIJ" becomes
// "ABCD EFGH IJ". A key that already has a space, colon or hyphen, such as "AB-CD", keeps its own
// grouping, and an empty key gives an empty string.
std::string key_in_groups(std::string_view key)
{
    std::string valid = base::utf8::to_lossy(key);
    bool own_separators = valid.find_first_of(" :-") != std::string::npos;
    if (own_separators) return valid;
    std::string grouped;
    std::size_t count = base::utf8::code_point_count(valid);
    // With ten code points, at takes the values 0, 4 and 8. The last step asks for four where two
    // remain, so it relies on the slice ending with the text.
    for (std::size_t at = 0; at < count; at += key_group) {
        // Adding the space ahead of later groups, instead of after each one, leaves none at the
        // end.
        if (!grouped.empty()) grouped.push_back(' ');
        grouped += base::utf8::slice_code_points(valid, at, key_group);
    }
    return grouped;
}

// An error takes precedence over the time of the last sync, so a device that synced earlier and
// then failed shows just the failure.
std::string device_sync_line(const PeerRecord& device, std::int64_t now)
{
    if (device.last_error) return fmt::format("Could not sync · {}", *device.last_error);
    if (!device.last_sync_at) return "Not synced yet";
    // Both values must be in the same unit, which unix_now sets as seconds: with now at 1000 and
    // the last sync at 940, the formatter gets an age of 60.
    return fmt::format("Last synced {}", kesto_ui::format::relative(now - *device.last_sync_at));
}

std::int64_t unix_now()
{
    auto since = std::chrono::system_clock::now().time_since_epoch();
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    // A system clock set before the epoch would give a negative count, which is turned into 0.
    return seconds > 0 ? static_cast<std::int64_t>(seconds) : 0;
}

// The rows are collected in display order: header, own key, pairing, devices to confirm, then
// approved devices. The time comes in as a parameter, so all approved rows measure their age from
// the same instant.
Flex device_sync_card(const LayoutContext& ctx, const SharedPendingInvocations& pending, const SyncStatus& status,
                      const InviteBuffer& invite, std::int64_t now)
{
    std::vector<Flex> rows;
    rows.push_back(header_row(ctx, status));
    // This early return leaves out pairing, approval, revoking and syncing alike, even if
    // status.devices still lists devices.
    if (status.kind == SyncStatusKind::Unavailable) {
        rows.push_back(message_box(ctx, "Encrypted device sync is unavailable on this desktop. Ensure the desktop "
                                        "secret broker is available and unlocked, then reopen Ambro."));
        return settings_section(ctx, "Device sync", std::move(rows));
    }
    if (status.own_key) rows.push_back(own_key_row(ctx, *status.own_key));
    rows.push_back(pairing_block(ctx, pending, invite));
    // Devices waiting for approval get a pass of their own, which puts them right below the
    // pairing block wherever they stand in status.devices.
    for (const PeerRecord& device : status.devices) {
        if (awaits_confirmation(device)) rows.push_back(confirmation_card(ctx, pending, device));
    }
    bool any_approved = false;
    // Looked up ahead of the rows because the heading and its "Sync now" button must come before
    // them. With one pending and one revoked device this stays false, and the card shows the
    // confirmation followed by the "No approved devices" box.
    for (const PeerRecord& device : status.devices) any_approved = any_approved || is_approved(device);
    if (any_approved) {
        rows.push_back(
            full_row(0)
                .with_child(text_label("Approved devices", 14))
                .with_child(flexible_spacer())
                .with_child(pill_button(ctx, pending, "grayjay_sync_now", "Sync now", intent::SyncDevices{}, false)));
        for (const PeerRecord& device : status.devices) {
            if (is_approved(device)) rows.push_back(approved_row(ctx, pending, device, now));
        }
    } else {
        rows.push_back(message_box(ctx, "No approved devices yet. Pairing requires confirmation on both devices."));
    }
    return settings_section(ctx, "Device sync", std::move(rows));
}

} // namespace ambro::screens
