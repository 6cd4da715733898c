// The floor a window's start is measured against: the SDL2 the program links, one window of the
// program's default size, one filled frame presented, then idle until closed. It reports its first
// present the way the program does and presents through the same unaccelerated window surface, so
// scripts/first-frame.py measures both the same way.
#include <SDL.h>

#include <cstdio>
#include <ctime>

int main()
{
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1280, 800, 0);
    SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
    if (!surface) return 1;
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0x20, 0x20, 0x24));
    SDL_UpdateWindowSurface(window);
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::fprintf(stderr, "first frame shown monotonic_ms=%.3f\n", now.tv_sec * 1e3 + now.tv_nsec / 1e6);
    SDL_Event event;
    while (SDL_WaitEvent(&event) && event.type != SDL_QUIT) {
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
