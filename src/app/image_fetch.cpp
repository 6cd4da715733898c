/*
 * Builds the picture store over one blocking HTTP client, or, when no client can be built, over a
 * fetcher that answers every request with nothing.
 */
#include "app/image_fetch.hpp"

#include <kesto_net/http/client.hpp>
#include <kesto_ui/window/wake.hpp>

#include <chrono>

namespace ambro::app {

kesto_ui::image_store::ImageStore networked_image_store()
{
    // The client is blocking, so the ten second limit is what ends a fetch from a server that
    // stops answering.
    auto client = kesto_net::http::blocking_client()
                      .user_agent("Mozilla/5.0 (X11; Linux x86_64; rv:120.0) Gecko/20100101 Firefox/120.0")
                      .timeout(std::chrono::seconds(10))
                      .build();
    // Without a client (no libcurl, which the window names) no picture loads.
    if (!client)
        return kesto_ui::image_store::ImageStore::create(
            [](const std::string&) { return kesto_ui::image_store::Fetched{std::nullopt}; }, {}, {},
            kesto_ui::wake::wake_loop);
    return kesto_ui::image_store::ImageStore::create(kesto_ui::image_store::http_fetcher(std::move(*client)), {}, {},
                                                     kesto_ui::wake::wake_loop);
}

} // namespace ambro::app
