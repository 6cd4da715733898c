/*
 * Loads libcurl at run time and keeps its entry points in one process-wide table, which
 * `open_curl` fills and `curl()` hands out.
 */
#include "curl_library.hpp"

#include <fmt/format.h>

namespace kesto_net::http::detail {
namespace {

CurlLibrary opened_curl{};

} // namespace

std::expected<CurlLibrary, std::string> load_curl(const char* library)
{
    // Kept open for the life of the process: handles and libcurl's global state outlive any caller.
    return kesto_runtime::SharedLibrary::load<CurlLibrary>(library);
}

std::expected<const CurlLibrary*, std::string> open_curl()
{
    // The static runs the lambda once even when threads race to the first call. A failure is kept
    // as well, so later calls do not try again.
    static const std::expected<const CurlLibrary*, std::string> opened =
        []() -> std::expected<const CurlLibrary*, std::string> {
        auto library = load_curl("libcurl.so.4");
        if (!library) return std::unexpected(library.error());
        if (CURLcode code = library->global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK)
            return std::unexpected(fmt::format("libcurl failed to initialise: {}", library->easy_strerror(code)));
        // Filled in only after global_init succeeded.
        opened_curl = *library;
        return &opened_curl;
    }();
    return opened;
}

const CurlLibrary& curl() { return opened_curl; }

} // namespace kesto_net::http::detail
