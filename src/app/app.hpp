#pragma once

// The application object: the root widget the launcher drives. It owns the library model and
// four parts (navigation, history and device import, fetch results, playback), hands frames,
// input, intents and operations to them, and builds the page from the model. UI thread only.

#include "app/fetch_results.hpp"
#include "app/history_and_devices.hpp"
#include "app/library_projector.hpp"
#include "app/navigation.hpp"
#include "app/playback.hpp"
#include "app/setup.hpp"

#include "actions/action.hpp"
#include "actions/device_sync.hpp"
#include "actions/intent.hpp"
#include "actions/owner_history_action.hpp"
#include "api/fetch_messages.hpp"
#include "api/fetch_worker.hpp"
#include "library/model.hpp"
#include "stores/history_store.hpp"
#include "stores/library_cache.hpp"
#include "widgets/pending_invocations.hpp"
#include "widgets/player_host.hpp"

#include <kesto_actions/action_host.hpp>
#include <kesto_ui/images/image_store.hpp>
#include <kesto_ui/widgets/action_emitter.hpp>
#include <kesto_ui/widgets/local_state.hpp>
#include <kesto_ui/widgets/scrollable.hpp>
#include <kesto_ui/widgets/widget.hpp>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace ambro::app {

using TextCell = kesto_ui::state::SharedState<std::string>;

class AmbroApp;
AmbroApp build_app_state(AppSetup setup = {});
AmbroApp with_live_services(AmbroApp app);

class AmbroApp final : public kesto_ui::widget::Widget, public kesto_ui::widget::PlayerWindowHooks {
public:
    AmbroApp(AmbroApp&&) noexcept = default;
    AmbroApp& operator=(AmbroApp&&) noexcept = default;

    // Builder steps: applied once, right after construction.
    AmbroApp with_viewport_size(double width, double height) &&;
    AmbroApp with_launch_route(ViewRoute route) &&;
    AmbroApp with_offline_empty_state() &&;
    AmbroApp with_loading_state() &&;
    AmbroApp with_device_sync_preview() &&;
    AmbroApp with_palette_query(std::string query) &&;
    AmbroApp with_demo_playback() &&;
    AmbroApp with_model(AmbroModel model) &&;
    AmbroApp with_image_store(kesto_ui::image_store::ImageStore store) &&;
    AmbroApp with_demo_clip_paused(std::string video_id) &&;
    AmbroApp with_narrow() &&;
    // Blocks up to 40 s while the stream starts and reaches 30 s; for the still-image mode only.
    AmbroApp with_playing_video(std::string video_id, kesto_player::engine::MediaSource source) &&;

    // The parts, for tests, probes and the still-image mode.
    Navigation& navigation() { return *navigation_; }
    const Navigation& navigation() const { return *navigation_; }
    Playback& playback() { return *playback_; }
    const Playback& playback() const { return *playback_; }
    HistoryAndDevices& history() { return *history_; }
    const HistoryAndDevices& history() const { return *history_; }
    FetchResults& fetch() { return *fetch_; }
    const FetchResults& fetch() const { return *fetch_; }

    // The worker's results, and the next video when they bring it to an ended stream.
    bool apply_worker_results();

    // The media engine and, when live, device sync, the image store and the first fetch. The second
    // frame starts them, once the first is on screen; a test of a running application may at once.
    void start_services();

    // The intents queued by views, carried out in order.
    void carry_out(const ControlIntent& intent, kesto_ui::widget::DispatchContext* dispatch);

    // Read access for tests, probes and the still-image mode. Each piece of the model has one
    // writer: the document's projection or one of the parts; the application only reads it.
    const AmbroModel& model() const { return *model_; }
    const SharedPendingInvocations& pending_invocations() const { return pending_; }
    const TextCell& search_text() const { return search_text_; }
    const TextCell& palette_text() const { return palette_query_; }
    bool narrow() const { return narrow_; }
    bool structure_dirty() const { return structure_dirty_ || history_->changed() || fetch_->changed(); }
    const std::optional<kesto_ui::image_store::ImageStore>& images() const { return images_; }

    // PlayerWindowHooks.
    std::optional<bool> requested_window_state() const override;
    kesto_ui::widget::ContentSize content_size() const override;
    void set_window_state(bool fullscreen) override;

