#include "app/image_fetch.hpp"

#include <chrono>
#include <memory>

namespace ambro::app {

ImageFetcher build_image_fetcher()
{
    auto client = kesto_net::http::blocking_client()
                      .user_agent("Mozilla/5.0 (X11; Linux x86_64; rv:120.0) Gecko/20100101 Firefox/120.0")
                      .timeout(std::chrono::seconds(10))
                      .build();
    if (!client) return {};
    return ImageFetcher{std::move(*client)};
}

std::optional<std::string> fetch_image_bytes(const ImageFetcher& fetcher, const std::string& url)
{
    if (!fetcher.client) return std::nullopt;
    std::string target = url.starts_with("//") ? "https://" + url.substr(2) : url;
    auto response = fetcher.client->get(std::move(target));
    if (!response || !response->is_success()) return std::nullopt;
    return std::string(response->body.begin(), response->body.end());
}

kesto_ui::image_store::ImageStore networked_image_store()
{
    auto fetcher = std::make_shared<const ImageFetcher>(build_image_fetcher());
    return kesto_ui::image_store::ImageStore::create(
        [fetcher](const std::string& url) { return fetch_image_bytes(*fetcher, url); });
}

} // namespace ambro::app
