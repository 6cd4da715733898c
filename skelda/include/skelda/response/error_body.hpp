/*
 * Models a failed request's error body, the context part of a reply, and the two answers of the
 * token endpoint. Body text goes into the free decode functions, which return either a filled
 * struct or a json::Error, while each type's json_decode fills an out parameter from a parsed
 * value. The structs own their strings, so a result can outlive the body it was read from.
 */
#pragma once

#include "json/decode.hpp"
#include "json/document_text.hpp"
#include "json/error.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace skelda::response {

struct ErrorResponseContent {
    std::string message;

    friend bool operator==(const ErrorResponseContent&, const ErrorResponseContent&) = default;
    static json::Status json_decode(const json::Value& value, ErrorResponseContent& out);
};

// The body the service sends with a failed request.
struct ErrorResponse {
    ErrorResponseContent error;

    friend bool operator==(const ErrorResponse&, const ErrorResponse&) = default;
    static json::Status json_decode(const json::Value& value, ErrorResponse& out);
};

struct ResponseContext {
    std::optional<std::string> visitor_data;

    friend bool operator==(const ResponseContext&, const ResponseContext&) = default;
    static json::Status json_decode(const json::Value& value, ResponseContext& out);
};

// The token endpoint's error form.
struct OauthErrorBody {
    std::string error;
    std::optional<std::string> error_description;

    friend bool operator==(const OauthErrorBody&, const OauthErrorBody&) = default;
    static json::Status json_decode(const json::Value& value, OauthErrorBody& out);
};

// The token endpoint's token form.
struct OauthTokenResponseInner {
    std::string access_token;
    std::optional<std::string> refresh_token;
    std::uint32_t expires_in = 0;

    friend bool operator==(const OauthTokenResponseInner&, const OauthTokenResponseInner&) = default;
    static json::Status json_decode(const json::Value& value, OauthTokenResponseInner& out);
};

// Tried in its error form first: a reply that carries "error" is never taken as a token.
struct OauthTokenResponse {
    // A default-constructed variant holds its first alternative, so an OauthTokenResponse that was
    // never filled reads as an error with an empty string, not as a token.
    std::variant<OauthErrorBody, OauthTokenResponseInner> value;

    friend bool operator==(const OauthTokenResponse&, const OauthTokenResponse&) = default;
    static json::Status json_decode(const json::Value& value, OauthTokenResponse& out);
};

std::expected<ErrorResponse, json::Error> decode_error_response(json::DocumentText body);
// Success only means that the reply was decoded. The value may still hold an OauthErrorBody, so
// check the expected first and the alternative second: {"error":"x"} ends up in the value, not in
// json::Error.
std::expected<OauthTokenResponse, json::Error> decode_token_reply(json::DocumentText body);

} // namespace skelda::response
