#pragma once

#include <cstdint>
#include <expected>
#include <string>

namespace kesto_player::engine {

// What the engine may open: an http(s) URL, or a file on this machine.
struct MediaSource {
    enum class Kind : std::uint8_t { Url, File };

    Kind kind = Kind::Url;
    std::string location;

    static MediaSource url(std::string url) { return {Kind::Url, std::move(url)}; }
    static MediaSource file(std::string path) { return {Kind::File, std::move(path)}; }

    friend bool operator==(const MediaSource&, const MediaSource&) = default;
};

// A URL passes with an http or https scheme, a host and no control bytes or spaces; a file
// passes with an absolute path to a regular file. The error is the display text.
std::expected<void, std::string> check_source(const MediaSource& source);

} // namespace kesto_player::engine
