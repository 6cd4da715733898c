#pragma once

// What a subscription entry (a channel id, a handle or a channel link) names.

#include "library/fetched_data.hpp"
#include "library/library_projection.hpp"
#include "library/service_endpoints.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ambro {

// Whether the text can be a subscription entry: something besides white space, and no control
// bytes. Nothing else may be stored or counted as one.
bool is_subscription_key(std::string_view entry);

// The key an entry or link names its channel by: `channel_reference_key` under the model's web
// host (that of `channel_link_prefix`) and the service's public hosts.
std::optional<std::string> entry_key(const LibraryProjection& library, std::string_view entry);

// The keys that name the channel a key names: the key itself and, when the model knows that
// channel (by id first, else the first channel with that handle), the keys of its id and handle.
std::vector<std::string> keys_of_same_channel(const LibraryProjection& library, const FetchedData& fetched,
                                              std::string_view key);

// Every entry that names the channel, in order: whose key is that of the channel's id or, for a
// known channel, of its handle. A creator-less video (empty id) is named by none.
std::vector<std::string_view> subscription_entries_for(const LibraryProjection& library, const FetchedData& fetched,
                                                       std::string_view channel_id);

// The channel the entry names: a known channel whose id or handle has the entry's key (the match
// of `subscription_entries_for`), or, even while the model does not know that channel, the id of
// a channel link or a bare id of the service's form. None for an unknown handle or handle link,
// or another unknown word.
std::optional<std::string> subscribed_channel_id(const LibraryProjection& library, const FetchedData& fetched,
                                                 std::string_view entry);

// The same answers for many entries and channels at once: built in one pass over the entries and
// the channels, where each question on the model scans them all. Refers to the fetched records, which must
// not change while the index is used.
class SubscriptionIndex {
public:
    SubscriptionIndex(const LibraryProjection& library, const FetchedData& fetched);
    // `is_subscribed`.
    bool is_subscribed(std::string_view channel_id) const;
    // `subscribed_channel_id`.
    std::optional<std::string> channel_of(std::string_view entry) const;
    // `entry_key`.
    std::optional<std::string> key_of(std::string_view entry) const;
    // `keys_of_same_channel`.
    std::vector<std::string> keys_of_same_channel(std::string_view key) const;

private:
    const FetchedData& fetched_;
    ServiceEndpoints hosts_;
    // The keys of each channel's id and handle; none for a later record of an id.
    std::vector<std::vector<std::string>> channel_keys_;
    std::unordered_set<std::string_view> known_ids_;
    // Each key's channel, by position: ids' keys first, then handles'; the first channel of each.
    std::unordered_map<std::string, std::size_t> channel_with_key_;
    std::unordered_set<std::string> subscribed_keys_;
    std::unordered_set<std::string_view> subscribed_ids_;
};

} // namespace ambro
