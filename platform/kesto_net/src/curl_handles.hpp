#pragma once

#include "curl_library.hpp"

#include <memory>

namespace kesto_net::http::detail {

struct CurlFree {
    void operator()(char* text) const { curl().free(text); }
    void operator()(CURLU* url) const { curl().url_cleanup(url); }
    void operator()(curl_slist* list) const { curl().slist_free_all(list); }
};
template <class T>
using CurlPtr = std::unique_ptr<T, CurlFree>;
// CURL and CURLM are both void in the headers, so each gets a deleter of its own.
struct EasyFree {
    void operator()(CURL* easy) const { curl().easy_cleanup(easy); }
};
struct MultiFree {
    void operator()(CURLM* multi) const { curl().multi_cleanup(multi); }
};

} // namespace kesto_net::http::detail
