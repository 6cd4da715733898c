#pragma once

#include <curl/curl.h>

#include <expected>
#include <string>

namespace kesto_net::http::detail {

// libcurl's entry points, opened when the first client is built rather than when the program
// starts: libcurl brings two dozen libraries (TLS, LDAP, SSH, Kerberos) that the dynamic loader
// would otherwise map and relocate before a window can show anything.
struct CurlLibrary {
    decltype(&::curl_global_init) global_init;
    decltype(&::curl_free) free;
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_easy_strerror) easy_strerror;
    decltype(&::curl_multi_init) multi_init;
    decltype(&::curl_multi_cleanup) multi_cleanup;
    decltype(&::curl_multi_add_handle) multi_add_handle;
    decltype(&::curl_multi_remove_handle) multi_remove_handle;
    decltype(&::curl_multi_perform) multi_perform;
    decltype(&::curl_multi_info_read) multi_info_read;
    decltype(&::curl_multi_poll) multi_poll;
    decltype(&::curl_share_init) share_init;
    decltype(&::curl_share_cleanup) share_cleanup;
    decltype(&::curl_share_setopt) share_setopt;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
    decltype(&::curl_url) url;
    decltype(&::curl_url_cleanup) url_cleanup;
    decltype(&::curl_url_get) url_get;
    decltype(&::curl_url_set) url_set;
    decltype(&::curl_url_strerror) url_strerror;
};

// The entry points of `library`, or which of them it lacks, or why it could not be opened.
std::expected<CurlLibrary, std::string> load_curl(const char* library);

// Opens libcurl and initialises it once; later calls answer the first outcome. The error names
// the library and why it could not be used.
std::expected<const CurlLibrary*, std::string> open_curl();

// The entry points; only after `open_curl` succeeded, as every curl handle comes after it.
const CurlLibrary& curl();

} // namespace kesto_net::http::detail
