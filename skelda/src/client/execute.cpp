#include "client/execute.hpp"

#include "client/http_errors.hpp"
#include "skelda/response/error_body.hpp"
#include "util/regex.hpp"

#include "json/document_text.hpp"
#include "json/writer.hpp"

#include <base/utf8.hpp>

#include <algorithm>
#include <cstdlib>

namespace skelda::client {

std::expected<SentAttempt, error::Error> send_attempt(const SkeldaQuery& query, ClientType type, const std::string& id,
                                                      std::string_view endpoint, const BodyBuilder& body,
                                                      const RequestOptions& options)
{
    const auto& inner = *query.client().inner();
    std::string visitor_data;
    if (options.visitor_data) {
        visitor_data = *options.visitor_data;
    } else if (query.options().visitor_data) {
        visitor_data = *query.options().visitor_data;
    } else {
        // The service answers without visitor data too; the reply then hands out some.
        auto pooled = inner.visitor_data.get();
        if (pooled) {
            visitor_data = std::move(*pooled);
        } else {
            inner.log.warn("sending without visitor data", {kesto_runtime::log::field("error", pooled.error().text())});
        }
    }

    auto context = build_client_context(query, type, !options.unlocalized, visitor_data);

    if (std::abs(static_cast<int>(query.options().utc_offset_minutes) * 60) >= 93600) {
        return std::unexpected(error::Error{error::Error::Other{"utc_offset overflow"}});
    }

    SentAttempt attempt;
    attempt.visitor_data = visitor_data;
    attempt.context = MapContext{id,   query.options().lang,        query.options().utc_offset_minutes, visitor_data,
                                 type, query.options().auth == true};

    auto request = build_innertube_request(
        query, type, endpoint, visitor_data.empty() ? std::nullopt : std::optional<std::string>(visitor_data));
    if (!request) return std::unexpected(std::move(request.error()));
    request->body = json::write_compact(body(context));
    attempt.request = std::move(*request);

    auto response = inner.http.send(attempt.request);
    if (!response) return std::unexpected(from_http_error(response.error()));
    attempt.status = response->status;
    // Room for the reader past the end: the reply is parsed where it lies, not copied.
    attempt.text = response->text(json::document_padding);
    if (visitor_data.empty()) {
        if (auto handed = util::get_cg_from_regex(util::reply_visitor_data_regex(), attempt.text, 1))
            inner.visitor_data.new_visitor_data(std::move(*handed));
    }
    inner.log.debug("fetched from YT", {kesto_runtime::log::field("bytes", attempt.text.size())});
    return attempt;
}

std::optional<error::Error> status_error(std::uint16_t status, const std::string& text, const std::string& id)
{
    if (status < 400 || status > 599) return std::nullopt;
    std::optional<std::string> message;
    if (auto decoded = response::decode_error_response(text)) message = std::move(decoded->error.message);
    switch (status) {
    case 400: return error::extraction(error::ExtractionError::BadRequest{message.value_or("")});
    case 401: return error::auth(error::AuthFailure::NoLogin{});
    case 404: return error::extraction(error::ExtractionError::NotFound{id, message.value_or("404")});
    default: return error::Error{error::Error::HttpStatus{status, message.value_or("")}};
    }
}

std::map<std::string, std::string> sorted_request_headers(const kesto_net::http::Request& request)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& header : request.headers) {
        if (kesto_net::http::header_name_equals(header.name, "Cookie")) continue;
        bool printable = std::all_of(header.value.begin(), header.value.end(),
                                     [](char c) { return c == '\t' || (c >= 0x20 && c <= 0x7E); });
        std::string value = !printable                                                          ? std::string()
                            : kesto_net::http::header_name_equals(header.name, "Authorization") ? "[redacted]"
                                                                                                : header.value;
        pairs.emplace_back(header.name, std::move(value));
    }
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::map<std::string, std::string> sorted;
    for (auto& [name, value] : pairs) sorted[name] = std::move(value);
    return sorted;
}

void send_report(const detail::SkeldaInner& inner, std::string_view operation, const std::string& id,
                 const SentAttempt& sent, const error::Error* failure, const std::vector<std::string>& warnings,
                 bool forced)
{
    ReportLevel level = failure ? (error::is_status_or_data_error(*failure) ? ReportLevel::Error : ReportLevel::Debug)
                                : (warnings.empty() ? ReportLevel::Debug : ReportLevel::Warning);
    if (level == ReportLevel::Debug && !forced) return;
    RequestReport report;
    report.package = "skelda";
    report.version = std::string(detail::package_version);
    report.level = level;
    report.operation = fmt::format("{}({})", operation, id);
    if (failure) report.error = failure->text();
    if (!failure) report.msgs = warnings;
    report.url = sent.request.url;
    report.method = "POST";
    report.request_headers = sorted_request_headers(sent.request);
    report.request_body = base::utf8::to_lossy(sent.request.body);
    report.status = sent.status;
    report.response_body = sent.text;
    inner.reporter->report(report);
}

void log_retry(const detail::SkeldaInner& inner, std::uint32_t attempt, const error::Error& error,
               std::uint32_t delay_ms)
{
    inner.log.warn("Retry attempt",
                   {kesto_runtime::log::field("attempt", attempt), kesto_runtime::log::field("error", error.text()),
                    kesto_runtime::log::field("waiting_ms", delay_ms)});
}

} // namespace skelda::client
