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
    };
};

// Payloads by entity key (a later mutation of a key replaces the earlier one), and one
// warning per mutation that could not be read.
class EntityMutations {
public:
    std::vector<json::Warning> warnings;

    const video_details::Payload* find(std::string_view key) const;
    // Distinct keys.
    std::size_t size() const { return distinct_; }

    friend bool operator==(const EntityMutations& a, const EntityMutations& b);
    static json::Status json_decode(const json::Value& value, EntityMutations& out);

private:
    // In reply order, decoded where they stay: a payload is large, and a page holds dozens. Their
    // keys are in `keys_` (a reply's keys are dozens of bytes each, too long to go without a
    // block of their own as strings).
    std::vector<MutationOrError::Good> mutations_;
    std::string keys_;
    // A reply is smaller than 4 GiB, and so are positions in it and in `keys_`.
    static constexpr std::uint32_t vacant = UINT32_MAX;
    struct Slot {
        std::uint64_t hash = 0;
        std::uint32_t at = vacant;    // position in `mutations_`
        std::uint32_t key_offset = 0; // in `keys_`
        std::uint32_t key_size = 0;
    };
    std::string_view key_at(const Slot& slot) const
    {
        return std::string_view(keys_).substr(slot.key_offset, slot.key_size);
    }
    // The slot that holds `key`, else the vacant one where it would go.
    std::size_t slot_of(std::string_view key, std::uint64_t hash) const;
    // The last mutation of each key by the hash of its key, open addressing; never more than
    // three quarters full, so every search ends at a vacant slot.
    std::vector<Slot> slots_;
    std::size_t distinct_ = 0;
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
