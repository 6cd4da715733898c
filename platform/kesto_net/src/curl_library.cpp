#include "curl_library.hpp"

#include <fmt/format.h>

#include <dlfcn.h>

namespace kesto_net::http::detail {
namespace {

CurlLibrary opened_curl{};

// Binds `slot`, or adds `symbol` to the names missing.
template <class Function>
void bind_symbol(void* handle, Function& slot, const char* symbol, std::string& missing)
{
    if (void* address = ::dlsym(handle, symbol)) {
        slot = reinterpret_cast<Function>(address);
        return;
    }
    if (!missing.empty()) missing += ", ";
    missing += symbol;
}

} // namespace

std::expected<CurlLibrary, std::string> load_curl(const char* library)
{
    // Kept open for the life of the process: handles and libcurl's global state outlive any caller.
    void* handle = ::dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return std::unexpected(fmt::format("{} could not be loaded: {}", library, ::dlerror()));
    std::string missing;
    CurlLibrary c{};
    bind_symbol(handle, c.global_init, "curl_global_init", missing);
    bind_symbol(handle, c.free, "curl_free", missing);
    bind_symbol(handle, c.easy_init, "curl_easy_init", missing);
    bind_symbol(handle, c.easy_cleanup, "curl_easy_cleanup", missing);
    bind_symbol(handle, c.easy_setopt, "curl_easy_setopt", missing);
    bind_symbol(handle, c.easy_getinfo, "curl_easy_getinfo", missing);
    bind_symbol(handle, c.easy_strerror, "curl_easy_strerror", missing);
    bind_symbol(handle, c.multi_init, "curl_multi_init", missing);
    bind_symbol(handle, c.multi_cleanup, "curl_multi_cleanup", missing);
    bind_symbol(handle, c.multi_add_handle, "curl_multi_add_handle", missing);
    bind_symbol(handle, c.multi_remove_handle, "curl_multi_remove_handle", missing);
    bind_symbol(handle, c.multi_perform, "curl_multi_perform", missing);
    bind_symbol(handle, c.multi_info_read, "curl_multi_info_read", missing);
    bind_symbol(handle, c.multi_poll, "curl_multi_poll", missing);
    bind_symbol(handle, c.share_init, "curl_share_init", missing);
    bind_symbol(handle, c.share_cleanup, "curl_share_cleanup", missing);
    bind_symbol(handle, c.share_setopt, "curl_share_setopt", missing);
    bind_symbol(handle, c.slist_append, "curl_slist_append", missing);
    bind_symbol(handle, c.slist_free_all, "curl_slist_free_all", missing);
    bind_symbol(handle, c.url, "curl_url", missing);
    bind_symbol(handle, c.url_cleanup, "curl_url_cleanup", missing);
    bind_symbol(handle, c.url_get, "curl_url_get", missing);
    bind_symbol(handle, c.url_set, "curl_url_set", missing);
    bind_symbol(handle, c.url_strerror, "curl_url_strerror", missing);
    if (!missing.empty()) {
        ::dlclose(handle);
        return std::unexpected(fmt::format("{} lacks {}", library, missing));
    }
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
