#pragma once

#include <kesto_ui/images/image_store.hpp>

namespace ambro::app {

// The window's picture store: the service's pictures over one shared client, each body within the
// store's cap.
kesto_ui::image_store::ImageStore networked_image_store();

} // namespace ambro::app
