// One request on libcurl's multi interface: driving the loop ourselves lets cancellation and the
// early stops (headers only, the first N bytes) take effect between short polls.
#include "client_state.hpp"
#include "curl_error.hpp"
#include "curl_handles.hpp"
#include "prepared_request.hpp"
#include "response_reader.hpp"

#include <kesto_runtime/workers.hpp>

namespace kesto_net::http::detail {
namespace {

// Longest single wait for socket activity, and so roughly how long a cancellation can go unnoticed
// on a silent connection.
constexpr int poll_slice_ms = 100;

// The options the transfer is unsafe or wrong without: a libcurl that refuses one must not send.
CURLcode restrict(CURL* easy, const ClientSettings& settings)
{
    // Each further option is set only while `code` is still OK, so the result belongs to the first
    // one refused.
    CURLcode code = curl().easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    if (code == CURLE_OK) code = curl().easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Through a proxy the tunnel's "200 Connection established" must not pass for the reply.
    if (code == CURLE_OK) code = curl().easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    // Checked like the others, because a transfer that went on without this setting would not use
    // the proxy the client asked for.
    if (code == CURLE_OK && settings.proxy) code = curl().easy_setopt(easy, CURLOPT_PROXY, settings.proxy->c_str());
    return code;
}

// libcurl keeps pointers to the request body, header list, progress and error buffer instead of
// copying them, so they must stay in place until the transfer is over. Results are not checked
// here; the options that must hold are set in `restrict`.
void configure(CURL* easy, const ClientState& state, CURLSH* share, const Request& request, const std::string& url,
               curl_slist* headers, Progress& progress, char* error_buffer)
{
    const auto& settings = state.settings;
    curl().easy_setopt(easy, CURLOPT_URL, url.c_str());
    // Keeps libcurl from using signals for its timeouts, since signals act on the whole process
    // and other threads run in it.
    curl().easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl().easy_setopt(easy, CURLOPT_SHARE, share);
    curl().easy_setopt(easy, CURLOPT_ERRORBUFFER, error_buffer);
    curl().easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connect_timeout.count()));
    curl().easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.timeout.count()));
    // Must agree with `progress.follow` in `perform`: otherwise the header callback would take a
    // followed redirect for the final reply, or wait for a hop that never comes.
    curl().easy_setopt(easy, CURLOPT_FOLLOWLOCATION, settings.max_redirects > 0 ? 1L : 0L);
    curl().easy_setopt(easy, CURLOPT_MAXREDIRS, settings.max_redirects);
    if (!settings.user_agent.empty()) curl().easy_setopt(easy, CURLOPT_USERAGENT, settings.user_agent.c_str());
    if (!settings.ca_file.empty()) curl().easy_setopt(easy, CURLOPT_CAINFO, settings.ca_file.c_str());
    curl().easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    if (request.method == Method::Post) {
        curl().easy_setopt(easy, CURLOPT_POST, 1L);
        curl().easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
        // With an explicit size the body may hold NUL bytes, and libcurl does not measure it as a
        // C string.
        curl().easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
    // A declared length over the cap fails before any of the body is read.
    if (!request.read_at_most && !request.stop_after_headers) {
        // Left out for partial reads, which want only the start of a body that may be far longer
        // than the cap.
        curl().easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(progress.cap));
    }
    curl().easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
    curl().easy_setopt(easy, CURLOPT_HEADERDATA, &progress);
    curl().easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
    curl().easy_setopt(easy, CURLOPT_WRITEDATA, &progress);
}

} // namespace

// Checks the request, then runs it on handles of its own while the calling thread drives the loop.
// The callbacks record the reply and any deliberate stop in `progress`, which is consulted before
// libcurl's result code.
std::expected<Response, HttpError> perform(const ClientState& state, const Request& request)
{
    auto url = final_url(request);
    if (!url) return std::unexpected(url.error());
    auto headers = header_list(request);
    if (!headers) return std::unexpected(headers.error());

    // No transfer outlives the process: its libraries are finalized under it once `main` returns.
    const std::stop_token ending = kesto_runtime::workers::ending();
    auto cancelled = [&] {
        return state.settings.cancel.cancelled() || (request.cancel && request.cancel->cancelled()) ||
               ending.stop_requested();
    };
    if (cancelled()) return std::unexpected(HttpError{HttpError::Kind::Cancelled, ""});

    Progress progress;
    progress.stop_after_headers = request.stop_after_headers;
    progress.follow = state.settings.max_redirects > 0;
    // The request's own cap, when set, replaces the client's.
    progress.cap = request.max_body_bytes.value_or(state.settings.max_body_bytes);
    progress.read_at_most = request.read_at_most;
    // Points into the caller's request, which outlives this call.
    progress.stop_when = &request.stop_when;

    // Declared before the handles, so it goes back to the client only after they are cleaned up.
    ShareLease share = state.lease();
    std::unique_ptr<CURL, EasyFree> easy(curl().easy_init());
    std::unique_ptr<CURLM, MultiFree> multi(curl().multi_init());
    if (!share.get() || !easy || !multi) return std::unexpected(HttpError{HttpError::Kind::Transport, "out of memory"});
    char error_buffer[CURL_ERROR_SIZE] = {};
    if (CURLcode code = restrict(easy.get(), state.settings); code != CURLE_OK) {
        return std::unexpected(HttpError{HttpError::Kind::InvalidSettings, curl().easy_strerror(code)});
    }
    configure(easy.get(), state, share.get(), request, *url, headers->get(), progress, error_buffer);

    curl().multi_add_handle(multi.get(), easy.get());
    CURLcode result = CURLE_OK;
    bool stopped = false;
    for (;;) {
        int running = 0;
        if (curl().multi_perform(multi.get(), &running) != CURLM_OK) {
            // Ends up as a Transport error, because `error_for` has no case of its own for this
            // code.
            result = CURLE_FAILED_INIT;
            break;
        }
        // Tested before cancellation, so an answer that is already complete is returned even if a
        // cancel arrives at the same moment.
        if (progress.enough) break;
        if (cancelled()) {
            stopped = true;
            break;
        }
        if (running == 0) {
            int left = 0;
            // The multi interface reports a transfer's own result only through this queue;
            // multi_perform's return value covers the loop alone.
            while (CURLMsg* message = curl().multi_info_read(multi.get(), &left)) {
                if (message->msg == CURLMSG_DONE) result = message->data.result;
            }
            break;
        }
        curl().multi_poll(multi.get(), nullptr, 0, poll_slice_ms, nullptr);
    }
    // Also needed when the loop was left early with the transfer still running: the easy handle
    // has to leave the multi handle before it is cleaned up.
    curl().multi_remove_handle(multi.get(), easy.get());

    if (progress.enough) return std::move(progress.response);
    if (stopped) return std::unexpected(HttpError{HttpError::Kind::Cancelled, ""});
    // The body callback stopped the transfer by returning 0, which libcurl reports as a write
    // error. Tested after `result`, this would come out as a plain transport failure.
    if (progress.over_cap)
        return std::unexpected(HttpError{HttpError::Kind::BodyTooLarge, std::to_string(progress.cap)});
    if (result == CURLE_UNSUPPORTED_PROTOCOL) return std::unexpected(refused_redirect(easy.get()));
    if (result != CURLE_OK) return std::unexpected(error_for(result, progress, state.settings, error_buffer));
    return std::move(progress.response);
}

} // namespace kesto_net::http::detail
