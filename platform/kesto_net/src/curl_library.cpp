#include "curl_library.hpp"

#include <kesto_runtime/shared_library.hpp>

#include <fmt/format.h>

namespace kesto_net::http::detail {
namespace {

CurlLibrary opened_curl{};

} // namespace

std::expected<CurlLibrary, std::string> load_curl(const char* library)
{
    auto binder = kesto_runtime::SharedLibrary::open(library);
    if (!binder) return std::unexpected(binder.error());
    CurlLibrary c{};
    binder->bind(c.global_init, "curl_global_init");
    binder->bind(c.free, "curl_free");
    binder->bind(c.easy_init, "curl_easy_init");
    binder->bind(c.easy_cleanup, "curl_easy_cleanup");
    binder->bind(c.easy_setopt, "curl_easy_setopt");
    binder->bind(c.easy_getinfo, "curl_easy_getinfo");
    binder->bind(c.easy_strerror, "curl_easy_strerror");
    binder->bind(c.multi_init, "curl_multi_init");
    binder->bind(c.multi_cleanup, "curl_multi_cleanup");
    binder->bind(c.multi_add_handle, "curl_multi_add_handle");
    binder->bind(c.multi_remove_handle, "curl_multi_remove_handle");
    binder->bind(c.multi_perform, "curl_multi_perform");
    binder->bind(c.multi_info_read, "curl_multi_info_read");
    binder->bind(c.multi_poll, "curl_multi_poll");
    binder->bind(c.share_init, "curl_share_init");
    binder->bind(c.share_cleanup, "curl_share_cleanup");
    binder->bind(c.share_setopt, "curl_share_setopt");
    binder->bind(c.slist_append, "curl_slist_append");
    binder->bind(c.slist_free_all, "curl_slist_free_all");
    binder->bind(c.url, "curl_url");
    binder->bind(c.url_cleanup, "curl_url_cleanup");
    binder->bind(c.url_get, "curl_url_get");
    binder->bind(c.url_set, "curl_url_set");
    binder->bind(c.url_strerror, "curl_url_strerror");
    // Kept open for the life of the process: handles and libcurl's global state outlive any caller.
    if (auto bound = binder->finish(); !bound) return std::unexpected(bound.error());
    return c;
}

std::expected<const CurlLibrary*, std::string> open_curl()
{
    static const std::expected<const CurlLibrary*, std::string> opened = []() -> std::expected<const CurlLibrary*, std::string> {
        auto library = load_curl("libcurl.so.4");
        if (!library) return std::unexpected(library.error());
        if (CURLcode code = library->global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK)
            return std::unexpected(fmt::format("libcurl failed to initialise: {}", library->easy_strerror(code)));
        opened_curl = *library;
        return &opened_curl;
    }();
    return opened;
}

const CurlLibrary& curl() { return opened_curl; }

} // namespace kesto_net::http::detail