    // Widget.
    std::string_view type_name() const override { return "ambro::app::AmbroApp"; }
    std::string_view name() const override { return "AmbroApp"; }
    std::optional<std::string> save_for_quit() override { return history_->save_for_quit(); }
    const kesto_ui::widget::PlayerWindowHooks* window_hooks() const override { return this; }
    kesto_ui::widget::PlayerWindowHooks* window_hooks_mut() override { return this; }
    void sync(kesto_ui::widget::FrameContext& frame) override;
    layout::NodeId build_layout(layout::Tree& tree, const kesto_ui::widget::LayoutContext& context,
                                kesto_ui::widget::NodeRegistry& registry) override;
    void apply_layout(const layout::Tree& tree, layout::NodeId node, double origin_x, double origin_y) override;
    void draw(kesto_ui::Scene& scene, const kesto_ui::Affine& transform, kesto_ui::text_render::TextRenderer& text,
              const kesto_ui::Theme& theme, kesto_ui::widget::DrawContext& context) override;
    void draw_with_presence(kesto_ui::Scene& scene, const kesto_ui::Affine& transform,
                            kesto_ui::text_render::TextRenderer& text, const kesto_ui::Theme& theme,
                            kesto_ui::widget::DrawContext& context,
                            const kesto_ui::widget::PresenceContext& presence) override;
    void handle_event(kesto_ui::widget::EventContext& event, layout::NodeId node) override;
    std::span<const kesto_ui::widget::WidgetBox> children() const override;
    std::span<kesto_ui::widget::WidgetBox> children_mut() override;
    kesto_ui::Rect bounds() const override { return navigation_->viewport(); }
    std::optional<kesto_ui::a11y::AccessNode> accessibility() const override;
    std::optional<kesto_ui::widget::ControlInvocation> take_control_invocation() override;
    std::vector<kesto_ui::widget::ControlBindingMetadata> control_action_bindings() const override;
    void refresh_control_action_availability(const kesto_ui::widget::AvailableActions& available) override;
    std::vector<std::string> operation_contracts() const override;
    kesto_ui::widget::OperationResult
    perform_operation(kesto_ui::widget::OperationKind kind,
                      const kesto_ui::widget::OperationInvocation& invocation) override;
    std::optional<kesto_ui::widget::PendingDispatch> take_pending_dispatch() override { return std::nullopt; }
    std::vector<kesto_actions::Resource> action_resources() const override;
    std::vector<kesto_ui::widget::SearchProviderHandle> search_providers() const override;
    bool needs_idle_sync() const override;
    bool needs_animation_frame() const override;
    std::optional<kesto_ui::widget::WakeInstant> next_wake_deadline() const override;
    bool take_structure_dirty() override;
    bool needs_redraw() const override;
    void mark_drawn() override;
    bool is_layout_dirty() const override;

private:
    friend AmbroApp build_app_state(AppSetup setup);
    friend AmbroApp with_live_services(AmbroApp app);
    explicit AmbroApp(AppSetup setup);

    // The launcher's one-frame notice and its save state, kept above every page.
    void take_frame_notices(const kesto_ui::widget::FrameContext& frame);
    // A notice about the page shown (a copied link names its video): it leaves with the page.
    void push_page_notice(std::string text);
    void drop_left_page_notices();
    // A change the document takes is projected into the model at once; one it refuses (a newer
    // version's data is in the way) is told to the user, and the model keeps its state.
    void dispatch_library_action(const AmbroAction& action, kesto_ui::widget::DispatchContext* dispatch);
    // Whether the intent is one that changes the library; such an intent only dispatches.
    bool run_library_action(const ControlIntent& intent, kesto_ui::widget::DispatchContext* dispatch);
    bool device_action(std::string_view name, std::optional<std::string_view> peer_id);
    void open_channel(const std::string& channel_id);
    void open_playlist(const std::string& playlist_id);
    // The current route's page again: on "Try again", and on a visit to a page whose last ask failed.
    void ask_again(bool only_failed);

    // The setup, the model and the parts live apart from the application: the references the parts
    // hold to them and to each other outlive the moves of the builder steps.
    std::unique_ptr<const AppSetup> setup_;
    // Replaced whole only by construction and the builder steps; written piece by piece by its owners.
    std::unique_ptr<AmbroModel> model_;
    std::unique_ptr<kesto_actions::ActionHost> library_host_;
    std::unique_ptr<LibraryProjector> projector_;
    std::unique_ptr<Navigation> navigation_;
    std::unique_ptr<HistoryAndDevices> history_;
    std::unique_ptr<FetchResults> fetch_;
    std::unique_ptr<Playback> playback_;
    std::optional<kesto_ui::image_store::ImageStore> images_;
    SharedPendingInvocations pending_;
    TextCell search_text_;
    TextCell palette_query_;
    std::deque<kesto_ui::widget::ControlInvocation> control_invocations_;
    struct PageNotice {
        ViewRoute route;
        std::string text;
    };
    std::vector<PageNotice> page_notices_;
    kesto_ui::widget::WidgetBox view_;
    bool services_started_ = false;
    bool structure_dirty_ = false;
    bool narrow_ = false;
};

// Cells shared with the views.
TextCell new_published_text(std::string text);
std::optional<std::uint64_t> publish_text(const TextCell& cell, std::string text);

// Milliseconds since the Unix epoch; 0 before it, the largest value on overflow.
std::uint64_t now_ms();

} // namespace ambro::app
