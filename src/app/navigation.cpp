#include "app/navigation.hpp"

#include "library/result_kind_filter.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace ambro::app {

Navigation::Navigation(ScreenState& screen)
    : screen_(screen), scroll_offsets_(std::make_shared<ScrollOffsets::element_type>())
{
}

void Navigation::push_route(ViewRoute route)
{
    back_stack_.push(route);
    screen_.route = std::move(route);
}

void Navigation::restart_at_model_route() { back_stack_ = BackStack(screen_.route); }

void Navigation::restart_at(ViewRoute route)
{
    screen_.route = std::move(route);
    restart_at_model_route();
}

void Navigation::toggle_result_kind(ResultKind kind) { ambro::toggle_result_kind(screen_.result_kinds, kind); }

bool Navigation::set_save_problem(std::optional<std::string> problem)
{
    if (problem == screen_.save_problem) return false;
    screen_.save_problem = std::move(problem);
    return true;
}

bool Navigation::drop_notice(std::string_view text)
{
    auto found = std::ranges::find(screen_.notices, text);
    if (found == screen_.notices.end()) return false;
    screen_.notices.erase(found);
    return true;
}

bool Navigation::go_back()
{
    auto previous = back_stack_.pop();
    if (!previous) return false;
    screen_.route = std::move(*previous);
    return true;
}

void Navigation::toggle() { state_ = visible() ? NavState::Hidden : NavState::Shown; }

void Navigation::collapse_if_compact()
{
    if (is_compact()) state_ = NavState::Hidden;
}

double Navigation::compact_threshold() const { return text_scale_ >= 1.5f ? 1760.0 : 760.0; }

bool Navigation::is_compact() const
{
    double width = viewport_.x1 - viewport_.x0;
    return width <= 0.0 || width < compact_threshold();
}

bool Navigation::visible() const
{
    switch (state_) {
    case NavState::Hidden: return false;
    case NavState::Shown: return true;
    case NavState::Automatic: break;
    }
    return !is_compact();
}

double Navigation::rail_width() const
{
    if (text_scale_ < 1.5f) return 86.0;
    double width = viewport_.x1 - viewport_.x0;
    return width > 480.0 ? 264.0 : width;
}

double Navigation::content_width() const
{
    double width = viewport_.x1 - viewport_.x0;
    if (!is_compact() && visible()) return std::max(0.0, width - rail_width());
    return width;
}

void Navigation::set_viewport(const kesto_ui::Rect& viewport)
{
    viewport_ = viewport;
    observed_compact_ = is_compact() ? 1 : 0;
}

namespace {

double resolve_scaled_length(double length, float text_scale)
{
    double scale = std::isfinite(text_scale) ? std::max(1.0, double(text_scale)) : 1.0;
    return length * scale;
}

} // namespace

void Navigation::begin_layout(float text_scale)
{
    text_scale_ = text_scale;
    compact_width_ = resolve_scaled_length(760.0, text_scale_);
    built_compact_ = is_compact() ? 1 : 0;
}

bool Navigation::placed(const kesto_ui::Rect& viewport)
{
    viewport_ = viewport;
    if (viewport_.x1 - viewport_.x0 <= 0.0) return false;
    bool rebuild = false;
    std::uint8_t compact = is_compact() ? 1 : 0;
    if (observed_compact_ != 2 && observed_compact_ != compact) {
        state_ = NavState::Automatic;
        rebuild = true;
    }
    observed_compact_ = compact;
    return built_compact_ != compact || rebuild;
}

bool Navigation::back_swipe(const kesto_ui::InputEvent& input, double scale_factor)
{
    if (const auto* moved = std::get_if<kesto_ui::PointerMoved>(&input)) {
        double scale = scale_factor > 0.0 ? scale_factor : 1.0;
        pointer_ = {moved->position.x / scale, moved->position.y / scale};
        if (back_swipe_tracking_ && !back_swipe_fired_) {
            double dx = pointer_.x - back_swipe_press_.x;
            double dy = std::abs(pointer_.y - back_swipe_press_.y);
            if (dx >= back_swipe_distance_ && dx > dy) {
                back_swipe_fired_ = true;
                return true;
            }
        }
    } else if (const auto* pressed = std::get_if<kesto_ui::PointerPressed>(&input);
               pressed && pressed->button == kesto_ui::PointerButton::Primary) {
        back_swipe_fired_ = false;
        back_swipe_press_ = pointer_;
        back_swipe_tracking_ = pointer_.x <= back_swipe_edge_;
    } else if (const auto* released = std::get_if<kesto_ui::PointerReleased>(&input);
               released && released->button == kesto_ui::PointerButton::Primary) {
        back_swipe_tracking_ = false;
        back_swipe_fired_ = false;
    }
    return false;
}

kesto_ui::widget::scrollable::SharedOffset Navigation::scroll_offset(const std::string& key)
{
    auto& offsets = *scroll_offsets_;
    auto found = offsets.find(key);
    if (found != offsets.end()) return found->second;
    auto cell = std::make_shared<kesto_ui::widget::scrollable::ScrollOffset>();
    offsets.emplace(key, cell);
    return cell;
}

std::string scroll_key(const ViewRoute& route)
{
    return std::visit(
        [](const auto& r) -> std::string {
            using T = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<T, route::Home>)
                return "home";
            else if constexpr (std::is_same_v<T, route::Trending>)
                return "trending";
            else if constexpr (std::is_same_v<T, route::Subscriptions>)
                return "subs";
            else if constexpr (std::is_same_v<T, route::Queue>)
                return "queue";
            else if constexpr (std::is_same_v<T, route::Watch>)
                return fmt::format("watch:{}", r.video_id);
            else if constexpr (std::is_same_v<T, route::Channel>)
                return fmt::format("channel:{}", r.channel_id);
            else if constexpr (std::is_same_v<T, route::Playlist>)
                return fmt::format("playlist:{}", r.playlist_id);
            else if constexpr (std::is_same_v<T, route::Search>)
                return fmt::format("search:{}", r.query);
            else if constexpr (std::is_same_v<T, route::History>)
                return "history";
            else
                return "settings";
        },
        route);
}

std::string route_title(const FetchedData& fetched, const ViewRoute& route)
{
    return std::visit(
        [&](const auto& r) -> std::string {
            using T = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<T, route::Home>)
                return "Home";
            else if constexpr (std::is_same_v<T, route::Trending>)
                return "Trending";
            else if constexpr (std::is_same_v<T, route::Subscriptions>)
                return "Subscriptions";
            else if constexpr (std::is_same_v<T, route::Queue>)
                return "Shared watch queue";
            else if constexpr (std::is_same_v<T, route::Watch>) {
                const Video* video = fetched.video_by_id(r.video_id);
                return video ? video->title : "Video";
            } else if constexpr (std::is_same_v<T, route::Channel>) {
                const Channel* channel = fetched.channel_by_id(r.channel_id);
                return channel ? channel->name : "Creator";
            } else if constexpr (std::is_same_v<T, route::Playlist>) {
                const Playlist* playlist = fetched.playlist_by_id(r.playlist_id);
                return playlist ? playlist->title : "Playlist";
            } else if constexpr (std::is_same_v<T, route::Search>)
                return fmt::format("Search results for {}", r.query);
            else if constexpr (std::is_same_v<T, route::History>)
                return "Watch history";
            else
                return "Settings";
        },
        route);
}

} // namespace ambro::app
