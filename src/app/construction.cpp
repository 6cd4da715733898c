#include "app/app.hpp"

#include "actions/action_contracts.hpp"
#include "app/image_fetch.hpp"
#include "library/sample.hpp"
#include "stores/library_document.hpp"

#include <chrono>
#include <limits>

namespace ambro::app {

TextCell new_published_text(std::string text)
{
    return std::make_shared<kesto_ui::state::LocalState<std::string>>(std::move(text));
}

std::optional<std::uint64_t> publish_text(const TextCell& cell, std::string text)
{
    return cell->publish(std::move(text));
}

std::uint64_t now_ms()
{
    auto since = std::chrono::system_clock::now().time_since_epoch();
    if (since.count() < 0) return 0;
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count();
    auto whole = static_cast<std::uint64_t>(seconds.count());
    constexpr auto max = std::numeric_limits<std::uint64_t>::max();
    if (whole > max / 1000) return max;
    return whole * 1000 + static_cast<std::uint64_t>(nanos) / 1'000'000;
}

AmbroApp::AmbroApp(AppSetup setup)
    : setup_(std::make_unique<const AppSetup>(complete_setup(std::move(setup)))),
      model_(std::make_unique<AmbroModel>(sample_catalogue())),
      library_host_(std::make_unique<kesto_actions::ActionHost>([] {
          kesto_actions::ActionRegistry registry;
          register_action_contracts(registry);
          return registry;
      }())),
      projector_(std::make_unique<LibraryProjector>(model_->library, model_->fetched)),
      navigation_(std::make_unique<Navigation>(model_->screen)),
      history_(std::make_unique<HistoryAndDevices>(model_->history, *model_, *setup_, *library_host_, *projector_,
                                                   *navigation_)),
      fetch_(std::make_unique<FetchResults>(model_->fetched, model_->fetch_status, *model_, *setup_, *navigation_)),
      playback_(std::make_unique<Playback>(model_->playback, *model_, *setup_, *library_host_, *projector_,
                                           *navigation_, *history_, *fetch_)),
      pending_(new_pending_invocations()), search_text_(new_published_text({})), palette_query_(new_published_text({}))
{
}

AmbroApp build_app_state(AppSetup setup) { return AmbroApp(std::move(setup)); }

AmbroApp with_live_services(AmbroApp app)
{
    app.fetch_->go_live();
    AmbroModel start = empty_model();
    // The history file that could not be opened still cannot be written: say so from the start.
    start.history.error = app.model_->history.error;
    start.fetch_status.trending_loading = true;
    // The second frame asks the worker: connecting, not offline, until it reports.
    start.fetch_status.status = {"connecting…", false};
    *app.model_ = std::move(start);
    // What was fetched about the held items shows from the first frame, offline too.
    app.fetch_->load_library_cache();
    app.history_->adopt_owner_key();
    return app;
}

// Nothing here is needed to draw the first frame, and on one core every thread started before it
// (GStreamer loading its plugins, the Secret Service, the fetch worker and its yt-dlp) delays it.
void AmbroApp::start_services()
{
    if (std::exchange(services_started_, true)) return;
    playback_->ensure_engine();
    if (!fetch_->live()) return;
    history_->start_devices();
    if (!images_) images_ = networked_image_store();
    fetch_->start();
}

std::optional<kesto_ui::widget::WakeInstant> AmbroApp::next_wake_deadline() const
{
    // The frame that starts the services follows the first one at once.
    auto now = std::chrono::steady_clock::now();
    if (!services_started_) return now;
    auto deadline = Widget::next_wake_deadline();
    // The clock of the retry is the application's own; a wake each interval lets it come round.
    if (history_->unsaved()) {
        auto retry = now + std::chrono::milliseconds(HistoryAndDevices::retry_ms);
        if (!deadline || retry < *deadline) deadline = retry;
    }
    return deadline;
}

} // namespace ambro::app
