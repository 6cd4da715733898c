#include "window_presenter.hpp"

#include <kesto_image/image.hpp>
#include <kesto_runtime/shared_library.hpp>

#include <SDL_syswm.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kesto_ui::launch {

void prefer_software_framebuffer() { SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0"); }

// An X server keeps the window's pixels: a scrolled page is moved there with one request instead of
// its megabytes being sent again. Where part of the window is covered the server cannot read what
// it would copy and says so with a GraphicsExpose event; the window is then shown again whole.
#define KESTO_XLIB_ENTRY_POINTS(X)                                                                                     \
    X(create_gc, XCreateGC)                                                                                            \
    X(copy_area, XCopyArea)                                                                                            \
    X(free_gc, XFreeGC)                                                                                                \
    X(flush, XFlush)

struct XlibEntryPoints {
    KESTO_ENTRY_POINTS(KESTO_XLIB_ENTRY_POINTS)
};

struct WindowPresenter::ServerCopy : XlibEntryPoints {
    Display* display = nullptr;
    ::Window window = 0;
    GC gc = nullptr;

    static std::unique_ptr<ServerCopy> open(SDL_Window* sdl_window)
    {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(sdl_window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
        // SDL has loaded Xlib already; this only finds it.
        auto library = kesto_runtime::SharedLibrary::load<XlibEntryPoints>("libX11.so.6");
        if (!library) return nullptr;
        auto copy = std::make_unique<ServerCopy>();
        static_cast<XlibEntryPoints&>(*copy) = *library;
        copy->display = info.info.x11.display;
        copy->window = info.info.x11.window;
        // A new GC asks for GraphicsExpose events.
        copy->gc = copy->create_gc(copy->display, copy->window, 0, nullptr);
        if (!copy->gc) return nullptr;
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
        SDL_SetEventFilter(keep_shortfalls, nullptr);
        return copy;
    }

    ~ServerCopy()
    {
        SDL_SetEventFilter(nullptr, nullptr);
        SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
        if (gc) free_gc(display, gc);
    }

    // Of the display's own events only the shortfalls reach the loop; the rest would wake it for nothing.
    static int keep_shortfalls(void*, SDL_Event* event)
    {
        return event->type != SDL_SYSWMEVENT || is_copy_shortfall(*event);
    }

    // Rows [y0 + dy, y1) move to y0 when dy > 0, rows [y0, y1 + dy) to y0 - dy when dy < 0.
    void move(const MovedRows& moved, int width, int height)
    {
        int x0 = std::clamp(int(moved.area.x0), 0, width), x1 = std::clamp(int(moved.area.x1), 0, width);
        int y0 = std::clamp(int(moved.area.y0), 0, height), y1 = std::clamp(int(moved.area.y1), 0, height);
        int rows = y1 - y0 - std::abs(moved.dy);
        if (x1 <= x0 || rows <= 0) return;
        int from = moved.dy > 0 ? y0 + moved.dy : y0;
        int to = moved.dy > 0 ? y0 : y0 - moved.dy;
        copy_area(display, window, window, gc, x0, from, unsigned(x1 - x0), unsigned(rows), x0, to);
    }
};

WindowPresenter::WindowPresenter(SDL_Window* window) : window_(window), copy_(ServerCopy::open(window)) {}

WindowPresenter::~WindowPresenter() = default;

bool is_copy_shortfall(const SDL_Event& event)
{
    return event.type == SDL_SYSWMEVENT && event.syswm.msg && event.syswm.msg->subsystem == SDL_SYSWM_X11 &&
           event.syswm.msg->msg.x11.event.type == GraphicsExpose;
}

std::expected<std::pair<int, int>, std::string> WindowPresenter::resize()
{
    surface_ = SDL_GetWindowSurface(window_);
    if (!surface_) return std::unexpected(fmt::format("window surface: {}", SDL_GetError()));
    // The first frame writes every pixel of the fresh surface.
    kesto_image::fault_in(surface_->pixels, std::size_t(surface_->pitch) * std::size_t(surface_->h));
    return std::pair{surface_->w, surface_->h};
}

namespace {

// Our words are premultiplied ARGB over an opaque background: the same bytes as the 32-bit formats
// X servers give.
bool same_layout(const SDL_Surface& surface)
{
    return surface.format->BytesPerPixel == 4 && surface.format->Rmask == 0x00ff0000 &&
           surface.format->Gmask == 0x0000ff00 && surface.format->Bmask == 0x000000ff && surface.pitch % 4 == 0;
}

} // namespace

std::optional<PixelView> WindowPresenter::direct_pixels() const
{
    if (!surface_ || !same_layout(*surface_) || SDL_MUSTLOCK(surface_) || surface_->w <= 0 || surface_->h <= 0)
        return std::nullopt;
    return PixelView{static_cast<std::uint32_t*>(surface_->pixels), std::uint32_t(surface_->w),
                     std::uint32_t(surface_->h), std::size_t(surface_->pitch / 4)};
}

std::vector<SDL_Rect> WindowPresenter::clamped(std::span<const Rect> changed, int width, int height) const
{
    std::vector<SDL_Rect> rects;
    rects.reserve(changed.size());
    for (const Rect& r : changed) {
        int x0 = std::clamp(int(r.x0), 0, width), x1 = std::clamp(int(r.x1), 0, width);
        int y0 = std::clamp(int(r.y0), 0, height), y1 = std::clamp(int(r.y1), 0, height);
        if (x1 > x0 && y1 > y0) rects.push_back(SDL_Rect{x0, y0, x1 - x0, y1 - y0});
    }
    return rects;
}

void WindowPresenter::show(std::span<const Rect> changed)
{
    if (!surface_) return;
    auto rects = clamped(changed, surface_->w, surface_->h);
    if (changed.empty())
        SDL_UpdateWindowSurface(window_);
    else if (!rects.empty())
        SDL_UpdateWindowSurfaceRects(window_, rects.data(), int(rects.size()));
}

void WindowPresenter::show(const PaintReport& painted)
{
    if (!surface_) return;
    if (!copy_ || painted.moved.empty()) {
        auto all = painted.all_changed();
        if (!all.empty()) show(all);
        return;
    }
    // The moves first: the rectangles painted over them come after, in the same stream of requests.
    for (const MovedRows& moved : painted.moved) copy_->move(moved, surface_->w, surface_->h);
    auto rects = clamped(painted.changed, surface_->w, surface_->h);
    if (rects.empty())
        copy_->flush(copy_->display);
    else
        SDL_UpdateWindowSurfaceRects(window_, rects.data(), int(rects.size()));
}

void WindowPresenter::present(const Image& frame, std::span<const Rect> changed)
{
    if (!surface_) return;
    auto rects = clamped(changed, std::min(int(frame.width), surface_->w), std::min(int(frame.height), surface_->h));
    // Rows are copied when the layouts match; anything else goes through SDL's converter.
    if (same_layout(*surface_)) {
        if (SDL_MUSTLOCK(surface_)) SDL_LockSurface(surface_);
        auto* target = static_cast<std::uint8_t*>(surface_->pixels);
        for (const SDL_Rect& r : rects) {
            for (int y = r.y; y < r.y + r.h; ++y) {
                std::memcpy(target + std::size_t(y) * std::size_t(surface_->pitch) + std::size_t(r.x) * 4,
                            frame.argb.data() + std::size_t(y) * frame.width + std::size_t(r.x), std::size_t(r.w) * 4);
            }
        }
        if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
    } else if (SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
                   const_cast<std::uint32_t*>(frame.argb.data()), int(frame.width), int(frame.height), 32,
                   int(frame.width) * 4, SDL_PIXELFORMAT_ARGB8888)) {
        for (SDL_Rect rect : rects) SDL_BlitSurface(source, &rect, surface_, &rect);
        SDL_FreeSurface(source);
    }
    if (changed.empty())
        SDL_UpdateWindowSurface(window_);
    else if (!rects.empty())
        SDL_UpdateWindowSurfaceRects(window_, rects.data(), int(rects.size()));
}

} // namespace kesto_ui::launch
