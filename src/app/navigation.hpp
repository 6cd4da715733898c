#pragma once

// Where the user is and how they move: the route and the back stack, the sidebar that shows by
// the window's width and text size, the edge swipe back, the scroll position of each page.

#include "app/back_stack.hpp"

#include "library/model.hpp"

#include <kesto_ui/paint/geometry.hpp>
#include <kesto_ui/widgets/event.hpp>
#include <kesto_ui/widgets/scrollable.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ambro::app {

enum class NavState : std::uint8_t { Hidden = 0, Shown = 1, Automatic = 2 };

using ScrollOffsets = std::shared_ptr<std::map<std::string, kesto_ui::widget::scrollable::SharedOffset, std::less<>>>;

class Navigation {
public:
    // The route, the search and palette texts and the notices live in the model's screen state,
    // which the pages are built from; this part is its one writer.
    explicit Navigation(ScreenState& screen);

    // Routes.
    const BackStack& back_stack() const { return back_stack_; }
    void push_route(ViewRoute route);
    // Starts afresh at the model's route, nothing earlier.
    void restart_at_model_route();
    // Starts afresh at this route.
    void restart_at(ViewRoute route);

    // What the search box and the palette hold, whether the palette is open, which result kinds show.
    void set_search_query(std::string query) { screen_.search_query = std::move(query); }
    void set_palette_open(bool open) { screen_.palette_open = open; }
    void set_palette_query(std::string query) { screen_.palette_query = std::move(query); }
    void toggle_result_kind(ResultKind kind);

    // Notices: every part tells the user through these.
    void push_notice(std::string text) { screen_.push_notice(std::move(text)); }
    // Kept above every page for the rest of the run, once; whether it is new.
    bool add_lasting_notice(std::string text) { return screen_.add_lasting_notice(std::move(text)); }
    // The launcher's notice, kept above every page as it tells it.
    void add_window_notice(std::string text) { screen_.lasting_notices.push_back(std::move(text)); }
    // Whether the problem changed.
    bool set_save_problem(std::optional<std::string> problem);
    // Takes back the newest notice of this text; whether there was one.
    bool drop_notice(std::string_view text);
    // To the previous route; whether there was one.
    bool go_back();

    // The sidebar.
    NavState state() const { return state_; }
    void set_state(NavState state) { state_ = state; }
    void toggle();
    void collapse_if_compact();
    bool visible() const;
    double compact_threshold() const;
    bool is_compact() const;
    double rail_width() const;
    double content_width() const;
    // The width under which the page is laid out as compact, at the current text size.
    double compact_width() const { return compact_width_; }
    float text_scale() const { return text_scale_; }
    void set_text_scale(float scale) { text_scale_ = scale; }

    // The window's place, given before the first layout.
    void set_viewport(const kesto_ui::Rect& viewport);
    const kesto_ui::Rect& viewport() const { return viewport_; }
    // A layout begins at this text size.
    void begin_layout(float text_scale);
    // Where the layout put the window; whether the page must be built again (compact or not changed).
    bool placed(const kesto_ui::Rect& viewport);

    // A press at the window's left edge dragged far enough right goes back; whether this input did.
    bool back_swipe(const kesto_ui::InputEvent& input, double scale_factor);

    // The scroll position kept under a page's key.
    kesto_ui::widget::scrollable::SharedOffset scroll_offset(const std::string& key);

private:
    ScreenState& screen_;
    BackStack back_stack_;
    NavState state_ = NavState::Automatic;
    kesto_ui::Rect viewport_{};
    double compact_width_ = 760.0;
    float text_scale_ = 1.0f;
    // Compact or not (1, 0) when last placed and last built; 2 before either.
    std::uint8_t observed_compact_ = 2;
    std::uint8_t built_compact_ = 2;
    kesto_ui::Point pointer_{};
    kesto_ui::Point back_swipe_press_{};
    bool back_swipe_tracking_ = false;
    double back_swipe_edge_ = 24.0;
    double back_swipe_distance_ = 80.0;
    bool back_swipe_fired_ = false;
    ScrollOffsets scroll_offsets_;
};

// The key a route's scroll position is kept under.
std::string scroll_key(const ViewRoute& route);
// The title the window announces for the route.
std::string route_title(const FetchedData& fetched, const ViewRoute& route);

} // namespace ambro::app
