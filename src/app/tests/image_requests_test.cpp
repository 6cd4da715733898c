// The pictures a page asks for, through the launcher's frames over a page of many cards: those of
// the cards on screen and a screen ahead, not those of every card the page holds; what scrolled
// away before its turn is never fetched.
#include "app_harness.hpp"

#include "widgets/picture_widget.hpp"

#include <kesto_ui/images/image_store.hpp>
#include <kesto_ui/widgets/scrollable.hpp>
#include <test_support/picture_bytes.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>

namespace ambro::app {
namespace {

using namespace std::chrono_literals;
using testing::Harness;
using testing::LoopWindow;

constexpr std::uint32_t window_width = 1280;
constexpr std::uint32_t window_height = 900;

// A network that holds every picture until it is opened, as a slow one does, and notes what it
// was asked for.
class HeldImages {
public:
    kesto_ui::image_store::Fetcher fetcher()
    {
        return [this](const std::string& url) -> std::optional<std::string> {
            std::unique_lock lock(mutex_);
            fetched_.push_back(url);
            opened_.wait(lock, [&] { return open_; });
            return test_support::png_bytes();
        };
    }
    void open()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }
    std::vector<std::string> fetched() const
    {
        std::lock_guard lock(mutex_);
        return fetched_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
    std::vector<std::string> fetched_;
};

// 300 cards, each with a thumbnail and a channel avatar of its own.
AmbroModel home_of_many_cards()
{
    AmbroModel model = empty_model();
    for (int i = 0; i < 300; ++i) {
        Video video = testing::sample_video(fmt::format("v{:03}", i), fmt::format("UC{:03}", i));
        video.thumbnail_url = fmt::format("https://img.test/vi/{}/hq.jpg", video.id);
        Channel channel;
        channel.id = video.channel_id;
        channel.name = video.channel_name;
        channel.avatar_url = fmt::format("https://img.test/avatar/{}.jpg", channel.id);
        model.fetched.channels.push_back(std::move(channel));
        model.fetched.videos.push_back(std::move(video));
    }
    model.screen.route = route::Home{};
    return model;
}

void walk(const kesto_ui::widget::Widget& widget, const std::function<void(const kesto_ui::widget::Widget&)>& visit)
{
    visit(widget);
    for (const auto& child : widget.children()) walk(*child, visit);
}

// The page's scroll area, and the pictures of the widgets within `margin` of its viewport.
struct Page {
    kesto_ui::Rect viewport;
    std::size_t pictures = 0;
    std::set<std::string> near;
    std::vector<const widgets::PictureWidget*> on_screen;
};

Page page_of(const AmbroApp& app, double margin)
{
    Page page;
    walk(app, [&](const kesto_ui::widget::Widget& widget) {
        if (const auto* area = dynamic_cast<const kesto_ui::widget::scrollable::Scrollable*>(&widget))
            page.viewport = area->bounds();
    });
    kesto_ui::Rect around{page.viewport.x0, page.viewport.y0 - margin, page.viewport.x1, page.viewport.y1 + margin};
    walk(app, [&](const kesto_ui::widget::Widget& widget) {
        const auto* picture = dynamic_cast<const widgets::PictureWidget*>(&widget);
        if (!picture || picture->url().empty()) return;
        ++page.pictures;
        if (around.overlap_area(picture->bounds()) > 0) page.near.insert(picture->url());
        if (page.viewport.overlap_area(picture->bounds()) > 0) page.on_screen.push_back(picture);
    });
    return page;
}

// Frames as the launcher runs them: while the page wants one, and at least one.
void frames_until_quiet(LoopWindow& window, AmbroApp& app, std::vector<kesto_ui::InputEvent> events = {})
{
    window.frame(std::move(events));
    for (int i = 0; i < 10 && app.needs_animation_frame(); ++i) window.frame();
}

TEST(AppImages, APageAsksForThePicturesOfTheCardsOnScreenAndAScreenAhead)
{
    Harness harness;
    auto network = std::make_shared<HeldImages>();
    auto store = kesto_ui::image_store::ImageStore::create(network->fetcher());
    // Whatever happens below, the store's workers are let go before it is joined.
    struct OpenAtExit {
        HeldImages& network;
        ~OpenAtExit() { network.open(); }
    } open_at_exit{*network};
    AmbroApp app = harness.app()
                       .with_viewport_size(window_width, window_height)
                       .with_model(home_of_many_cards())
                       .with_image_store(store);
    LoopWindow window(harness, app, window_width, window_height);
    window.lay_out();
    frames_until_quiet(window, app);
    Page top = page_of(app, window_height);
    ASSERT_GT(top.pictures, 500u) << "every card is on the page";
    EXPECT_GT(store.pending(), 0u);
    EXPECT_LE(store.pending(), top.near.size()) << "pictures far below the screen were asked for";
    EXPECT_LE(store.pending(), kesto_ui::image_store::Limits{}.max_queued);

    // Far down, a wheel step at a time, while the network still holds the first pictures.
    for (int step = 0; step < 40; ++step)
        frames_until_quiet(window, app, {kesto_ui::PointerMoved{{700, 400}}, kesto_ui::WheelScrolled{0, -3, true}});
    Page below = page_of(app, window_height);
    ASSERT_GT(below.viewport.height(), 0);
    ASSERT_TRUE(std::ranges::none_of(below.on_screen, [&](const auto* picture) {
        return top.near.contains(picture->url());
    })) << "the page did not scroll far";

    network->open();
    ASSERT_TRUE(store.wait_idle(60s));
    frames_until_quiet(window, app);
    ASSERT_TRUE(store.wait_idle(60s));
    frames_until_quiet(window, app);
    auto fetched = network->fetched();
    // The store's two workers held the first two; everything after is what the new screen needs.
    ASSERT_GE(fetched.size(), 2u);
    for (std::size_t i = 2; i < fetched.size(); ++i)
        EXPECT_TRUE(below.near.contains(fetched[i])) << fetched[i] << " scrolled away before its turn, yet was fetched";
    for (const auto* picture : below.on_screen) EXPECT_TRUE(picture->has_picture()) << picture->url();
}

} // namespace
} // namespace ambro::app
