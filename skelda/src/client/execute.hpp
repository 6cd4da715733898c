#pragma once

#include "client/request_building.hpp"
#include "client/skelda_inner.hpp"

#include <fmt/format.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skelda::client {

// What each response mapping receives.
struct MapContext {
    std::string id;
    InterfaceLanguage lang = language_en;
    std::int16_t utc_offset_minutes = 0;
    std::optional<std::string> visitor_data;
    ClientType client_type = ClientType::Desktop;
    bool authenticated = false;
};

template <class Record>
struct MappedRecord {
    Record record;
    std::vector<std::string> warnings;
};

struct RequestOptions {
    std::optional<std::string> visitor_data;
    bool unlocalized = false;
};

using BodyBuilder = std::function<json::Tree(const InnertubeContext&)>;

// One attempt that got an HTTP response.
struct SentAttempt {
    std::uint16_t status = 0;
    std::string text;
    kesto_net::http::Request request;
    std::string visitor_data;
    MapContext context;
};

// Steps up to the read of the reply: a failure here (no response, nothing to send) is final.
std::expected<SentAttempt, error::Error> send_attempt(const SkeldaQuery& query, ClientType type, const std::string& id,
                                                      std::string_view endpoint, const BodyBuilder& body,
                                                      const RequestOptions& options);

// The client's error for a status from 400 to 599; none for any other status.
std::optional<error::Error> status_error(std::uint16_t status, const std::string& text, const std::string& id);

// The request's headers for a report: no Cookie, Authorization redacted, values that are not
// printable text emptied; ordered by name, a later header replacing an earlier one.
std::map<std::string, std::string> sorted_request_headers(const kesto_net::http::Request& request);

void send_report(const detail::SkeldaInner& inner, std::string_view operation, const std::string& id,
                 const SentAttempt& sent, const error::Error* failure, const std::vector<std::string>& warnings,
                 bool forced);

void log_retry(const detail::SkeldaInner& inner, std::uint32_t attempt, const error::Error& error,
               std::uint32_t delay_ms);

// The request road of every query: attempts with retries, the status table, decoding and
// mapping. `decode_map` turns a reply's text into the record and its warnings.
template <class Record, class DecodeMap>
std::expected<Record, error::Error> execute_request_ctx(const SkeldaQuery& query, ClientType type,
                                                        std::string_view operation, const std::string& id,
                                                        std::string_view endpoint, const BodyBuilder& body,
                                                        DecodeMap decode_map, const RequestOptions& options = {})
{
    const auto& inner = *query.client().inner();
    inner.log.debug("getting",
                    {kesto_runtime::log::field("operation", operation), kesto_runtime::log::field("id", id)});
    const std::uint32_t retries = inner.settings.retries;
    std::optional<std::expected<MappedRecord<Record>, error::Error>> last;
    std::optional<SentAttempt> last_sent;
    for (std::uint32_t n = 0; n <= retries; ++n) {
        auto sent = send_attempt(query, type, id, endpoint, body, options);
        if (!sent) return std::unexpected(std::move(sent.error()));

        auto result = [&]() -> std::expected<MappedRecord<Record>, error::Error> {
            if (auto refused = status_error(sent->status, sent->text, id)) return std::unexpected(std::move(*refused));
            return decode_map(sent->text, sent->context);
        }();
        inner.log.trace("mapped response");
        if (result || !result.error().should_retry()) {
            last = std::move(result);
            last_sent = std::move(*sent);
            break;
        }
        query.remove_visitor_data(sent->visitor_data);
        if (n < retries) {
            auto delay = detail::retry_delay(n, 1000, 60000, 3);
            log_retry(inner, n + 1, result.error(), delay);
            bool stopped = inner.sleeper().sleep_for(std::chrono::milliseconds(delay)) == kesto_tasks::Wake::Stopped;
            last = std::move(result);
            last_sent = std::move(*sent);
            if (stopped) break;
            continue;
        }
        last = std::move(result);
        last_sent = std::move(*sent);
    }
    auto& outcome = *last;
    if (inner.reporter) {
        static const std::vector<std::string> no_warnings;
        send_report(inner, operation, id, *last_sent, outcome ? nullptr : &outcome.error(),
                    outcome ? outcome->warnings : no_warnings, query.options().report);
    }
    if (!outcome) return std::unexpected(std::move(outcome.error()));
    if (!outcome->warnings.empty() && query.options().strict) {
        return std::unexpected(error::extraction(error::ExtractionError::DeserializationWarnings{}));
    }
    return std::move(outcome->record);
}

} // namespace skelda::client
