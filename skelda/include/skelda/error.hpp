/*
 * Describes each failure as a value in two layers. An Error holds one broad kind, and for
 * extraction and login failures that kind is itself a variant holding the exact case with its
 * message or id. The extraction() and auth() overloads take an exact case and return the finished
 * Error, so callers need not spell out both layers. Equality compares the active case and its
 * payload at both levels, which lets whole errors be compared directly.
 */
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace skelda::error {

enum class UnavailableReason : std::uint8_t {
    AgeRestricted,
    Deleted,
    Geoblocked,
    UnsupportedClient,
    Private,
    Paid,
    Premium,
    MembersOnly,
    OfflineLivestream,
    IpBan,
    VpnBan,
    Captcha,
    TryAgain,
    Unplayable,
};

// Why a reply could not be turned into a record.
struct ExtractionError {
    struct Unavailable {
        // Starts at Unplayable, the last reason, rather than at the enumeration's zero value, so a
        // value built without a reason does not claim an age restriction.
        UnavailableReason reason = UnavailableReason::Unplayable;
        std::string msg;
        friend bool operator==(const Unavailable&, const Unavailable&) = default;
    };
    struct NotFound {
        std::string id;
        std::string msg;
        friend bool operator==(const NotFound&, const NotFound&) = default;
    };
    struct BadRequest {
        std::string msg;
        friend bool operator==(const BadRequest&, const BadRequest&) = default;
    };
    struct InvalidData {
        std::string msg;
        friend bool operator==(const InvalidData&, const InvalidData&) = default;
    };
    struct Deobfuscation {
        std::string msg;
        friend bool operator==(const Deobfuscation&, const Deobfuscation&) = default;
    };
    struct Botguard {
        std::string msg;
        friend bool operator==(const Botguard&, const Botguard&) = default;
    };
    struct WrongResult {
        std::string msg;
        friend bool operator==(const WrongResult&, const WrongResult&) = default;
    };
    struct Redirect {
        std::string msg;
        friend bool operator==(const Redirect&, const Redirect&) = default;
    };
    // Carries no payload, so two of these always compare equal.
    struct DeserializationWarnings {
        friend bool operator==(const DeserializationWarnings&, const DeserializationWarnings&) = default;
    };

    // The first alternative is also the default: an ExtractionError nobody filled in holds
    // Unavailable with Unplayable and an empty message. It has no state that means success.
    std::variant<Unavailable, NotFound, BadRequest, InvalidData, Deobfuscation, Botguard, WrongResult, Redirect,
                 DeserializationWarnings>
        value;

    friend bool operator==(const ExtractionError&, const ExtractionError&) = default;
};

struct AuthFailure {
    struct NoLogin {
        friend bool operator==(const NoLogin&, const NoLogin&) = default;
    };
    struct DeviceCodeExpired {
        friend bool operator==(const DeviceCodeExpired&, const DeviceCodeExpired&) = default;
    };
    struct Refresh {
        std::string msg;
        friend bool operator==(const Refresh&, const Refresh&) = default;
    };
    struct Other {
        std::string msg;
        friend bool operator==(const Other&, const Other&) = default;
    };

    // A default AuthFailure holds NoLogin, because that alternative comes first.
    std::variant<NoLogin, DeviceCodeExpired, Refresh, Other> value;

    friend bool operator==(const AuthFailure&, const AuthFailure&) = default;
};

// The error of every client operation; its display text is what callers show.
struct Error {
    struct Http {
        std::string msg;
        friend bool operator==(const Http&, const Http&) = default;
    };
    struct HttpStatus {
        // Stays 0, which is no valid HTTP status, until the builder of the error sets it.
        std::uint16_t status = 0;
        std::string msg;
        friend bool operator==(const HttpStatus&, const HttpStatus&) = default;
    };
    struct Other {
        std::string msg;
        friend bool operator==(const Other&, const Other&) = default;
    };

    // Reading an exact case takes two steps: first get the ExtractionError or AuthFailure, then
    // look into its own value. For a NotFound, the outer index is 0 and the inner index is 1.
    // Other exists both here and inside AuthFailure, and the two are distinct types.
    std::variant<ExtractionError, Http, HttpStatus, AuthFailure, Other> value;

    // Whether an attempt that ended in this error may be repeated.
    bool should_retry() const;
    // The one-line text shown in logs and messages.
    std::string text() const;
    // Type, variant and payload, for diagnostics.
    std::string debug() const;

    friend bool operator==(const Error&, const Error&) = default;
};

Error extraction(ExtractionError::Unavailable value);
Error extraction(ExtractionError::NotFound value);
Error extraction(ExtractionError::BadRequest value);
Error extraction(ExtractionError::InvalidData value);
Error extraction(ExtractionError::WrongResult value);
Error extraction(ExtractionError::DeserializationWarnings value);
Error auth(AuthFailure::NoLogin value);
Error auth(AuthFailure::Refresh value);

// HttpStatus, InvalidData and WrongResult: the failures a report marks as errors.
bool is_status_or_data_error(const Error& error);

std::string_view reason_name(UnavailableReason reason);

} // namespace skelda::error
