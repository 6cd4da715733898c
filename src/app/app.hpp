#pragma once

// The application object: the root widget the launcher drives. It owns the library model and
// four parts (navigation, history and device import, fetch results, playback), hands frames,
// input, intents and operations to them, and builds the page from the model. UI thread only.

#include "app/fetch_results.hpp"
#include "app/history_import.hpp"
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
#include <kesto_ui/image_store.hpp>
#include <kesto_ui/local_state.hpp>
#include <kesto_ui/widget/action_emitter.hpp>
#include <kesto_ui/widget/scrollable.hpp>
#include <kesto_ui/widget/widget.hpp>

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

    // Navigation's names.
    double compact_threshold() const { return navigation_->compact_threshold(); }
    bool is_compact() const { return navigation_->is_compact(); }
    bool nav_visible() const { return navigation_->visible(); }
    void collapse_nav_if_compact() { navigation_->collapse_if_compact(); }
    double rail_width() const { return navigation_->rail_width(); }
    double content_width() const { return navigation_->content_width(); }
    void push_route(ViewRoute route) { navigation_->push_route(std::move(route)); }
    const BackStack& back_stack() const { return navigation_->back_stack(); }
    NavState nav_state() const { return navigation_->state(); }
    void set_nav_state(NavState state) { navigation_->set_state(state); }
    float text_scale() const { return navigation_->text_scale(); }
    void set_text_scale(float scale) { navigation_->set_text_scale(scale); }
    kesto_ui::widget::scrollable::SharedOffset scroll_offset(const std::string& key)
    {
        return navigation_->scroll_offset(key);
    }

    // Playback's names.
    std::optional<double> current_video_duration() const { return playback_->current_video_duration(); }
    void navigate_to(const std::string& video_id) { playback_->open_video(video_id); }
    void sync_watch_stream() { playback_->sync_watch_stream(); }
    void enrich_on_switch() { playback_->enrich_on_switch(); }
    bool sponsor_skip() { return playback_->sponsor_skip(); }
    void seeked_to(std::int64_t position_ms) { playback_->seeked_to(position_ms); }
    bool autoplay_next(bool stream_ended = false) { return playback_->autoplay_next(stream_ended); }
    void current_video_bindings() { playback_->current_video_bindings(); }
    const widgets::player_host::SharedPlayer& player() const { return playback_->player(); }
    const std::optional<std::string>& player_video() const { return playback_->player_video(); }
    const std::optional<std::string>& stream_requested_for() const { return playback_->stream_requested_for(); }
    const kesto_ui::widget::ActionEmitter& play_pause_emitter() const { return playback_->play_pause_emitter(); }
    const kesto_ui::widget::ActionEmitter& share_emitter() const { return playback_->share_emitter(); }

    // History and device import's names.
    bool apply_history_change(const OwnerHistoryAction& action) { return history_->apply_change(action); }
    static constexpr std::uint64_t history_retry_ms = HistoryImport::retry_ms;
    const OwnerHistoryStore& history_store() const { return history_->store(); }
    std::size_t history_decodes() const { return history_->decodes(); }
    const DeviceSyncState& device_sync() const { return history_->devices(); }
    DeviceSyncState& device_sync_mut() { return history_->devices_mut(); }
    std::optional<std::string> save_for_quit() override { return history_->save_for_quit(); }

    // Fetch results' names.
    void send_fetch_request(api::FetchRequest request) { (void)fetch_->send(std::move(request)); }
    std::optional<kesto_runtime::Rejected<api::FetchRequest>> try_send_fetch_request(api::FetchRequest request)
    {
        return fetch_->try_send(std::move(request));
    }
    void request_channel_details(const std::string& channel_id) { fetch_->request_channel_details(channel_id); }
    const std::set<std::string, std::less<>>& channel_details_requested() const
    {
        return fetch_->channel_details_requested();
    }
    const std::optional<api::FetchLink>& fetch_link() const { return fetch_->link(); }
    bool live_services() const { return fetch_->live(); }
    const LibraryRefresh& library_refresh() const { return fetch_->library_refresh(); }
    bool flush_library_cache() { return fetch_->flush_library_cache(); }
    // The worker's results, and the next video when they bring it to an ended stream.
    bool apply_worker_results();

    // The media engine and, when live, device sync, the image store and the first fetch. The second
    // frame starts them, once the first is on screen; a test of a running application may at once.
    void start_services();

    // The intents queued by views, carried out in order.
    void carry_out(const ControlIntent& intent, kesto_ui::widget::DispatchContext* dispatch);

    // Read access for tests, probes and the still-image mode.
    const AmbroModel& model() const { return *model_; }
    AmbroModel& model_mut() { return *model_; }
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
    std::unique_ptr<AmbroModel> model_;
    std::unique_ptr<kesto_actions::ActionHost> library_host_;
    std::unique_ptr<Navigation> navigation_;
    std::unique_ptr<HistoryImport> history_;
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
