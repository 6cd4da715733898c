#pragma once

#include "kesto_net/http/cancel_token.hpp"
#include "kesto_net/http/header.hpp"
#include "kesto_net/http/response.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kesto_net::http {

enum class Method { Get, Post };

struct Request {
    Method method = Method::Get;
    std::string url;
    std::vector<std::pair<std::string, std::string>> query; // form-encoded onto the URL, in order
    std::vector<Header> headers;                            // sent in this order, duplicates kept
    std::string body;
    std::string content_type;
    // Answer as soon as the final response's headers are in; the body is not read.
    bool stop_after_headers = false;
    // Lowers (or raises) the client's body cap for this request; a longer body is an error.
    std::optional<std::size_t> max_body_bytes;
    // Keeps the first N body bytes and stops reading; a longer body is no error.
    std::optional<std::size_t> read_at_most;
    // Asked with the reply so far (its headers and the body read until now) once the headers are
    // in and each time more of the body arrives; true stops reading, and what was read is the answer, no error. For a
    // caller that looks for something near the start of a long page.
    std::function<bool(const Response&)> stop_when;
    // Cancels this request in addition to the client's own token.
    std::optional<CancelToken> cancel;

    static Request get(std::string url)
    {
        Request request;
        request.url = std::move(url);
        return request;
    }

    static Request post(std::string url, std::string body, std::string content_type)
    {
        Request request;
        request.method = Method::Post;
        request.url = std::move(url);
        request.body = std::move(body);
        request.content_type = std::move(content_type);
        return request;
    }
};

} // namespace kesto_net::http
