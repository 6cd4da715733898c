#pragma once

#include "library/service_endpoints.hpp"

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

namespace ambro::backend::live {

// The first character of each of the author's first two words (split at Unicode white space),
// ASCII letters upper-cased; "?" when the text has no word.
std::string comment_initials(std::string_view author);

// A protocol-relative "//host/path" gets "https:" in front; other URLs stay as given.
std::string absolute_url(std::string_view url);

// The largest image by width x height (a later one wins ties), as an absolute URL; empty for no
// images. Works on any list whose elements have `url`, `width` and `height`.
template <class Images>
std::string absolute_thumbnail_url(const Images& images)
{
    const auto* best = static_cast<decltype(&*std::begin(images))>(nullptr);
    std::uint64_t best_area = 0;
    for (const auto& image : images) {
        std::uint64_t area = static_cast<std::uint64_t>(image.width) * static_cast<std::uint64_t>(image.height);
        if (!best || area >= best_area) {
            best = &image;
            best_area = area;
        }
    }
    return best ? absolute_url(best->url) : std::string();
}

// An image of the service's own hosts (video thumbnails, channel avatars) on the configured
// image origin when that is not the service's own; other URLs as they are.
std::string on_image_origin(std::string url, const ServiceEndpoints& endpoints);

// The largest image, absolute and on the configured image origin.
template <class Images>
std::string image_url(const Images& images, const ServiceEndpoints& endpoints)
{
    return on_image_origin(absolute_thumbnail_url(images), endpoints);
}

} // namespace ambro::backend::live
