#pragma once

#include <kesto_ui/images/image_store.hpp>
#include <kesto_ui/paint/image.hpp>

#include <optional>
#include <string>

namespace ambro::widgets {

// The application's image store, absent in builds without network pictures.
using Images = std::optional<kesto_ui::image_store::ImageStore>;

// A remote picture a widget waits for.
struct PictureSlot {
    Images store;
    std::string url;
    kesto_ui::SharedImage image;

    // Takes the picture at once when the store keeps it, so it shows in the first frame; starts no
    // load: only what is on screen or about to be is loaded.
    void ask(const Images& images, std::string picture_url);
    // Asks the store, which starts the load or keeps it queued; answers whether the picture arrived
    // just now.
    bool poll();
    bool waiting() const { return !image && !url.empty() && store; }
};

} // namespace ambro::widgets
