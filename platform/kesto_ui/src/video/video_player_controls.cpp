/*
 * Lays out the player's controls and paints the whole widget. parts() derives the rectangles from
 * bounds_, the settings and the menu state on each call; draw() and the pointer handling both use
 * it, so what is painted and what reacts stay aligned. draw() paints from back to front in one
 * layer: black ground, picture, status text, controls, menu and focus ring. It also passes the
 * paint size to the engine, so a new layout reaches the engine only through a draw.
 */
#include "video_player_parts.hpp"

#include "kesto_ui/paint/icons.hpp"
#include "kesto_ui/paint/scene.hpp"
#include "kesto_ui/paint/theme.hpp"
#include "kesto_ui/text/format.hpp"
#include "kesto_ui/text/text_render.hpp"

#include "base/utf8.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace kesto_ui::widget::video_player {
namespace {

constexpr double bar_height = 52;
constexpr double button_size = 32;
constexpr double menu_width = 180;
constexpr double menu_row = 28;

Path play_triangle(const Rect& r)
{
    Path path;
    path.move_to({r.x0 + 10, r.y0 + 7}).line_to({r.x1 - 7, (r.y0 + r.y1) / 2}).line_to({r.x0 + 10, r.y1 - 7}).close();
    return path;
}

// Each corner is an L of three points with arms 8 long. In a 32-unit button at the origin, the
// outward top-left L bends at (5, 5) with ends at (5, 13) and (13, 5). For inward, the bend moves
// to (13, 13) and the negative s turns the arms back to those same ends.
Path fullscreen_corners(const Rect& r, bool inward)
{
    double a = 8, d = 5;
    Path path;
    double x0 = r.x0 + d, y0 = r.y0 + d, x1 = r.x1 - d, y1 = r.y1 - d;
    double s = inward ? -a : a;
    double cx0 = inward ? x0 + a : x0, cy0 = inward ? y0 + a : y0, cx1 = inward ? x1 - a : x1,
           cy1 = inward ? y1 - a : y1;
    path.move_to({cx0, cy0 + s}).line_to({cx0, cy0}).line_to({cx0 + s, cy0});
    path.move_to({cx1 - s, cy0}).line_to({cx1, cy0}).line_to({cx1, cy0 + s});
    path.move_to({cx1, cy1 - s}).line_to({cx1, cy1}).line_to({cx1 - s, cy1});
    path.move_to({cx0 + s, cy1}).line_to({cx0, cy1}).line_to({cx0, cy1 - s});
    return path;
}

} // namespace

VideoPlayer::Parts VideoPlayer::parts() const
{
    const Rect& b = bounds_;
    Parts p;
    p.bar = {b.x0, b.y1 - bar_height, b.x1, b.y1};
    // Below 24 units of width the right edge would pass the left one; the max makes the line zero
    // wide instead.
    p.timeline = {b.x0 + 12, b.y1 - 46, std::max(b.x0 + 12, b.x1 - 12), b.y1 - 42};
    // The line is only 4 units high, so presses are taken from a 16-unit strip across the full
    // width. It stops where the button row begins.
    p.timeline_hit = {b.x0, b.y1 - bar_height, b.x1, b.y1 - 36};
    p.play = {b.x0 + 8, b.y1 - 36, b.x0 + 8 + button_size, b.y1 - 4};
    p.fullscreen = {b.x1 - 8 - button_size, b.y1 - 36, b.x1 - 8, b.y1 - 4};
    if (!settings_.empty())
        p.settings = Rect{p.fullscreen.x0 - 4 - button_size, p.fullscreen.y0, p.fullscreen.x0 - 4, p.fullscreen.y1};
    p.time_origin = {p.play.x1 + 10, b.y1 - 29};
    // With the menu closed or no settings, menu_rows stays empty.
    if (menu_open_ && p.settings) {
        std::size_t rows = 0;
        // A setting takes one title row plus one row per option. Two settings with three and two
        // options make 7 rows, so the height is 7 * 28 + 8 = 204, with 4 units of padding at top
        // and bottom.
        for (const auto& setting : settings_) rows += 1 + setting.options.size();
        double height = double(rows) * menu_row + 8;
        double x1 = p.settings->x1;
        // The menu grows upward from the bar with its right edge on the settings button, and its
        // left edge is held inside the player.
        p.menu = {std::max(b.x0, x1 - menu_width), p.bar.y0 - height, x1, p.bar.y0};
        double y = p.menu.y0 + 4;
        for (std::size_t s = 0; s < settings_.size(); ++s) {
            // The stored numbers index settings_ and its options, so the rows are valid only until
            // the settings change.
            p.menu_rows.push_back({{p.menu.x0, y, p.menu.x1, y + menu_row}, s, std::nullopt});
            y += menu_row;
            for (std::size_t o = 0; o < settings_[s].options.size(); ++o) {
                p.menu_rows.push_back({{p.menu.x0, y, p.menu.x1, y + menu_row}, s, o});
                y += menu_row;
            }
        }
    }
    return p;
}

