#include "skelda/response/framework_updates.hpp"

#include "json/record.hpp"

#include <algorithm>
#include <numeric>

namespace skelda::response {

json::Status MutationOrError::Good::json_decode(const json::Value& value, Good& out)
{
    static constexpr auto schema =
        json::variant_record<Good>("MutationOrError::Good", json::required<&Good::entity_key>("entityKey"),
                                   json::required<&Good::payload>("payload"))
            .object_only();
    return schema.decode(value, out);
}

const video_details::Payload* EntityMutations::find(std::string_view key) const
{
    auto found = std::ranges::lower_bound(by_key_, key, {},
                                          [&](std::uint32_t at) -> std::string_view { return mutations_[at].entity_key; });
    if (found == by_key_.end() || mutations_[*found].entity_key != key) return nullptr;
    return &mutations_[*found].payload;
}

bool operator==(const EntityMutations& a, const EntityMutations& b)
{
    if (a.warnings != b.warnings || a.by_key_.size() != b.by_key_.size()) return false;
    for (std::size_t i = 0; i < a.by_key_.size(); ++i) {
        if (a.mutations_[a.by_key_[i]] != b.mutations_[b.by_key_[i]]) return false;
    }
    return true;
}

json::Status EntityMutations::json_decode(const json::Value& value, EntityMutations& out)
{
    if (value.kind() != json::Kind::array) {
        return std::unexpected(json::invalid_type(value, "sequence of entity mutations"));
    }
    // Anything that is not a keyed payload is the other form of the union, which keeps nothing
    // but the element's warning.
    json::ItemSkippingList<MutationOrError::Good> read;
    if (auto status = json::ItemSkippingList<MutationOrError::Good>::json_decode(value, read); !status) return status;
    out.mutations_ = std::move(read.items);
    out.warnings = std::move(read.warnings);
    out.by_key_.resize(out.mutations_.size());
    std::iota(out.by_key_.begin(), out.by_key_.end(), std::uint32_t{0});
    auto key_of = [&](std::uint32_t at) -> std::string_view { return out.mutations_[at].entity_key; };
    // By key, then by position, so that the last of a key's mutations ends its run and is kept.
    std::ranges::sort(out.by_key_, [&](std::uint32_t a, std::uint32_t b) {
        auto order = key_of(a).compare(key_of(b));
        return order != 0 ? order < 0 : a < b;
    });
    auto last_of_each = std::unique(out.by_key_.rbegin(), out.by_key_.rend(),
                                    [&](std::uint32_t a, std::uint32_t b) { return key_of(a) == key_of(b); });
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
