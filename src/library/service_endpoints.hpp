#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ambro {

// Every outside service the program talks to, with the public services as defaults, so that a
// test or a deployment can point each of them elsewhere (for example at loopback).
struct ServiceEndpoints {
    // Scheme and host of the video service's web site, without a trailing "/".
    std::string web_origin = "https://www.youtube.com";
    // The web host's bare, www and mobile forms; channel links are recognised under these.
    std::string web_host = "youtube.com";
    std::string web_host_www = "www.youtube.com";
    std::string web_host_mobile = "m.youtube.com";
    // The InnerTube client's other hosts: the music site (visitor data, versions), the mobile site
    // and the API host.
    std::string music_origin = "https://music.youtube.com";
    std::string mobile_origin = "https://m.youtube.com";
    std::string innertube_api_origin = "https://youtubei.googleapis.com";
    std::string image_origin = "https://i.ytimg.com";
    std::string short_link_origin = "https://youtu.be";
    std::string sponsorblock_origin = "https://sponsor.ajay.app";
    std::string dearrow_thumbnail_origin = "https://dearrow-thumb.ajay.app";
    std::string return_dislike_origin = "https://returnyoutubedislikeapi.com";
    // Tried in order after any instances named by KESTO_AMBRO_INVIDIOUS.
    std::vector<std::string> invidious_instances = {
        "https://inv.nadeko.net",       "https://yewtu.be",
        "https://invidious.nerdvpn.de", "https://invidious.privacyredirect.com",
        "https://iv.ggtyler.dev",       "https://invidious.f5.si",
    };

    friend bool operator==(const ServiceEndpoints&, const ServiceEndpoints&) = default;
};

// "https://", the bare web host and "/": the prefix of canonical channel and video links.
std::string canonical_link_prefix(const ServiceEndpoints& endpoints);

// The base URLs of a comma-separated instance list: each trimmed, empty ones dropped, invalid
// UTF-8 replaced.
std::vector<std::string> instance_list(std::string_view text);

// The service's standard thumbnail of a video; the empty text for an empty id.
std::string default_thumbnail_url(std::string_view video_id, const ServiceEndpoints& endpoints = {});

} // namespace ambro