// The picture letterboxed in the player: a frame the engine already scaled to fit the player's
// device pixels is placed at one device pixel per pixel, so painting it is a copy; any other (an
// older size, a made-up clip) is scaled to fit.
Affine VideoPlayer::picture_placement(double pixel_scale) const
{
    // Requires a picture with non-zero sides, which draw() checks before calling.
    const Rect& b = bounds_;
    double pw = picture_->width, ph = picture_->height;
    double box_width = std::floor(b.width() * pixel_scale), box_height = std::floor(b.height() * pixel_scale);
    // A frame counts as fitted when it stays within the box and touches it on one axis, with one
    // pixel of slack for rounding. A 640 by 400 player at pixel scale 1.5 has a 960 by 600 box, so
    // a 960 by 540 frame is drawn at 1 / 1.5, 360 units high with 20 above and below. A 1280 by
    // 720 frame is not fitted and is scaled by 0.5, landing in the same place.
    bool fitted = pw <= box_width + 1 && ph <= box_height + 1 &&
                  (std::abs(pw - box_width) <= 1 || std::abs(ph - box_height) <= 1);
    double scale = fitted ? 1 / pixel_scale : std::min(b.width() / pw, b.height() / ph);
    double x = b.x0 + (b.width() - pw * scale) / 2;
    double y = b.y0 + (b.height() - ph * scale) / 2;
    return Affine{scale, 0, 0, scale, x, y};
}

