#pragma once

#include <kesto_net/http/client.hpp>
#include <kesto_ui/image_store.hpp>

#include <optional>
#include <string>

namespace ambro::app {

// The image cache's fetch: one shared client, absent when it could not be built.
struct ImageFetcher {
    std::optional<kesto_net::http::Client> client;
};

ImageFetcher build_image_fetcher();
// The body of a successful GET, or nothing; "//" links are fetched over https.
std::optional<std::string> fetch_image_bytes(const ImageFetcher& fetcher, const std::string& url);
kesto_ui::image_store::ImageStore networked_image_store();

} // namespace ambro::app
