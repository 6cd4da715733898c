#include "skelda/error.hpp"
#include "base/overload.hpp"

#include <fmt/format.h>

#include <array>

namespace skelda::error {

namespace {

using base::Overload;

std::string extraction_text(const ExtractionError& error)
{
    return std::visit(
        Overload{
            [](const ExtractionError::Unavailable& e) {
                return fmt::format("content unavailable ({}): {}", reason_name(e.reason), e.msg);
            },
            [](const ExtractionError::NotFound& e) {
                return fmt::format("content `{}` was not found ({})", e.id, e.msg);
            },
            [](const ExtractionError::BadRequest& e) { return fmt::format("bad request ({})", e.msg); },
            [](const ExtractionError::InvalidData& e) { return fmt::format("invalid data from YT: {}", e.msg); },
            [](const ExtractionError::Deobfuscation& e) { return fmt::format("deobfuscation error: {}", e.msg); },
            [](const ExtractionError::Botguard& e) { return fmt::format("botguard error: {}", e.msg); },
            [](const ExtractionError::WrongResult& e) { return fmt::format("got wrong result from YT: {}", e.msg); },
            [](const ExtractionError::Redirect& e) { return fmt::format("redirected to {}", e.msg); },
            [](const ExtractionError::DeserializationWarnings&) {
                return std::string("warnings during deserialization/mapping");
            },
        },
        error.value);
}

std::string auth_text(const AuthFailure& failure)
{
    return std::visit(
        Overload{
            [](const AuthFailure::NoLogin&) { return std::string("not logged in"); },
            [](const AuthFailure::DeviceCodeExpired&) { return std::string("device code expired"); },
            [](const AuthFailure::Refresh& e) { return fmt::format("could not refresh token: {}", e.msg); },
            [](const AuthFailure::Other& e) { return e.msg; },
        },
        failure.value);
}

std::string quoted(const std::string& text) { return fmt::format("\"{}\"", text); }

std::string extraction_debug(const ExtractionError& error)
{
    return std::visit(
        Overload{
            [](const ExtractionError::Unavailable& e) {
                return fmt::format("Unavailable {{ reason: {}, msg: {} }}", reason_name(e.reason), quoted(e.msg));
            },
            [](const ExtractionError::NotFound& e) {
                return fmt::format("NotFound {{ id: {}, msg: {} }}", quoted(e.id), quoted(e.msg));
            },
            [](const ExtractionError::BadRequest& e) { return fmt::format("BadRequest({})", quoted(e.msg)); },
            [](const ExtractionError::InvalidData& e) { return fmt::format("InvalidData({})", quoted(e.msg)); },
            [](const ExtractionError::Deobfuscation& e) { return fmt::format("Deobfuscation({})", quoted(e.msg)); },
            [](const ExtractionError::Botguard& e) { return fmt::format("Botguard({})", quoted(e.msg)); },
            [](const ExtractionError::WrongResult& e) { return fmt::format("WrongResult({})", quoted(e.msg)); },
            [](const ExtractionError::Redirect& e) { return fmt::format("Redirect({})", quoted(e.msg)); },
            [](const ExtractionError::DeserializationWarnings&) { return std::string("DeserializationWarnings"); },
        },
        error.value);
}

} // namespace

std::string_view reason_name(UnavailableReason reason)
{
    static constexpr std::array<std::string_view, 14> names{
        "AgeRestricted", "Deleted", "Geoblocked",  "UnsupportedClient", "Private",
        "Paid",          "Premium", "MembersOnly", "OfflineLivestream", "IpBan",
        "VpnBan",        "Captcha", "TryAgain",    "Unplayable"};
    return names[static_cast<std::size_t>(reason)];
}

bool Error::should_retry() const
{
    if (const auto* status = std::get_if<HttpStatus>(&value)) {
        return status->status == 403 || status->status == 429 || (status->status >= 500 && status->status <= 599);
    }
    if (const auto* extraction = std::get_if<ExtractionError>(&value)) {
        // A wrong result or a temporary refusal may clear on the next attempt; a reply that was read
        // but not understood reads the same the next time.
        if (std::holds_alternative<ExtractionError::WrongResult>(extraction->value)) return true;
        if (const auto* gone = std::get_if<ExtractionError::Unavailable>(&extraction->value)) {
            return gone->reason == UnavailableReason::TryAgain;
        }
    }
    return false;
}

std::string Error::text() const
{
    return std::visit(
        Overload{
            [](const ExtractionError& e) { return fmt::format("extraction error: {}", extraction_text(e)); },
            [](const Http& e) { return fmt::format("http error: {}", e.msg); },
            [](const HttpStatus& e) {
                return e.msg.empty() ? fmt::format("http status {}", e.status)
                                     : fmt::format("http status {}: {}", e.status, e.msg);
            },
            [](const AuthFailure& e) { return fmt::format("auth error: {}", auth_text(e)); },
            [](const Other& e) { return fmt::format("error: {}", e.msg); },
        },
        value);
}

std::string Error::debug() const
{
    return std::visit(
        Overload{
            [](const ExtractionError& e) { return fmt::format("Extraction({})", extraction_debug(e)); },
            [](const Http& e) { return fmt::format("Http({})", quoted(e.msg)); },
            [](const HttpStatus& e) { return fmt::format("HttpStatus({}, {})", e.status, quoted(e.msg)); },
            [](const AuthFailure& e) {
                return std::visit(
                    Overload{
                        [](const AuthFailure::NoLogin&) { return std::string("Auth(NoLogin)"); },
                        [](const AuthFailure::DeviceCodeExpired&) { return std::string("Auth(DeviceCodeExpired)"); },
                        [](const AuthFailure::Refresh& r) { return fmt::format("Auth(Refresh({}))", quoted(r.msg)); },
                        [](const AuthFailure::Other& r) { return fmt::format("Auth(Other({}))", quoted(r.msg)); },
                    },
                    e.value);
            },
            [](const Other& e) { return fmt::format("Other({})", quoted(e.msg)); },
        },
        value);
}

Error extraction(ExtractionError::Unavailable value) { return Error{ExtractionError{std::move(value)}}; }
Error extraction(ExtractionError::NotFound value) { return Error{ExtractionError{std::move(value)}}; }
Error extraction(ExtractionError::BadRequest value) { return Error{ExtractionError{std::move(value)}}; }
Error extraction(ExtractionError::InvalidData value) { return Error{ExtractionError{std::move(value)}}; }
Error extraction(ExtractionError::WrongResult value) { return Error{ExtractionError{std::move(value)}}; }
Error extraction(ExtractionError::DeserializationWarnings value) { return Error{ExtractionError{value}}; }
Error auth(AuthFailure::NoLogin value) { return Error{AuthFailure{value}}; }
Error auth(AuthFailure::Refresh value) { return Error{AuthFailure{std::move(value)}}; }

bool is_status_or_data_error(const Error& error)
{
    if (std::holds_alternative<Error::HttpStatus>(error.value)) return true;
    const auto* extraction = std::get_if<ExtractionError>(&error.value);
    if (!extraction) return false;
    return std::holds_alternative<ExtractionError::InvalidData>(extraction->value) ||
           std::holds_alternative<ExtractionError::WrongResult>(extraction->value);
}

} // namespace skelda::error
