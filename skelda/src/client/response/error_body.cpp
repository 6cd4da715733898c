/*
 * Decodes error replies and the replies of an OAuth token request, starting from document text in
 * the two free functions at the end. A token reply has no tag saying whether it succeeded, so
 * OauthTokenResponse tries the error form first and the token form second. has_error_key guards
 * the second attempt.
 */
#include "skelda/response/error_body.hpp"

#include "json/document.hpp"
#include "json/record.hpp"

namespace skelda::response {

json::Status ErrorResponseContent::json_decode(const json::Value& value, ErrorResponseContent& out)
{
    static constexpr auto schema = json::record<ErrorResponseContent>(
        "ErrorResponseContent", json::required<&ErrorResponseContent::message>("message"));
    return schema.decode(value, out);
}

json::Status ErrorResponse::json_decode(const json::Value& value, ErrorResponse& out)
{
    static constexpr auto schema =
        json::record<ErrorResponse>("ErrorResponse", json::required<&ErrorResponse::error>("error"));
    return schema.decode(value, out);
}

json::Status ResponseContext::json_decode(const json::Value& value, ResponseContext& out)
{
    static constexpr auto schema =
        json::record<ResponseContext>("ResponseContext", json::optional<&ResponseContext::visitor_data>("visitorData"));
    return schema.decode(value, out);
}

json::Status OauthErrorBody::json_decode(const json::Value& value, OauthErrorBody& out)
{
    // object_only() restricts this form to JSON objects, the same kind has_error_key looks into.
    static constexpr auto schema =
        json::record<OauthErrorBody>("OauthErrorBody", json::required<&OauthErrorBody::error>("error"),
                                     json::optional<&OauthErrorBody::error_description>("error_description"))
            .object_only();
    return schema.decode(value, out);
}

json::Status OauthTokenResponseInner::json_decode(const json::Value& value, OauthTokenResponseInner& out)
{
    // The refresh token is optional, so callers must be ready for a reply that brings just an
    // access token and its lifetime.
    static constexpr auto schema = json::record<OauthTokenResponseInner>(
        "OauthTokenResponseInner", json::required<&OauthTokenResponseInner::access_token>("access_token"),
        json::optional<&OauthTokenResponseInner::refresh_token>("refresh_token"),
        json::required<&OauthTokenResponseInner::expires_in>("expires_in"));
    return schema.decode(value, out);
}

namespace {
// Looks for the key and ignores its value, so {"error": null} counts as having one. A value that
// is not an object has no keys and gives false.
bool has_error_key(const json::Value& value)
{
    if (value.kind() != json::Kind::object) return false;
    for (json::Member member : value.members()) {
        if (member.key == "error") return true;
    }
    return false;
}
} // namespace

json::Status OauthTokenResponse::json_decode(const json::Value& value, OauthTokenResponse& out)
{
    // Trying the error first means that a reply carrying both a valid error and a token is taken
    // as an error. The attempt fills a local object, so a failure leaves out untouched for the
    // next one.
    if (OauthErrorBody error{}; OauthErrorBody::json_decode(value, error)) {
        out.value = std::move(error);
        return {};
    }
    // An error reply whose "error" is malformed must still not pass for a token.
    if (OauthTokenResponseInner token{}; !has_error_key(value) && OauthTokenResponseInner::json_decode(value, token)) {
        out.value = std::move(token);
        return {};
    }
    // The errors of the two attempts are discarded in favour of this general one. A reply also
    // ends here when its error key is present but unreadable, even if its token fields are
    // complete.
    return std::unexpected(json::custom_error("data did not match any variant of untagged enum OauthTokenResponse"));
}

std::expected<ErrorResponse, json::Error> decode_error_response(json::DocumentText body)
{
    return json::decode_document<ErrorResponse>(body);
}

// Success here means that the body was understood, not that a token was granted: the caller still
// has to check which alternative the result holds.
std::expected<OauthTokenResponse, json::Error> decode_token_reply(json::DocumentText body)
{
    return json::decode_document<OauthTokenResponse>(body);
}

} // namespace skelda::response
