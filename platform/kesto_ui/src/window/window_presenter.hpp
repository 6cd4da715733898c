#pragma once

#include "kesto_ui/paint/geometry.hpp"
#include "kesto_ui/paint/image.hpp"
#include "kesto_ui/widgets/frame_painter.hpp"

#include <SDL.h>

#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kesto_ui::launch {

// Shows frames through the window's own software surface: only the changed rectangles are copied
// and sent to the display server. No GPU renderer is created, so no GL stack is loaded.
class WindowPresenter {
public:
    explicit WindowPresenter(SDL_Window* window);
    ~WindowPresenter();
    WindowPresenter(const WindowPresenter&) = delete;
    WindowPresenter& operator=(const WindowPresenter&) = delete;

    // The window's surface again after a size change; answers its size in device pixels.
    std::expected<std::pair<int, int>, std::string> resize();
    // The surface's own pixels when they have our word layout and need no lock: frames are then
    // painted straight into them and `show` needs no copy.
    std::optional<PixelView> direct_pixels() const;
    // Copies `changed` (device pixels) of `frame` to the window and shows them; none shows the window's
    // surface as it is (after an expose).
    void present(const Image& frame, std::span<const Rect> changed);
    // Shows `changed` of the surface, painted in place; none shows all of it.
    void show(std::span<const Rect> changed);
    // Shows a paint into the surface: its moved rows moved on the display server, which keeps the
    // window's pixels, where it can (an X server), then its painted rectangles sent.
    void show(const PaintReport& painted);
    // Whether `show` has the display move a paint's moved rows, from the pixels it keeps.
    bool moves_on_display() const { return copy_ != nullptr; }

private:
    struct ServerCopy;

    std::vector<SDL_Rect> clamped(std::span<const Rect> changed, int width, int height) const;

    SDL_Window* window_;
    SDL_Surface* surface_ = nullptr;
    std::unique_ptr<ServerCopy> copy_;
};

// Whether `event` says the display server could not copy part of the window's pixels (it was
// covered): the window is then shown again whole.
bool is_copy_shortfall(const SDL_Event& event);

// Asks SDL for the plain shared-memory framebuffer rather than one drawn through a GL texture; set
// before the window is created.
void prefer_software_framebuffer();

} // namespace kesto_ui::launch
