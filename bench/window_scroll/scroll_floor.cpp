// The floor a scroll step is measured against: a window of the screen's size that answers each
// wheel click with the requests the program's window sends for one (the X server moves the page by
// 144 rows, the uncovered strip and the rows of the scrollbar's thumb, where it was carried and where
// it is, are put from the shared window surface) and does nothing else. scripts/window-scroll.py
// measures it as it measures the program.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <array>
#include <cstdint>

int main()
{
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_DisplayMode screen{};
    if (SDL_GetDesktopDisplayMode(0, &screen) != 0) return 1;
    const int width = screen.w, height = screen.h;
    SDL_Window* window = SDL_CreateWindow("floor", 0, 0, width, height, SDL_WINDOW_BORDERLESS);
    SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!surface || surface->format->BytesPerPixel != 4 || !SDL_GetWindowWMInfo(window, &info) ||
        info.subsystem != SDL_SYSWM_X11)
        return 1;
    Display* display = info.info.x11.display;
    ::Window xwindow = info.info.x11.window;
    GC gc = XCreateGC(display, xwindow, 0, nullptr);
    auto fill = [&](int y0, int y1, std::uint32_t seed) {
        for (int y = y0; y < y1; ++y) {
            auto* row =
                reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(surface->pixels) + y * surface->pitch);
            for (int x = 0; x < width; ++x) row[x] = 0xff000000u | ((seed + std::uint32_t(x ^ y)) & 0xffffffu);
        }
    };
    fill(0, height, 0);
    SDL_UpdateWindowSurface(window);

    // The page runs below a 48-row top bar, with a 12-column scrollbar at its right whose thumb is
    // 96 rows long.
    constexpr int top = 48, step = 144, bar = 12, thumb = 96;
    std::uint32_t seed = 0;
    SDL_Event event;
    while (SDL_WaitEvent(&event) && event.type != SDL_QUIT) {
        if (event.type != SDL_MOUSEWHEEL || event.wheel.y == 0) continue;
        bool down = event.wheel.y < 0;
        int rows = height - top - step;
        XCopyArea(display, xwindow, xwindow, gc, 0, down ? top + step : top, unsigned(width - bar), unsigned(rows), 0,
                  down ? top : top + step);
        int strip = down ? height - step : top;
        seed += 0x050301u;
        fill(strip, strip + step, seed);
        std::array<SDL_Rect, 2> changed{SDL_Rect{0, strip, width, step},
                                        SDL_Rect{width - bar, top + thumb, bar, thumb + step + 2}};
        SDL_UpdateWindowSurfaceRects(window, changed.data(), int(changed.size()));
    }
    XFreeGC(display, gc);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
