/*
 * Checks the decoding of error bodies, of the response context and of token replies, with the
 * exact messages for bodies that do not fit. These records accept an object or an array that lists
 * the fields by position. A token reply is tried as an error first and as a token after that, so
 * the tests look at which alternative the result holds.
 */
#include "skelda/response/error_body.hpp"

#include "test_support.hpp"

#include <gtest/gtest.h>

namespace skelda::response {
namespace {

using testing::error_of;

TEST(ErrorBody, MessageAndShapeErrors)
{
    auto body = decode_error_response(
        R"({"error":{"code":400,"message":"Request contains an invalid argument.","errors":[{"reason":"badRequest"}],"status":"INVALID_ARGUMENT"}})");
    ASSERT_TRUE(body);
    EXPECT_EQ(body->error.message, "Request contains an invalid argument.");

    struct Case {
        const char* body;
        const char* error;
    };
    // An empty array fails on its length, while the last row shows the array form working at the
    // outer level, with the error object as its first element.
    const Case cases[] = {
        {R"({"error":{"message":5}})", "invalid type: integer `5`, expected a string"},
        {R"({"error":{"code":404}})", "missing field `message`"},
        {"{}", "missing field `error`"},
        {"[]", "invalid length 0, expected struct ErrorResponse with 1 element"},
        {R"({"error":{"message":"a"},"error":{"message":"b"}})", "duplicate field `error`"},
        {R"([{"message":"from an array"}])", "decoded"},
    };
    for (const Case& c : cases) EXPECT_EQ(error_of<ErrorResponse>(c.body), c.error) << c.body;
}

TEST(ResponseContext, VisitorDataIsOptional)
{
    struct Case {
        const char* body;
        std::optional<std::string> visitor_data;
    };
    // Null, a missing key and an empty object all mean no visitor data; none of them is an error.
    const Case cases[] = {
        {R"({"visitorData":"Cgt"})", "Cgt"},
        {R"({"visitorData":null})", std::nullopt},
        {R"({"serviceTrackingParams":[]})", std::nullopt},
        {"{}", std::nullopt},
    };
    for (const Case& c : cases) {
        auto context = testing::parse<ResponseContext>(c.body);
        ASSERT_TRUE(context) << c.body;
        EXPECT_EQ(context->visitor_data, c.visitor_data) << c.body;
    }
    EXPECT_EQ(error_of<ResponseContext>("[]"), "invalid length 0, expected struct ResponseContext with 1 element");
    EXPECT_EQ(error_of<ResponseContext>(R"({"visitorData":"a","visitorData":"b"})"), "duplicate field `visitorData`");
}

TEST(TokenReply, ErrorFormFirstAndNeverATokenWithAnErrorKey)
{
    auto token =
        decode_token_reply(R"({"access_token":"ya29.a0","expires_in":3599,"scope":"x","token_type":"Bearer"})");
    ASSERT_TRUE(token);
    const auto& inner = std::get<OauthTokenResponseInner>(token->value);
    EXPECT_EQ(inner.access_token, "ya29.a0");
    // The refresh token is optional in the object form, as a refresh reply may leave it out.
    EXPECT_FALSE(inner.refresh_token);
    EXPECT_EQ(inner.expires_in, 3599u);

    // This body would also pass as a token, so it proves that the error key decides.
    auto refused = decode_token_reply(R"({"error":"invalid_grant","access_token":"ya29.a0","expires_in":1})");
    ASSERT_TRUE(refused);
    EXPECT_EQ(std::get<OauthErrorBody>(refused->value).error, "invalid_grant");

    // By position the fields are access token, refresh token and lifetime.
    auto positional = decode_token_reply(R"(["ya29.a0","1//refresh",60])");
    ASSERT_TRUE(positional);
    EXPECT_EQ(std::get<OauthTokenResponseInner>(positional->value).refresh_token, "1//refresh");

    // The lifetime must be a whole number that fits 32 unsigned bits: 4294967296 is one past the
    // largest. Negative, fractional and quoted numbers fail too. An error text without the error
    // key matches neither form.
    const char* unmatched[] = {
        R"({"error_description":"Bad Request"})",
        R"({"error":5,"access_token":"ya29.a0","expires_in":1})", // a malformed error is still an error
        R"({"access_token":"a","expires_in":-1})",
        R"({"access_token":"a","expires_in":4294967296})",
        R"({"access_token":"a","expires_in":1.5})",
        R"({"access_token":"a","expires_in":"60"})",
        R"(["a",null])",
    };
    for (const char* body : unmatched) {
        EXPECT_EQ(error_of<OauthTokenResponse>(body),
                  "data did not match any variant of untagged enum OauthTokenResponse")
            << body;
    }
}

} // namespace
} // namespace skelda::response
