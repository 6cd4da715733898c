/*
 * Decodes the places where a reply puts its continuation token, the string that asks for the next
 * page. ContinuationEndpoint accepts a single command or an executor holding a list of commands,
 * and its token() hides the difference from callers. The music types read a separate shape with
 * its own keys. Empty stands apart: it checks the form of a value and stores nothing.
 */
#include "skelda/response/continuation.hpp"

#include "json/enums.hpp"
#include "json/record.hpp"

namespace skelda::response {

// Accepts an object whatever its members, or an array without elements. So {"a": 1} and [] pass,
// [1] fails with an invalid length of 1, and null fails as a wrong type.
json::Status Empty::json_decode(const json::Value& value, Empty& /*out*/)
{
    if (value.kind() == json::Kind::object) return {};
    if (value.kind() != json::Kind::array) return std::unexpected(json::invalid_type(value, "struct Empty"));
    if (value.size() != 0) return std::unexpected(json::invalid_length(value.size(), "0 elements in sequence"));
    return {};
}

json::Status ContinuationCommand::json_decode(const json::Value& value, ContinuationCommand& out)
{
    static constexpr auto schema =
        json::record<ContinuationCommand>("ContinuationCommand", json::required<&ContinuationCommand::token>("token"));
    return schema.decode(value, out);
}

json::Status ContinuationCommandWrap::json_decode(const json::Value& value, ContinuationCommandWrap& out)
{
    static constexpr auto schema = json::record<ContinuationCommandWrap>(
        "ContinuationCommandWrap",
        json::required<&ContinuationCommandWrap::continuation_command>("continuationCommand"));
    return schema.decode(value, out);
}

json::Status CommandExecutorCommand::json_decode(const json::Value& value, CommandExecutorCommand& out)
{
    static constexpr auto schema = json::record<CommandExecutorCommand>(
        "CommandExecutorCommand", json::required<&CommandExecutorCommand::commands>("commands"));
    return schema.decode(value, out);
}

json::Status CommandExecutorCommandWrap::json_decode(const json::Value& value, CommandExecutorCommandWrap& out)
{
    static constexpr auto schema = json::record<CommandExecutorCommandWrap>(
        "CommandExecutorCommandWrap",
        json::required<&CommandExecutorCommandWrap::command_executor_command>("commandExecutorCommand"));
    return schema.decode(value, out);
}

json::Status ContinuationEndpoint::json_decode(const json::Value& value, ContinuationEndpoint& out)
{
    // No tag names the alternative. The two shapes are told apart by their required key,
    // continuationCommand or commandExecutorCommand, so making either key optional would blur the
    // choice.
    static constexpr auto schema = json::untagged<&ContinuationEndpoint::value>("ContinuationEndpoint");
    return schema.decode(value, out);
}

// The result points into this endpoint, so it must not be used after the endpoint is destroyed or
// assigned to. It is null when an executor has no commands, and callers have to test for that.
const std::string* ContinuationEndpoint::token() const
{
    if (const auto* command = std::get_if<ContinuationCommandWrap>(&value)) {
        return &command->continuation_command.token;
    }
    // std::get throws if the variant holds another type, so a third alternative would need its own
    // branch before this line.
    const auto& commands = std::get<CommandExecutorCommandWrap>(value).command_executor_command.commands.items;
    if (commands.empty()) return nullptr;
    // The first command decides: with tokens A and B in the list, A is returned and B is ignored.
    return &commands.front().continuation_command.token;
}

json::Status ContinuationItemRenderer::json_decode(const json::Value& value, ContinuationItemRenderer& out)
{
    static constexpr auto schema = json::record<ContinuationItemRenderer>(
        "ContinuationItemRenderer",
        json::required<&ContinuationItemRenderer::continuation_endpoint>("continuationEndpoint"));
    return schema.decode(value, out);
}

json::Status MusicContinuationDataInner::json_decode(const json::Value& value, MusicContinuationDataInner& out)
{
    static constexpr auto schema = json::record<MusicContinuationDataInner>(
        "MusicContinuationDataInner", json::required<&MusicContinuationDataInner::continuation>("continuation"));
    return schema.decode(value, out);
}

json::Status MusicContinuationData::json_decode(const json::Value& value, MusicContinuationData& out)
{
    // Both keys fill the same member, so after decoding nothing shows whether the data came from
    // the plain or the radio form.
    static constexpr auto schema = json::record<MusicContinuationData>(
        "MusicContinuationData", json::required<&MusicContinuationData::next_continuation_data>(
                                     "nextContinuationData", "nextRadioContinuationData"));
    return schema.decode(value, out);
}

} // namespace skelda::response
