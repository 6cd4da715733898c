/*
 * Fills a slot from the image store, first from its cache and later by polling.
 */
#include "widgets/picture_slot.hpp"

namespace ambro::widgets {

void PictureSlot::ask(const Images& images, std::string picture_url)
{
    store = images;
    url = std::move(picture_url);
    // A picture already held is kept, even for a new address.
    if (!image && !url.empty() && store) image = store->cached(url);
}

bool PictureSlot::poll()
{
    if (!waiting()) return false;
    image = store->get(url);
    return image != nullptr;
}

} // namespace ambro::widgets
