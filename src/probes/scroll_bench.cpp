/*
 * Measures what one wheel step of a page costs, phase by phase and without a window, or shows the
 * same page in a real window. The mode is shaped into a model, the model into an offline app, and
 * a pass drives that app through sync, wheel event, solve, apply and draw, collecting microseconds
 * in a ScrollPass. The report compares three passes: layout solved on every frame, solved only
 * when dirty, and the latter with painting. The set-up before the timed loop has a fixed order,
 * since work left undone there would land in a timed frame.
 */
#include "probes/scroll_bench.hpp"

#include "library/sample.hpp"
#include "probes/frame_stats.hpp"
#include "probes/offline_app.hpp"

#include "app/launch_spec.hpp"
#include "app/run_window.hpp"

#include <automerge/document.hpp>
#include <kesto_ui/images/image_store.hpp>
#include <kesto_ui/paint/scene.hpp>
#include <kesto_ui/paint/theme.hpp>
#include <kesto_ui/text/text_render.hpp>
#include <kesto_ui/widgets/contexts.hpp>
#include <kesto_ui/widgets/frame_painter.hpp>
#include <kesto_ui/widgets/node_registry.hpp>
#include <kesto_ui/window/launch.hpp>
#include <kesto_ui/window/wake.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace ambro::probes {

