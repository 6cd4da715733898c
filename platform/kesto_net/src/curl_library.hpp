#pragma once

#include <curl/curl.h>
#include <kesto_runtime/shared_library.hpp>

#include <expected>
#include <string>

namespace kesto_net::http::detail {

// libcurl's entry points, opened when the first client is built rather than when the program
// starts: libcurl brings two dozen libraries (TLS, LDAP, SSH, Kerberos) that the dynamic loader
// would otherwise map and relocate before a window can show anything.
#define KESTO_CURL_ENTRY_POINTS(X)                                                                                     \
    X(global_init, curl_global_init)                                                                                   \
    X(free, curl_free)                                                                                                 \
    X(easy_init, curl_easy_init)                                                                                       \
    X(easy_cleanup, curl_easy_cleanup)                                                                                 \
    X(easy_setopt, curl_easy_setopt)                                                                                   \
    X(easy_getinfo, curl_easy_getinfo)                                                                                 \
    X(easy_strerror, curl_easy_strerror)                                                                               \
    X(multi_init, curl_multi_init)                                                                                     \
    X(multi_cleanup, curl_multi_cleanup)                                                                               \
    X(multi_add_handle, curl_multi_add_handle)                                                                         \
    X(multi_remove_handle, curl_multi_remove_handle)                                                                   \
    X(multi_perform, curl_multi_perform)                                                                               \
    X(multi_info_read, curl_multi_info_read)                                                                           \
    X(multi_poll, curl_multi_poll)                                                                                     \
    X(share_init, curl_share_init)                                                                                     \
    X(share_cleanup, curl_share_cleanup)                                                                               \
    X(share_setopt, curl_share_setopt)                                                                                 \
    X(slist_append, curl_slist_append)                                                                                 \
    X(slist_free_all, curl_slist_free_all)                                                                             \
    X(url, curl_url)                                                                                                   \
    X(url_cleanup, curl_url_cleanup)                                                                                   \
    X(url_get, curl_url_get)                                                                                           \
    X(url_set, curl_url_set)                                                                                           \
    X(url_strerror, curl_url_strerror)

struct CurlLibrary {
    KESTO_ENTRY_POINTS(KESTO_CURL_ENTRY_POINTS)
};

// The entry points of `library`, or which of them it lacks, or why it could not be opened.
std::expected<CurlLibrary, std::string> load_curl(const char* library);

// Opens libcurl and initialises it once; later calls answer the first outcome. The error names
// the library and why it could not be used.
std::expected<const CurlLibrary*, std::string> open_curl();

// The entry points; only after `open_curl` succeeded, as every curl handle comes after it.
const CurlLibrary& curl();

} // namespace kesto_net::http::detail
