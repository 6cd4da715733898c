#include "skelda/response/framework_updates.hpp"

#include "client/response/borrowed_string.hpp"

#include "json/record.hpp"

#include <algorithm>
#include <functional>
#include <utility>

namespace skelda::response {

namespace {
std::uint64_t hash_of(std::string_view key) { return std::hash<std::string_view>{}(key); }
} // namespace

json::Status MutationOrError::Good::json_decode(const json::Value& value, Good& out)
{
    static constexpr auto schema =
        json::variant_record<Good>("MutationOrError::Good",
                                   json::required<&Good::entity_key, BorrowedString>("entityKey"),
                                   json::required<&Good::payload>("payload"))
            .object_only();
    return schema.decode(value, out);
}

// Entries are ordered by the hash of their key, then by the key itself, then by position: equal
// hashes compare the keys, so the order is whole (and n log n) whatever keys a reply sends.
bool EntityMutations::before(const KeyEntry& a, const KeyEntry& b) const
{
    if (a.hash != b.hash) return a.hash < b.hash;
    auto order = key_at(a).compare(key_at(b));
    return order != 0 ? order < 0 : a.at < b.at;
}

const video_details::Payload* EntityMutations::find(std::string_view key) const
{
    std::uint64_t hash = hash_of(key);
    auto found =
        std::lower_bound(by_key_.begin(), by_key_.end(), key, [&](const KeyEntry& entry, std::string_view wanted) {
            if (entry.hash != hash) return entry.hash < hash;
            return key_at(entry) < wanted;
        });
    if (found == by_key_.end() || found->hash != hash || key_at(*found) != key) return nullptr;
    return &mutations_[found->at].payload;
}

bool operator==(const EntityMutations& a, const EntityMutations& b)
{
    if (a.warnings != b.warnings || a.by_key_.size() != b.by_key_.size()) return false;
    for (std::size_t i = 0; i < a.by_key_.size(); ++i) {
        const EntityMutations::KeyEntry& left = a.by_key_[i];
        const EntityMutations::KeyEntry& right = b.by_key_[i];
        if (a.key_at(left) != b.key_at(right)) return false;
        if (a.mutations_[left.at].payload != b.mutations_[right.at].payload) return false;
    }
    return true;
}

json::Status EntityMutations::json_decode(const json::Value& value, EntityMutations& out)
{
    if (value.kind() != json::Kind::array) {
        return std::unexpected(json::invalid_type(value, "sequence of entity mutations"));
    }
    // An element that is not a keyed payload is dropped and leaves its warning.
    json::ItemSkippingList<MutationOrError::Good> read;
    if (auto status = json::ItemSkippingList<MutationOrError::Good>::json_decode(value, read); !status) return status;
    out.mutations_ = std::move(read.items);
    out.warnings = std::move(read.warnings);
    std::size_t key_bytes = 0;
    for (const MutationOrError::Good& mutation : out.mutations_) key_bytes += mutation.entity_key.size();
    out.keys_.clear();
    out.keys_.reserve(key_bytes);
    out.by_key_.clear();
    out.by_key_.reserve(out.mutations_.size());
    for (std::uint32_t at = 0; at < out.mutations_.size(); ++at) {
        std::string_view key = std::exchange(out.mutations_[at].entity_key, {});
        out.by_key_.push_back(
            {hash_of(key), at, static_cast<std::uint32_t>(out.keys_.size()), static_cast<std::uint32_t>(key.size())});
        out.keys_.append(key);
    }
    // The last of a key's mutations ends its run and is kept.
    std::ranges::sort(out.by_key_, [&](const KeyEntry& a, const KeyEntry& b) { return out.before(a, b); });
    auto last_of_each =
        std::unique(out.by_key_.rbegin(), out.by_key_.rend(), [&](const KeyEntry& a, const KeyEntry& b) {
            return a.hash == b.hash && out.key_at(a) == out.key_at(b);
        });
    out.by_key_.erase(out.by_key_.begin(), last_of_each.base());
    return {};
}

json::Status EntityBatchUpdate::json_decode(const json::Value& value, EntityBatchUpdate& out)
{
    static constexpr auto schema = json::record<EntityBatchUpdate>(
        "EntityBatchUpdate", json::required<&EntityBatchUpdate::mutations>("mutations"));
    return schema.decode(value, out);
}

json::Status FrameworkUpdates::json_decode(const json::Value& value, FrameworkUpdates& out)
{
    static constexpr auto schema = json::record<FrameworkUpdates>(
        "FrameworkUpdates", json::required<&FrameworkUpdates::entity_batch_update>("entityBatchUpdate"));
    return schema.decode(value, out);
}

} // namespace skelda::response
