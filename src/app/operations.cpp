#include "app/app.hpp"

#include "actions/action_json.hpp"
#include "actions/action_resources.hpp"
#include "app/device_import.hpp"

#include <kesto_ui/text/text_selection.hpp>

#include <fmt/format.h>

namespace ambro::app {
namespace {

using kesto_ui::widget::OperationOutcome;

constexpr std::string_view kind_mismatch = "Ambro operation kind does not match its declared contract";

// Navigation-like operations are declared as kind 2, the rest as kind 1.
std::uint8_t declared_kind_of(const AmbroOperation& operation)
{
    return std::visit(
        [](const auto& op) -> std::uint8_t {
            using T = std::decay_t<decltype(op)>;
            if constexpr (std::is_same_v<T, operation::TogglePlayback> || std::is_same_v<T, operation::ToggleSidebar> ||
                          std::is_same_v<T, operation::Navigate> || std::is_same_v<T, operation::OpenVideo> ||
                          std::is_same_v<T, operation::OpenChannel> || std::is_same_v<T, operation::OpenPlaylist>)
                return 2;
            else
                return 1;
        },
        operation);
}

} // namespace

bool AmbroApp::device_action(std::string_view name, std::optional<std::string_view> peer_id)
{
    kesto_actions::Resource resources = device_sync_resources(history_->devices().status);
    const kesto_actions::Resource* resource =
        peer_id ? resources.find(fmt::format("ambro.device:{}", *peer_id)) : &resources;
    if (!resource) return false;
    const kesto_actions::ActionSpec* spec = resource->action(name);
    kesto_actions::ActionArgs args;
    if (name == "pair") {
        std::string invite = take_pairing_invite(history_->devices_mut());
        if (invite.empty() || !spec) {
            wipe_text(invite);
            return false;
        }
        std::map<std::string, std::string, std::less<>> values;
        values.emplace("invite", std::move(invite));
        args = kesto_actions::ActionArgs(std::move(values));
    }
    if (!spec) return false;
    auto invocation = build_control_invocation(*spec, resource->id, args);
    if (!invocation) {
        // The action exists but refused this input: say why instead of "unavailable".
        if (name != "pair") return false;
        navigation_->push_notice(fmt::format("The pairing invite was refused: {}", invocation.error()));
        return true;
    }
    control_invocations_.push_back(std::move(*invocation));
    return true;
}

kesto_ui::widget::OperationResult AmbroApp::perform_operation(kesto_ui::widget::OperationKind kind,
                                                              const kesto_ui::widget::OperationInvocation& invocation)
{
    if (!kind || *kind == 0) return OperationOutcome::NotHandled;
    auto decoded = decode_operation(invocation.contract, invocation.json);
    if (!decoded) return OperationOutcome::NotHandled;
    if (!*decoded) return std::unexpected(decoded->error());
    const AmbroOperation& op = **decoded;
    if (declared_kind_of(op) != *kind) return std::unexpected(std::string(kind_mismatch));

    std::visit(
        [&](const auto& o) {
            using T = std::decay_t<decltype(o)>;
            if constexpr (std::is_same_v<T, operation::TogglePlayback>) {
                playback_->toggle_play();
            } else if constexpr (std::is_same_v<T, operation::ToggleSidebar>) {
                navigation_->toggle();
            } else if constexpr (std::is_same_v<T, operation::Share>) {
                std::string link = fmt::format("{}/{}", setup_->endpoints.short_link_origin, o.video_id);
                (void)kesto_ui::text_selection::clipboard_copy(link);
                push_page_notice(fmt::format("Link copied: {}", link));
            } else if constexpr (std::is_same_v<T, operation::Navigate>) {
                navigation_->push_route(o.route);
                navigation_->collapse_if_compact();
            } else if constexpr (std::is_same_v<T, operation::OpenVideo>) {
                if (model().fetched.video_by_id(o.video_id)) {
                    playback_->open_video(o.video_id);
                    navigation_->collapse_if_compact();
                } else {
                    navigation_->push_notice("That video is no longer available");
                }
            } else if constexpr (std::is_same_v<T, operation::OpenChannel>) {
                if (model().fetched.channel_by_id(o.channel_id))
                    open_channel(o.channel_id);
                else
                    navigation_->push_notice("That creator is no longer available");
            } else if constexpr (std::is_same_v<T, operation::OpenPlaylist>) {
                if (model().fetched.playlist_by_id(o.playlist_id))
                    open_playlist(o.playlist_id);
                else
                    navigation_->push_notice("That playlist is no longer available");
            } else if constexpr (std::is_same_v<T, operation::Download>) {
                navigation_->push_notice(
                    fmt::format("Downloads are unavailable for {}: no storage capability", o.video_id));
            } else if constexpr (std::is_same_v<T, operation::PairDevice>) {
                if (!send_pair_command(history_->devices_mut(), o.invite))
                    navigation_->push_notice("Device pairing is busy or unavailable");
            } else if constexpr (std::is_same_v<T, operation::SyncDevices>) {
                if (!history_->offer_snapshot()) navigation_->push_notice("Device sync is busy or unavailable");
            } else if constexpr (std::is_same_v<T, operation::ApproveDevice>) {
                if (!send_approve_command(history_->devices_mut(), o.peer_id))
                    navigation_->push_notice("Could not queue device approval");
            } else if constexpr (std::is_same_v<T, operation::RevokeDevice>) {
                if (!send_revoke_command(history_->devices_mut(), o.peer_id))
                    navigation_->push_notice("Could not queue device revocation");
            } else if constexpr (std::is_same_v<T, operation::RecordHistory>) {
                if (is_valid_video_id(o.video_id)) (void)history_->record_watched(o.video_id);
            } else if constexpr (std::is_same_v<T, operation::RemoveHistory>) {
                history_->remove_entry(o.video_id);
            } else if constexpr (std::is_same_v<T, operation::ClearHistory>) {
                history_->clear(false);
            }
        },
        op);
    structure_dirty_ = true;
    return OperationOutcome::Handled;
}

} // namespace ambro::app
