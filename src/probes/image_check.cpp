/*
 * Loads a picture URL twice, through the image store and by a plain HTTP request, and prints both
 * outcomes together, so that a failed decode can be told from a failed download.
 */
#include "probes/image_check.hpp"

#include "probes/short_url.hpp"

#include <base/bytes.hpp>

#include <fmt/format.h>
#include <fmt/ostream.h>

namespace ambro::probes {

std::string_view sniff_image_format(std::string_view bytes)
{
    if (bytes.starts_with("\xff\xd8\xff")) return "JPEG";
    if (bytes.starts_with("\x89PNG")) return "PNG";
    // RIFF also holds other formats such as WAV, so the tag at bytes 8 to 11 decides; the size
    // test must come before substr.
    if (bytes.starts_with("RIFF") && bytes.size() >= 12 && bytes.substr(8, 4) == "WEBP") return "WEBP";
    if (bytes.starts_with("GIF8")) return "GIF";
    return "OTHER";
}

ImageCheck::ImageCheck(kesto_ui::image_store::ImageStore store, kesto_net::http::Client client,
                       std::chrono::milliseconds wait)
    : store_(std::move(store)), client_(std::move(client)), wait_(wait)
{
}

void ImageCheck::check(std::string_view label, const std::string& url, Streams io)
{
    // The URL is remembered before its outcome is known, so one that fails is not tried again.
    if (url.empty() || !tried_.insert(url).second) return;
    // This get starts the load, and the one after the wait reads its outcome; a picture not ready
    // by then prints FAILED.
    store_.get(url);
    store_.wait_idle(wait_);
    std::string_view decoded = store_.get(url) ? "OK" : "FAILED";
    auto raw = client_.get(url);
    if (!raw || !raw->is_success()) {
        fmt::print(io.out, "  {}: FETCH FAILED (store.decode={}) — {}\n", label, decoded, short_url(url));
        return;
    }
    fmt::print(io.out, "  {}: {} bytes, format={}, ImageStore.decode={} — {}\n", label, raw->body.size(),
               sniff_image_format(base::as_text(raw->body)), decoded, short_url(url));
}

} // namespace ambro::probes
