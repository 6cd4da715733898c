// The application's start as the window sees it: the object built, then the first two frames
// (the first build has no size yet) laid out, drawn and rasterised at 1280 × 800 on the sample
// catalogue's Home page. The resident memory after those frames is the idle memory of a full Home
// screen. Services are local: the history lives in a temporary folder, the engine is synthesized,
// the fetch worker and device sync are channels nobody answers.
#include "app/app.hpp"

#include <automerge/document.hpp>
#include <kesto_runtime/channel.hpp>
#include <kesto_ui/paint/theme.hpp>
#include <kesto_ui/window/shot_frame.hpp>
#include <test_support/temp_dir.hpp>

#include <benchmark/benchmark.h>

#include <fstream>
#include <unistd.h>

namespace {

using namespace ambro;
using namespace ambro::app;

double resident_mib()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

struct Services {
    test_support::TempDir dir;
    std::optional<kesto_runtime::Receiver<api::FetchRequest>> requests;
    std::optional<kesto_runtime::Sender<api::FetchEvent>> events;

    AppSetup setup()
    {
        AppSetup setup;
        setup.owner = [] { return ambro::OwnerIdentity{"user:bench", std::nullopt}; };
        setup.open_history = [this](std::string_view key) { return open_owner_history_in(dir.path(), key); };
        setup.make_engine = [] { return kesto_player::engine::MediaEngine::new_synthesized(); };
        setup.start_sync = [] { return sync_unavailable_state("Device sync is off in this run"); };
        setup.spawn_fetch = [this](const AppSetup&) {
            auto request_channel = kesto_runtime::BoundedChannel<api::FetchRequest>::open(api::fetch_request_capacity);
            auto event_channel = kesto_runtime::BoundedChannel<api::FetchEvent>::open(api::fetch_event_capacity);
            requests.emplace(std::move(request_channel.receiver));
            events.emplace(std::move(event_channel.sender));
            return api::FetchLink{std::move(request_channel.sender), std::move(event_channel.receiver)};
        };
        return setup;
    }
};

void BM_FirstFrame(benchmark::State& state)
{
    double before = resident_mib();
    double after = before;
    for (auto _ : state) {
        Services services;
        automerge::Document document;
        AmbroApp app = build_app_state(services.setup()).with_viewport_size(1280, 800);
        kesto_ui::launch::ShotFrame shot(1280, 800, kesto_ui::Theme::dark());
        for (std::uint64_t frame = 0; frame < 2; ++frame) {
            kesto_ui::widget::FrameContext context{frame, &document};
            app.sync(context);
            (void)app.take_structure_dirty();
            if (!shot.layout(app)) state.SkipWithError("layout failed");
            shot.draw(app);
        }
        auto picture = shot.render();
        if (!picture) state.SkipWithError("render failed");
        benchmark::DoNotOptimize(picture);
        after = resident_mib();
    }
    state.counters["rss_before_MiB"] = before;
    state.counters["rss_home_MiB"] = after;
}
BENCHMARK(BM_FirstFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
