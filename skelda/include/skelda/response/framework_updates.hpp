#pragma once

#include "skelda/response/comment_entity.hpp"

#include "json/decode.hpp"
#include "json/lists.hpp"
#include "json/tree.hpp"

#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace skelda::response {

// One element of `mutations`: a keyed payload, or anything else, which becomes a warning.
struct MutationOrError {
    struct Good {
        std::string entity_key;
        video_details::Payload payload;

        friend bool operator==(const Good&, const Good&) = default;
        static json::Status json_decode(const json::Value& value, Good& out);
    };

    std::variant<Good, json::Tree> value;

    friend bool operator==(const MutationOrError&, const MutationOrError&) = default;
    static json::Status json_decode(const json::Value& value, MutationOrError& out);
};

// Payloads by entity key (a later mutation of a key replaces the earlier one), and one
// warning per mutation that could not be read.
struct EntityMutations {
    std::unordered_map<std::string, video_details::Payload> entries;
    std::vector<json::Warning> warnings;

    const video_details::Payload* find(const std::string& key) const
    {
        auto found = entries.find(key);
        return found == entries.end() ? nullptr : &found->second;
    }

    friend bool operator==(const EntityMutations&, const EntityMutations&) = default;
    static json::Status json_decode(const json::Value& value, EntityMutations& out);
};

struct EntityBatchUpdate {
    EntityMutations mutations;

    friend bool operator==(const EntityBatchUpdate&, const EntityBatchUpdate&) = default;
    static json::Status json_decode(const json::Value& value, EntityBatchUpdate& out);
};

struct FrameworkUpdates {
    EntityBatchUpdate entity_batch_update;

    friend bool operator==(const FrameworkUpdates&, const FrameworkUpdates&) = default;
    static json::Status json_decode(const json::Value& value, FrameworkUpdates& out);
};

} // namespace skelda::response