namespace {

using Clock = std::chrono::steady_clock;

// Whole microseconds, rounded down: a phase shorter than one counts as 0.
std::uint64_t micros_since(Clock::time_point start)
{
    return std::uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
}

// One 480×360 picture with detail in it, as a PNG: the answer to every thumbnail asked for.
std::string bench_picture()
{
    auto image = kesto_ui::make_image(480, 360);
    // An empty string stands for failure here and when the file can't be written below; the
    // benchmark then runs with empty answers instead of stopping.
    if (!image) return {};
    for (std::uint32_t y = 0; y < image->height; ++y) {
        for (std::uint32_t x = 0; x < image->width; ++x) {
            // No channel exceeds 255, so none spills into its neighbour when shifted: red is at
            // most 254 before the XOR, which touches just the low five bits. At x = 240, y = 5 red
            // is 127 ^ 5 = 122, green 5 * 255 / 360 = 3 and blue 1200 & 0xff = 176.
            std::uint32_t r = (x * 255 / image->width) ^ (y & 0x1f), g = (y * 255 / image->height), b = (x * y) & 0xff;
            image->argb[std::size_t(y) * image->width + x] = 0xff000000u | (r << 16) | (g << 8) | b;
        }
    }
    // The encoder writes to a path, so the bytes take a detour through a file; the process id
    // keeps two benchmarks running at once from sharing it.
    auto path = std::filesystem::temp_directory_path() / fmt::format("ambro-bench-picture-{}.png", ::getpid());
    std::string bytes;
    if (kesto_ui::write_png(*image, path.string())) {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return bytes;
}

// The picture is drawn and encoded once, when the lambda's capture is initialised. Requests then
// get a copy of those bytes whatever URL they name, so no network time enters the measurements.
kesto_ui::image_store::ImageStore bench_images()
{
    return kesto_ui::image_store::ImageStore::create(
        [bytes = bench_picture()](const std::string&) -> std::optional<std::string> { return bytes; }, {}, {},
        kesto_ui::wake::wake_loop);
}

std::string layout_error(layout::Error error) { return fmt::format("layout: {}", layout::describe(error)); }

// Adds up the four phases of the same frame, which relies on index i meaning the same step in each
// list. Phases of 100, 0, 40 and 900 µs give 1040. The shortest list sets the count, so no index
// runs past an end.
std::vector<std::uint64_t> frame_totals(const ScrollPass& pass)
{
    std::size_t frames = std::min({pass.sync.size(), pass.compute.size(), pass.apply.size(), pass.draw.size()});
    std::vector<std::uint64_t> totals;
    totals.reserve(frames);
    for (std::size_t i = 0; i < frames; ++i)
        totals.push_back(pass.sync[i] + pass.compute[i] + pass.apply[i] + pass.draw[i]);
    return totals;
}

// Only a painted pass fills these three lists. The area figures are pixel counts and so skip the
// conversion to milliseconds; the whole they are set against is 1280 * 900 = 1152000.
void report_painting(const ScrollPass& pass, std::ostream& out)
{
    auto med = [](const std::vector<std::uint64_t>& v) { return to_millis(median_micros(v)); };
    auto max = [](const std::vector<std::uint64_t>& v) { return to_millis(max_micros(v)); };
    out << fmt::format("  {:<20}   record med/max {:.2f}/{:.2f} | raster med/max {:.2f}/{:.2f} ms | area "
                       "med/max {}/{} of {} px\n",
                       "", med(pass.record), max(pass.record), med(pass.raster), max(pass.raster),
                       median_micros(pass.area), max_micros(pass.area), std::uint64_t(bench_width) * bench_height);
}

// The total's median is taken over per-frame sums. It need not equal the sum of the phase medians,
// as those may come from different frames.
void report(const ScrollPass& pass, std::string_view label, std::ostream& out)
{
    auto totals = frame_totals(pass);
    out << fmt::format("  {:<20} frame(total)  median {:>5.2f}ms  avg {:>5.2f}ms  max {:>5.2f}ms\n", label,
                       to_millis(median_micros(totals)), to_millis(average_micros(totals)),
                       to_millis(max_micros(totals)));
    auto med = [](const std::vector<std::uint64_t>& v) { return to_millis(median_micros(v)); };
    auto max = [](const std::vector<std::uint64_t>& v) { return to_millis(max_micros(v)); };
    out << fmt::format("  {:<20}   sync med/max {:>5.2f}/{:>6.2f} | compute med/max {:>5.2f}/{:>6.2f} | apply med/max "
                       "{:>5.2f}/{:>6.2f} | draw med/max {:>5.2f}/{:>6.2f} ms\n",
                       "", med(pass.sync), max(pass.sync), med(pass.compute), max(pass.compute), med(pass.apply),
                       max(pass.apply), med(pass.draw), max(pass.draw));
}

} // namespace

AmbroModel bench_model(bool watch, std::size_t cards, bool subscriptions)
{
    AmbroModel model = sample_catalogue();
    if (watch) {
        auto found =
            std::ranges::find_if(model.fetched.videos, [](const Video& video) { return !video.comments.empty(); });
        if (found != model.fetched.videos.end()) {
            // Copied before the clear, because the list is refilled from itself. With 7 comments,
            // the last one added, i = 59, is base[59 % 7] = base[3]; a list longer than 60 is cut
            // to its first 60.
            std::vector<Comment> base = found->comments;
            found->comments.clear();
            for (std::size_t i = 0; i < bench_watch_comments; ++i) found->comments.push_back(base[i % base.size()]);
            model.screen.route = route::Watch{found->id};
        }
        return model;
    }
    // The feed's cards are copies of the subscribed channels' uploads, so that every card is in it.
    std::vector<Video> originals;
    // Copies rather than references: the loop below appends to the same vector, which may
    // reallocate it.
    for (const Video& video : model.fetched.videos) {
        if (!subscriptions || is_subscribed(model.library, model.fetched, video.channel_id)) originals.push_back(video);
    }
    std::size_t shown = subscriptions ? originals.size() : model.fetched.videos.size();
    // With 12 videos to draw on and 80 cards wanted, 68 copies are added; i = 12 starts over at
    // the first video with the suffix "_13", so two copies of one video still differ in id. When
    // enough are there already, nothing is added or removed. The emptiness test also keeps the
    // modulo from dividing by zero.
    for (std::size_t i = 0; !originals.empty() && shown < cards; ++i, ++shown) {
        Video copy = originals[i % originals.size()];
        copy.id = fmt::format("{}_{}", copy.id, i + 1);
        model.fetched.videos.push_back(std::move(copy));
    }
    if (subscriptions)
        model.screen.route = route::Subscriptions{};
    else
        model.screen.route = route::Home{};
    return model;
}

app::AmbroApp bench_app(const mode::BenchScroll& bench, double width, double height)
{
    AmbroModel model = bench_model(bench.watch, bench.cards, bench.subscriptions);
    // std::get throws on any other route, so a watch benchmark depends on bench_model having found
    // a video with comments. The id is copied out here because the model is moved away on the next
    // line.
    std::string watched = bench.watch ? std::get<route::Watch>(model.screen.route).video_id : std::string();
    app::AmbroApp application = offline_app().with_viewport_size(width, height).with_model(std::move(model));
    // `loaded` counts only together with `watch`; on a feed there is no player to load.
    if (bench.watch && bench.loaded) application = std::move(application).with_demo_clip_paused(watched);
    if (bench.thumbnails) application = std::move(application).with_image_store(bench_images());
    return application;
}

// Builds its own app, tree and text renderer, so one pass leaves no warm state in them for the
// next. The first layout or painting error ends the pass, and the times gathered until then are
// dropped.
std::expected<ScrollPass, std::string> scroll_pass(const mode::BenchScroll& bench, bool force, bool painted)
{
    const auto theme = kesto_ui::Theme::dark();
    kesto_ui::text_render::TextRenderer text(1.0);
    automerge::Document document;
    kesto_ui::widget::DrawContext draw_context;
    const kesto_ui::widget::PresenceContext presence{};

    app::AmbroApp application = bench_app(bench, bench_width, bench_height);
    // Running, as after its second frame: no start-up inside a timed frame.
    application.start_services();
    // Read before and after each wheel event to tell whether the page moved.
    auto offset = application.navigation().scroll_offset(app::scroll_key(application.model().screen.route));

    // Counts the set-up syncs too: the first timed frame is number 1, or 2 when the wait for
    // thumbnails has added a sync.
    std::uint64_t frame_number = 0;
    auto sync = [&] {
        kesto_ui::widget::FrameContext frame{frame_number++, &document};
        application.sync(frame);
    };
    sync();
    layout::Tree tree;
    kesto_ui::widget::NodeRegistry registry;
    layout::NodeId node = application.build_layout(tree, {theme, text}, registry);
    // The pictures the page asked for arrive before the first frame, as on a page scrolled after they came.
    if (bench.thumbnails && application.images()) {
        // Waits at most 30 seconds and goes on either way. The sync after it keeps the arrival of
        // the pictures out of the first timed sync.
        application.images()->wait_idle(std::chrono::seconds(30));
        sync();
    }
    // A root of fixed size around the app's node holds the page to the window's dimensions.
    layout::Style root_style;
    root_style.width = layout::Dimension::points(float(bench_width));
    root_style.height = layout::Dimension::points(float(bench_height));
    std::array<layout::NodeId, 1> children{node};
    auto root = tree.new_node(root_style, children);
    if (!root) return std::unexpected(layout_error(root.error()));
    const layout::AvailableSize space{layout::AvailableSpace::definite(float(bench_width)),
                                      layout::AvailableSpace::definite(float(bench_height))};
    kesto_ui::launch::FramePainter painter;
    if (painted) {
        if (auto sized = painter.resize(bench_width, bench_height, 1.0); !sized) return std::unexpected(sized.error());
    }
    ScrollPass pass;
    auto draw = [&]() -> std::expected<void, std::string> {
        // The scene is dropped at the end of this branch, and the record, raster and area lists
        // stay empty.
        if (!painted) {
            kesto_ui::Scene scene(bench_width, bench_height);
            application.draw_with_presence(scene, kesto_ui::Affine{}, text, theme, draw_context, presence);
            application.mark_drawn();
            return {};
        }
        auto report = painter.paint(application, text, theme);
        if (!report) return std::unexpected(report.error());
        pass.record.push_back(report->record_us);
        pass.raster.push_back(report->raster_us);
        pass.area.push_back(report->area);
        return {};
    };

    // Passes one input to the page. Whether it was handled and what took the focus is discarded,
    // since a step is judged by the scroll offset.
    auto deliver = [&](const kesto_ui::InputEvent& input) {
        bool handled = false;
        std::optional<layout::NodeId> focus;
        kesto_ui::widget::EventContext event{input, {}, handled, focus, 1.0, tree, nullptr};
        application.handle_event(event, node);
    };
    // The page has no geometry before this first solve and apply, so both precede the pointer
    // event and the first draw.
    if (auto computed = tree.compute(*root, space); !computed) return std::unexpected(layout_error(computed.error()));
    application.apply_layout(tree, node, 0.0, 0.0);
    // The wheel scrolls the page under the pointer, as the window's wheel events say where it is;
    // the hover that arrival gives is painted before the timed frames, as the window paints it.
    deliver(kesto_ui::PointerMoved{{bench_width / 2.0, bench_height / 2.0}});
    if (auto drawn = draw(); !drawn) return std::unexpected(drawn.error());
    // The untimed draw above filled these lists when painting; clearing them leaves one entry per
    // timed frame.
    for (auto* list : {&pass.record, &pass.raster, &pass.area}) list->clear();
    // Between the page's first frame and the first wheel event the window's loop is idle and readies
    // the fonts the page noted; the steps themselves are not run ahead.
    while (text.warm_next()) {
    }

    for (auto* list : {&pass.sync, &pass.compute, &pass.apply, &pass.draw}) list->reserve(bench.frames);
    // Three lines down; at either end of the page the wheel turns back, so every step moves it.
    double lines = -3.0;
    for (std::uint64_t i = 0; i < bench.frames; ++i) {
        // The clock restarts for each phase. The wheel event lies between sync and compute and is
        // counted in neither.
        auto start = Clock::now();
        sync();
        pass.sync.push_back(micros_since(start));

        const float before = offset->y;
        deliver(kesto_ui::WheelScrolled{0.0, lines, true});
        // At the bottom a step of -3 leaves the offset as it was, so the direction flips to 3 and
        // a second event in the same frame moves the page up; later frames keep going up until the
        // top. Either way the frame adds at most one to `moved`.
        if (offset->y == before) {
            lines = -lines;
            deliver(kesto_ui::WheelScrolled{0.0, lines, true});
        }
        if (offset->y != before) ++pass.moved;

        // Asked after the wheel event, so that a solve the event made necessary happens in this
        // frame.
        bool dirty = application.is_layout_dirty();
        // Also set when `force` solves the clean layout anyway, so the flag says something about
        // the fast path only in an unforced pass.
        if (!dirty) pass.skipped_solve = true;
        if (force || dirty) {
            start = Clock::now();
            // Inside the timed stretch, so the baseline's compute time includes discarding the
            // earlier results.
            if (force) tree.invalidate_all();
            auto computed = tree.compute(*root, space);
            pass.compute.push_back(micros_since(start));
            if (!computed) return std::unexpected(layout_error(computed.error()));
            // After a solve any box may have moved, so the painter can't rely on what it knew of
            // the last frame.
            painter.invalidate();
        } else {
            // The zero keeps the lists in step, one entry per frame, as frame_totals needs.
            pass.compute.push_back(0);
        }

        start = Clock::now();
        // Runs on clean frames too: the scroll offset has changed even though the sizes have not,
        // and this is the repositioning that the fast path is named after.
        application.apply_layout(tree, node, 0.0, 0.0);
        pass.apply.push_back(micros_since(start));

        start = Clock::now();
        if (auto drawn = draw(); !drawn) return std::unexpected(drawn.error());
        pass.draw.push_back(micros_since(start));
    }
    return pass;
}

// The page in the real window, 1280×900, until it is closed; the driver scrolls it from outside. The
// library lives in a folder of its own, removed at the end: the user's is never touched.
ProbeResult scroll_window(const mode::BenchScroll& bench)
{
    auto data = std::filesystem::temp_directory_path() / fmt::format("ambro-bench-window-{}", ::getpid());
    auto spec = app::launch_spec();
    // The window gets a bare command line, without the benchmark's own flags.
    spec.args = std::vector<std::string>{"ambro"};
    spec.library_path = data / "library.automerge";
    // Captures the mode by value, so the factory does not depend on this function's parameter.
    spec.make_app = [bench] { return std::make_unique<app::AmbroApp>(bench_app(bench, bench_width, bench_height)); };
    spec.make_app_from_args = nullptr;
    spec.initial_window_size = [](const kesto_ui::launch::LaunchArgs&) {
        return kesto_ui::launch::WindowSize{bench_width, bench_height};
    };
    int status = app::run_window(spec);
    // A failed removal is ignored and leaves the window's exit status as the result.
    std::error_code ignored;
    std::filesystem::remove_all(data, ignored);
    return status;
}

ProbeResult scroll_bench(const mode::BenchScroll& bench, Streams io)
{
    if (bench.window) return scroll_window(bench);
    std::string page = bench.watch
                           ? fmt::format("watch page (player + {} comments){}", bench_watch_comments,
                                         bench.loaded ? " [loaded+paused player]" : "")
                           : fmt::format("{} {} cards{}", bench.cards, bench.subscriptions ? "Subscriptions" : "Home",
                                         bench.thumbnails ? " with thumbnails" : "");
    io.out << fmt::format("ambro scroll bench: {}, {}x{}, {} scroll frames\n\n", page, bench_width, bench_height,
                          bench.frames);
    // The reports are printed as the passes finish, so an error in a later pass still leaves the
    // earlier figures on screen.
    auto baseline = scroll_pass(bench, true);
    if (!baseline) return std::unexpected(baseline.error());
    report(*baseline, "BASELINE (re-solve)", io.out);
    auto fast = scroll_pass(bench, false);
    if (!fast) return std::unexpected(fast.error());
    report(*fast, "FAST (reposition)", io.out);
    auto painted = scroll_pass(bench, false, true);
    if (!painted) return std::unexpected(painted.error());
    report(*painted, "PAINTED (damage)", io.out);
    report_painting(*painted, io.out);
    // Taken from the unforced pass; a single clean frame is enough for "yes".
    io.out << fmt::format("\n  scroll frames took the reposition-only fast path: {}\n",
                          fast->skipped_solve ? "yes (compute_layout skipped)" : "NO — investigate");
    io.out << fmt::format("  FAST-path median frame (incl. sync): {:.2f}ms  (sync med {:.2f}ms)\n",
                          to_millis(median_micros(frame_totals(*fast))), to_millis(median_micros(fast->sync)));
    io.out << fmt::format("  wheel steps that moved the page: {} / {} / {} of {} (turning back at either end)\n",
                          baseline->moved, fast->moved, painted->moved, bench.frames);
    return 0;
}

} // namespace ambro::probes
