#include "skelda/response/framework_updates.hpp"

#include "json/record.hpp"

#include <bit>
#include <cstring>
#include <random>
#include <utility>

namespace skelda::response {

namespace {
// Drawn once per process: a reply cannot choose keys that crowd one run of slots.
std::uint64_t hash_seed()
{
    static const std::uint64_t seed = [] {
        std::random_device device;
        return (std::uint64_t{device()} << 32) ^ device();
    }();
    return seed;
}

// A reply's keys share long prefixes and differ near their ends, so every byte is mixed in, a
// word at a time.
std::uint64_t hash_of(std::string_view key)
{
    constexpr std::uint64_t odd = 0x9E3779B97F4A7C15;
    auto mix = [](std::uint64_t hash, std::uint64_t word) {
        hash = (hash ^ word) * odd;
        return hash ^ (hash >> 32);
    };
    std::uint64_t hash = hash_seed() ^ (key.size() * odd);
    const char* at = key.data();
    std::size_t size = key.size();
    std::uint64_t word = 0;
    if (size >= sizeof word) {
        for (std::size_t done = 0; done + sizeof word < size; done += sizeof word) {
            std::memcpy(&word, at + done, sizeof word);
            hash = mix(hash, word);
        }
        // The last word overlaps the one before unless the size is a multiple of eight.
        std::memcpy(&word, at + size - sizeof word, sizeof word);
    } else {
        for (std::size_t i = 0; i < size; ++i) word |= std::uint64_t{static_cast<unsigned char>(at[i])} << (8 * i);
    }
    hash = mix(hash, word);
    hash *= 0xBF58476D1CE4E5B9;
    return hash ^ (hash >> 29);
}

// One element of the list: an object with one string `entityKey` and one `payload` that
// decodes, other keys skipped. Anything else is dropped whatever its fault, so no error is
// written; read by hand, as a page has dozens and a record's table costs more than the reading.
bool read_mutation(const json::Value& element, MutationOrError::Good& out)
{
    if (element.kind() != json::Kind::object) return false;
    bool keyed = false;
    bool carried = false;
    for (json::Member member : element.members()) {
        if (json::detail::same_key(member.key, "entityKey")) {
            if (keyed || member.value.kind() != json::Kind::string) return false;
            out.entity_key = member.value.string();
            keyed = true;
        } else if (json::detail::same_key(member.key, "payload")) {
            if (carried || !video_details::Payload::json_decode(member.value, out.payload)) return false;
            carried = true;
        }
    }
    return keyed && carried;
}
} // namespace

std::size_t EntityMutations::slot_of(std::string_view key, std::uint64_t hash) const
{
    std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.at == vacant || (slot.hash == hash && key_at(slot) == key)) return i;
    }
}

const video_details::Payload* EntityMutations::find(std::string_view key) const
{
    if (slots_.empty()) return nullptr;
    const Slot& slot = slots_[slot_of(key, hash_of(key))];
    return slot.at == vacant ? nullptr : &mutations_[slot.at].payload;
}

bool operator==(const EntityMutations& a, const EntityMutations& b)
{
    if (a.warnings != b.warnings || a.distinct_ != b.distinct_) return false;
    for (const EntityMutations::Slot& left : a.slots_) {
        if (left.at == EntityMutations::vacant) continue;
        const EntityMutations::Slot& right = b.slots_[b.slot_of(a.key_at(left), left.hash)];
        if (right.at == EntityMutations::vacant) return false;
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
    out.mutations_.clear();
    out.warnings.clear();
    json::detail::reserve_for(out.mutations_, value.size());
    json::QuietErrors quiet;
    for (json::Value element : value.items()) {
        if (read_mutation(element, out.mutations_.emplace_back())) continue;
        out.mutations_.pop_back();
        out.warnings.push_back(json::dropped_item_warning(element));
    }
    std::size_t key_bytes = 0;
    for (const MutationOrError::Good& mutation : out.mutations_) key_bytes += mutation.entity_key.size();
    out.keys_.clear();
    out.keys_.reserve(key_bytes);
    out.distinct_ = 0;
    out.slots_.clear();
    std::size_t count = out.mutations_.size();
    if (count != 0) out.slots_.resize(std::bit_ceil(count + count / 3 + 1));
    // A later mutation of a key takes the slot of the earlier one.
    for (std::uint32_t at = 0; at < count; ++at) {
        std::string_view key = std::exchange(out.mutations_[at].entity_key, {});
        std::uint64_t hash = hash_of(key);
        Slot& slot = out.slots_[out.slot_of(key, hash)];
        if (slot.at == vacant) {
            slot = {hash, at, static_cast<std::uint32_t>(out.keys_.size()), static_cast<std::uint32_t>(key.size())};
            out.keys_.append(key);
            ++out.distinct_;
        } else {
            slot.at = at;
        }
    }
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
