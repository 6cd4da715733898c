#include "widgets/picture_slot.hpp"

namespace ambro::widgets {

bool PictureSlot::poll()
{
    if (image || url.empty() || !store) return false;
    image = store->get(url);
    return image != nullptr;
}

} // namespace ambro::widgets
