/*
 * Decodes small JSON bodies into the continuation types and checks which form was chosen, which
 * token comes out and the exact error text. The endpoint type tries its forms in order, so a body
 * may fail the first and still match the second. In the error checks, error_of gives the message
 * of a failed decode, or "decoded" when the body was accepted.
 */
#include "skelda/response/continuation.hpp"

#include "test_support.hpp"

#include <gtest/gtest.h>

namespace skelda::response {
namespace {

using testing::error_of;

TEST(ContinuationEndpoint, FormsAndTokens)
{
    struct Case {
        const char* body;
        // Index of the variant held: 0 for a direct command, 1 for a command executor.
        std::size_t alternative;
        std::optional<std::string> token;
    };
    // The direct form wins when both are present. In the third row it lacks a token, so the
    // executor is used instead and gives C. Entries that are no continuation command are skipped,
    // which can leave a valid endpoint without a token.
    const Case cases[] = {
        {R"({"continuationCommand":{"token":"A"},"commandExecutorCommand":{"commands":[]}})", 0, "A"},
        {R"({"commandExecutorCommand":{"commands":[{"showReloadUiCommand":{}},{"continuationCommand":{"token":"B"}}]}})",
         1, "B"},
        {R"({"continuationCommand":{},"commandExecutorCommand":{"commands":[{"continuationCommand":{"token":"C"}}]}})",
         1, "C"},
        {R"({"commandExecutorCommand":{"commands":[1,"x",{}]}})", 1, std::nullopt},
    };
    for (const Case& c : cases) {
        auto endpoint = testing::parse<ContinuationEndpoint>(c.body);
        ASSERT_TRUE(endpoint) << c.body;
        EXPECT_EQ(endpoint->value.index(), c.alternative) << c.body;
        const std::string* token = endpoint->token();
        EXPECT_EQ(token ? std::optional<std::string>(*token) : std::nullopt, c.token) << c.body;
    }
    auto one = testing::parse<ContinuationEndpoint>(
        R"({"commandExecutorCommand":{"commands":[{"continuationCommand":{"token":"B"}},{"other":{}}]}})");
    ASSERT_TRUE(one);
    // The unknown second entry is dropped from the list, not kept as an empty command.
    EXPECT_EQ(std::get<1>(one->value).command_executor_command.commands.items.size(), 1u);

    const char* untagged = "data did not match any variant of untagged enum ContinuationEndpoint";
    // When no form fits, the general message replaces the cause; decoding the inner type directly,
    // as below, shows it.
    EXPECT_EQ(error_of<ContinuationEndpoint>(R"({"continuationCommand":{"request":"X"}})"), untagged);
    EXPECT_EQ(error_of<ContinuationEndpoint>(R"({"commandExecutorCommand":{"commands":{}}})"), untagged);
    EXPECT_EQ(error_of<CommandExecutorCommand>(R"({"commands":{}})"), "invalid type: map, expected a sequence");
    EXPECT_EQ(error_of<ContinuationItemRenderer>(R"({"continuationEndpoint":[]})"), untagged);
    EXPECT_EQ(error_of<ContinuationCommand>("{}"), "missing field `token`");
}

TEST(MusicContinuationData, AliasAndDuplicates)
{
    auto radio = testing::parse<MusicContinuationData>(R"({"nextRadioContinuationData":{"continuation":"R"}})");
    ASSERT_TRUE(radio);
    EXPECT_EQ(radio->next_continuation_data.continuation, "R");
    // Both names fill one field, so having both is a duplicate, reported under the main name.
    EXPECT_EQ(error_of<MusicContinuationData>(
                  R"({"nextContinuationData":{"continuation":"A"},"nextRadioContinuationData":{"continuation":"B"}})"),
              "duplicate field `nextContinuationData`");
    EXPECT_EQ(error_of<MusicContinuationData>(R"({"nextContinuationData":{}})"), "missing field `continuation`");
}

TEST(Empty, AnyObjectOrAnEmptyArray)
{
    EXPECT_EQ(error_of<Empty>(R"({"a":1,"b":[{}]})"), "decoded");
    EXPECT_EQ(error_of<Empty>("[]"), "decoded");
    // An empty array passes as an empty record, but one element is already too many.
    EXPECT_NE(error_of<Empty>("[1]").find("invalid length 1"), std::string::npos);
    EXPECT_NE(error_of<Empty>("3"), "decoded");
}

} // namespace
} // namespace skelda::response