void VideoPlayer::draw(Scene& scene, const Affine& transform, text_render::TextRenderer& text, const Theme& theme,
                       DrawContext& context)
{
    const Rect& b = bounds_;
    // Leaves before the engine could be given an empty view size.
    if (b.width() <= 0 || b.height() <= 0) return;
    double pixel_scale = context.pixel_scale > 0 ? context.pixel_scale : 1.0;
    // The engine scales the frames it decodes next to the size they are painted at.
    std::pair view_size{std::uint32_t(b.width() * pixel_scale), std::uint32_t(b.height() * pixel_scale)};
    // Only a changed size is sent, so ordinary repaints do not bother the engine.
    if (engine_ && view_size != view_size_) {
        view_size_ = view_size;
        engine_->set_view_size(view_size.first, view_size.second);
    }
    // Has to be balanced by the pop_layer() at the end, so nothing between them may return early.
    scene.push_layer(RoundedRect{b, 0}, 1, transform);
    scene.fill(RoundedRect{b, 0}, black, transform);

    if (picture_ && picture_->width > 0 && picture_->height > 0) {
        scene.draw_image(picture_, transform.then_after(picture_placement(pixel_scale)));
    }

    // Stays empty while playing, paused or ended. An error gets a general sentence, as the
    // engine's own text is kept in error_ and the log.
    std::string status;
    if (status_ == PlayerStatus::Loading)
        status = "Loading…";
    else if (status_ == PlayerStatus::Buffering)
        status = fmt::format("Buffering {}%", std::clamp(buffering_, 0, 100));
    else if (status_ == PlayerStatus::Error)
        status = "This video could not be played.";
    else if (status_ == PlayerStatus::NoMedia)
        status = notice_;
    if (!status.empty()) {
        TextStyle style{.size = 15, .align = TextAlign::Center};
        double wrap = std::max(1.0, b.width() - 40);
        // Measured with the same wrap width as the drawing below, or wrapped text would not be
        // centred vertically.
        Size size = text.measure_style(status, style, wrap);
        Point origin{b.x0 + 20, b.y0 + (b.height() - size.height) / 2};
        text.draw_style(scene, status, style, origin, wrap, status_ == PlayerStatus::Error ? theme.danger : white,
                        transform);
    }

    if (controls_visible()) {
        Parts p = parts();
        scene.fill(RoundedRect{p.bar, 0},
                   LinearGradient{{p.bar.x0, p.bar.y0},
                                  {p.bar.x0, p.bar.y1},
                                  {{0, black.with_alpha(0)}, {1, black.with_alpha(0.75f)}}},
                   transform);
        scene.fill(RoundedRect{p.timeline, 2}, white.with_alpha(0.3f), transform);
        double span = p.timeline.width();
        for (const auto& mark : marks_) {
            // Marks are fractions of the video's length: 0.25 to 0.5 on a 400-unit line covers
            // units 100 to 200. Clamping comes first, so a mark wholly outside the range shrinks
            // to nothing and is skipped.
            double start = std::clamp<double>(mark.start, 0, 1), end = std::clamp<double>(mark.end, 0, 1);
            if (end <= start) continue;
            scene.fill(
                RoundedRect{{p.timeline.x0 + start * span, p.timeline.y0, p.timeline.x0 + end * span, p.timeline.y1},
                            0},
                mark.color, transform);
        }
        auto length = duration_ms();
        // Without a known length the knob rests at the left end.
        double played = length && *length > 0 ? std::clamp(double(position_ms_) / double(*length), 0.0, 1.0) : 0.0;
        double knob = p.timeline.x0 + played * span;
        scene.fill(RoundedRect{{p.timeline.x0, p.timeline.y0, knob, p.timeline.y1}, 2}, theme.accent, transform);
        scene.fill(Circle{{knob, (p.timeline.y0 + p.timeline.y1) / 2}, 6}, theme.accent, transform);

        if (is_playing()) {
            const Rect& r = p.play;
            scene.fill(RoundedRect{{r.x0 + 9, r.y0 + 7, r.x0 + 14, r.y1 - 7}, 1}, white, transform);
            scene.fill(RoundedRect{{r.x1 - 14, r.y0 + 7, r.x1 - 9, r.y1 - 7}, 1}, white, transform);
        } else {
            scene.fill(play_triangle(p.play), white, transform);
        }
        // A length nobody knows is left out rather than made up.
        std::string time = format::timecode(std::uint64_t(position_ms_ / 1000));
        if (length) time += " / " + format::timecode(std::uint64_t(*length / 1000));
        text.draw_text(scene, time, p.time_origin, 13, white, transform);
        if (p.settings) {
            std::string glyph;
            // The button shows the first setting's icon, or glyph 26 if that one has none.
            if (auto code = icons::glyph(settings_.front().icon))
                base::utf8::append(glyph, *code);
            else if (auto fallback = icons::glyph(26))
                base::utf8::append(glyph, *fallback);
            TextStyle style{.size = 20, .family = FontFamily::Icons};
            Size size = text.measure_style(glyph, style);
            Point origin{p.settings->x0 + (button_size - size.width) / 2,
                         p.settings->y0 + (button_size - size.height) / 2};
            text.draw_style(scene, glyph, style, origin, std::nullopt, white, transform);
        }
        scene.stroke(fullscreen_corners(p.fullscreen, window_mode_), white, 2, transform);

        if (menu_open_) {
            scene.fill(RoundedRect{p.menu, 8}, black.with_alpha(0.88f), transform);
            for (const auto& row : p.menu_rows) {
                const auto& setting = settings_[row.setting];
                Point origin{row.rect.x0 + 12, row.rect.y0 + 6};
                if (!row.option) {
                    text.draw_text(scene, setting.title, origin, 12, white.with_alpha(0.6f), transform);
                    continue;
                }
                bool selected = *row.option == setting.selected;
                if (selected)
                    scene.fill(Circle{{row.rect.x0 + 16, (row.rect.y0 + row.rect.y1) / 2}, 3}, theme.accent, transform);
                // Text is shifted by 14 in every option row, selected or not, so labels line up
                // and clear the dot.
                text.draw_text(scene, setting.options[*row.option], {origin.x + 14, origin.y}, 13, white, transform);
            }
        }
    }
    // The inset of 1 is half the stroke width, which keeps the whole ring inside the player's
    // bounds.
    if (focused_ && context.focus_ring) scene.stroke(RoundedRect{b.inset(1), 0}, theme.accent, 2, transform);
    scene.pop_layer();
}

} // namespace kesto_ui::widget::video_player
