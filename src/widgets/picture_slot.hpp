#pragma once

#include <kesto_ui/image.hpp>
#include <kesto_ui/image_store.hpp>

#include <optional>
#include <string>

namespace ambro::widgets {

// The application's image store, absent in builds without network pictures.
using Images = std::optional<kesto_ui::image_store::ImageStore>;

// A remote picture a widget waits for: asked of the store on every sync until it arrives.
struct PictureSlot {
    Images store;
    std::string url;
    kesto_ui::SharedImage image;

    // Asks at once, as the widget is built: a kept picture shows in the first frame, and a missing
    // one starts loading without waiting for another frame; its arrival wakes the loop.
    void ask(const Images& images, std::string picture_url);
    // Answers whether the picture arrived just now.
    bool poll();
};

} // namespace ambro::widgets
