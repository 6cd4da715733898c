#pragma once

#include "probes/probe_run.hpp"

#include <kesto_net/http/client.hpp>
#include <kesto_ui/images/image_store.hpp>

#include <chrono>
#include <set>
#include <string>
#include <string_view>

namespace ambro::probes {

// "JPEG", "PNG", "WEBP", "GIF" or "OTHER" by the leading bytes.
std::string_view sniff_image_format(std::string_view bytes);

// Fetches pictures both through the store and raw, and says what each one was.
class ImageCheck {
public:
    ImageCheck(kesto_ui::image_store::ImageStore store, kesto_net::http::Client client, std::chrono::milliseconds wait);

    // One report line; an empty URL or one already checked is skipped.
    void check(std::string_view label, const std::string& url, Streams io);

private:
    kesto_ui::image_store::ImageStore store_;
    kesto_net::http::Client client_;
    std::chrono::milliseconds wait_;
    std::set<std::string, std::less<>> tried_;
};

} // namespace ambro::probes
