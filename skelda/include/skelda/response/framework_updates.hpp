#pragma once

#include "skelda/response/comment_entity.hpp"

#include "json/decode.hpp"
#include "json/lists.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace skelda::response {

// One element of `mutations`: a keyed payload (`Good`), or anything else, which the mutation
// list drops with its warning.
struct MutationOrError {
    struct Good {
        // Borrowed from the reply's text, which lasts only while the reply is decoded: the
        // mutation list copies the keys into one buffer of its own.
        std::string_view entity_key;
        video_details::Payload payload;

        friend bool operator==(const Good&, const Good&) = default;
        static json::Status json_decode(const json::Value& value, Good& out);
    };
};

// Payloads by entity key (a later mutation of a key replaces the earlier one), and one
// warning per mutation that could not be read.
class EntityMutations {
public:
    std::vector<json::Warning> warnings;

    const video_details::Payload* find(std::string_view key) const;
    // Distinct keys.
    std::size_t size() const { return by_key_.size(); }

    friend bool operator==(const EntityMutations& a, const EntityMutations& b);
    static json::Status json_decode(const json::Value& value, EntityMutations& out);

private:
    // In reply order, decoded where they stay: a payload is large, and a page holds dozens. Their
    // keys are in `keys_` (a reply's keys are dozens of bytes each, too long to go without a
    // block of their own as strings).
    std::vector<MutationOrError::Good> mutations_;
    std::string keys_;
    // A reply is smaller than 4 GiB, and so are positions in it and in `keys_`.
    struct KeyEntry {
        std::uint64_t hash;
        std::uint32_t at;         // position in `mutations_`
        std::uint32_t key_offset; // in `keys_`
        std::uint32_t key_size;
    };
    std::string_view key_at(const KeyEntry& entry) const
    {
        return std::string_view(keys_).substr(entry.key_offset, entry.key_size);
    }
    bool before(const KeyEntry& a, const KeyEntry& b) const;
    // The last mutation of each key, ordered for lookup (see `before`).
    std::vector<KeyEntry> by_key_;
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
