/*
 * Models the ways in which a response names its next page. `ContinuationEndpoint` covers a direct
 * continuation command and a command executor that holds a list of them, and `token()` gives
 * callers one way to the token in both cases. The music types at the end carry their token as a
 * bare string instead and do not pass through the endpoint.
 */
#pragma once

#include "json/decode.hpp"
#include "json/lists.hpp"

#include <string>
#include <variant>

namespace skelda::response {

// A payload the program does not read: any object, or an empty array.
struct Empty {
    // With no members to compare, two values are always equal; the type can record that a payload
    // was present, but nothing about it.
    friend bool operator==(const Empty&, const Empty&) = default;
    static json::Status json_decode(const json::Value& value, Empty& out);
};

struct ContinuationCommand {
    std::string token;

    friend bool operator==(const ContinuationCommand&, const ContinuationCommand&) = default;
    static json::Status json_decode(const json::Value& value, ContinuationCommand& out);
};

struct ContinuationCommandWrap {
    ContinuationCommand continuation_command;

    friend bool operator==(const ContinuationCommandWrap&, const ContinuationCommandWrap&) = default;
    static json::Status json_decode(const json::Value& value, ContinuationCommandWrap& out);
};

struct CommandExecutorCommand {
    // Commands of other kinds are dropped silently, so this list can be empty even after a
    // successful decode. That is why `ContinuationEndpoint::token()` returns a pointer, which
    // callers must check for null.
    json::SilentSkippingList<ContinuationCommandWrap> commands;

    friend bool operator==(const CommandExecutorCommand&, const CommandExecutorCommand&) = default;
    static json::Status json_decode(const json::Value& value, CommandExecutorCommand& out);
};

struct CommandExecutorCommandWrap {
    CommandExecutorCommand command_executor_command;

    friend bool operator==(const CommandExecutorCommandWrap&, const CommandExecutorCommandWrap&) = default;
    static json::Status json_decode(const json::Value& value, CommandExecutorCommandWrap& out);
};

// The two forms in which the service names the next page, tried in this order.
struct ContinuationEndpoint {
    // A default-made endpoint holds the first alternative with an empty token, so "not yet
    // decoded" cannot be read from the variant's index.
    std::variant<ContinuationCommandWrap, CommandExecutorCommandWrap> value;

    // The first token the endpoint carries, if any.
    const std::string* token() const;

    friend bool operator==(const ContinuationEndpoint&, const ContinuationEndpoint&) = default;
    static json::Status json_decode(const json::Value& value, ContinuationEndpoint& out);
};

struct ContinuationItemRenderer {
    ContinuationEndpoint continuation_endpoint;

    friend bool operator==(const ContinuationItemRenderer&, const ContinuationItemRenderer&) = default;
    static json::Status json_decode(const json::Value& value, ContinuationItemRenderer& out);
};

struct MusicContinuationDataInner {
    std::string continuation;

    friend bool operator==(const MusicContinuationDataInner&, const MusicContinuationDataInner&) = default;
    static json::Status json_decode(const json::Value& value, MusicContinuationDataInner& out);
};

struct MusicContinuationData {
    MusicContinuationDataInner next_continuation_data;

    friend bool operator==(const MusicContinuationData&, const MusicContinuationData&) = default;
    static json::Status json_decode(const json::Value& value, MusicContinuationData& out);
};

} // namespace skelda::response
