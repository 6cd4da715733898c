/*
 * Puts finished frames on screen through SDL's software window surface. `resize` fetches the
 * surface that `present` draws into, so `present` does nothing until `resize` has succeeded.
 * Changed rectangles are clipped, copied or converted into the surface, then shown; an empty
 * `changed` copies nothing and shows the whole surface.
 */
#include "window_presenter.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace kesto_ui::launch {

void prefer_software_framebuffer()
{
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

std::expected<std::pair<int, int>, std::string> WindowPresenter::resize()
{
    // SDL drops the old surface when the window changes size, so the pointer must be fetched again
    // before the next `present`.
    surface_ = SDL_GetWindowSurface(window_);
    if (!surface_) return std::unexpected(fmt::format("window surface: {}", SDL_GetError()));
    return std::pair{surface_->w, surface_->h};
}

void WindowPresenter::present(const Image& frame, std::span<const Rect> changed)
{
    if (!surface_) return;
    std::vector<SDL_Rect> rects;
    rects.reserve(changed.size());
    // The smaller of the two sizes bounds both reads and writes: with a frame 800 wide and a
    // surface 640 wide, x 600 to 700 becomes 600 to 640.
    const int width = std::min(int(frame.width), surface_->w);
    const int height = std::min(int(frame.height), surface_->h);
    // Our words are premultiplied ARGB over an opaque background: the same bytes as the 32-bit
    // formats X servers give, so rows are copied; anything else goes through SDL's converter.
    bool same_layout = surface_->format->BytesPerPixel == 4 && surface_->format->Rmask == 0x00ff0000 &&
                       surface_->format->Gmask == 0x0000ff00 && surface_->format->Bmask == 0x000000ff;
    SDL_Surface* source = nullptr;
    if (!same_layout) {
        source = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(frame.argb.data()), int(frame.width),
                                                    int(frame.height), 32, int(frame.width) * 4, SDL_PIXELFORMAT_ARGB8888);
    }
    if (SDL_MUSTLOCK(surface_)) SDL_LockSurface(surface_);
    for (const Rect& r : changed) {
        int x0 = std::clamp(int(r.x0), 0, width), x1 = std::clamp(int(r.x1), 0, width);
        int y0 = std::clamp(int(r.y0), 0, height), y1 = std::clamp(int(r.y1), 0, height);
        if (x1 <= x0 || y1 <= y0) continue;
        SDL_Rect rect{x0, y0, x1 - x0, y1 - y0};
        rects.push_back(rect);
        if (source) continue;
        auto* target = static_cast<std::uint8_t*>(surface_->pixels);
        for (int y = y0; y < y1; ++y) {
            std::memcpy(target + std::size_t(y) * std::size_t(surface_->pitch) + std::size_t(x0) * 4,
                        frame.argb.data() + std::size_t(y) * frame.width + std::size_t(x0), std::size_t(x1 - x0) * 4);
        }
    }
    if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
    if (source) {
        // SDL refuses to blit to a locked surface, so this waits for the unlock. `rect` is a copy
        // because SDL writes the clipped result back into it, and `rects` is still needed below.
        for (SDL_Rect rect : rects) SDL_BlitSurface(source, &rect, surface_, &rect);
        SDL_FreeSurface(source);
    }
    if (changed.empty()) SDL_UpdateWindowSurface(window_);
    else if (!rects.empty()) SDL_UpdateWindowSurfaceRects(window_, rects.data(), int(rects.size()));
}

} // namespace kesto_ui::launch
