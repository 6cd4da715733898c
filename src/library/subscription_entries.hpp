#pragma once

// What a subscription entry (a channel id, a handle or a channel link) names.

#include "library/model.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace ambro {

// Whether the text can be a subscription entry: something besides white space, and no control
// bytes. Nothing else may be stored or counted as one.
bool is_subscription_key(std::string_view entry);

// The id in a "{link prefix}channel/{id}" link, none for any other text. Extra slashes after
// the prefix are allowed; the id ends at the next "/", "?" or "#".
std::optional<std::string_view> channel_link_id(std::string_view entry, std::string_view link_prefix);

// A handle as handles are compared: ASCII letters folded to lower case, and what follows the
// handle in a link ("/", "?" or "#" onwards) left off. The service does not tell handles apart by
// case, and a phone sends a channel's handle link in its own case.
std::string folded_handle(std::string_view text);

// Whether the entry names the channel of `handle`: the handle itself or a link to it under the
// prefix, compared folded. An empty handle is named by nothing.
bool entry_names_handle(std::string_view entry, std::string_view handle, std::string_view link_prefix);

// The channel the entry names: a known channel whose id, handle or handle link it is (the
// match of `AmbroModel::subscription_entry_for`), or the id of a channel link even while the
// model does not know that channel. None for an unknown id, handle or handle link.
std::optional<std::string> subscribed_channel_id(const AmbroModel& model, std::string_view entry);

// The same answers for many entries and channels at once: built in one pass over the entries and
// the channels, where each question on the model scans them all. Refers to the model, which must
// not change while the index is used.
class SubscriptionIndex {
public:
    explicit SubscriptionIndex(const AmbroModel& model);
    // `AmbroModel::is_subscribed`.
    bool is_subscribed(std::string_view channel_id) const;
    // `subscribed_channel_id`.
    std::optional<std::string> channel_of(std::string_view entry) const;

private:
    const AmbroModel& model_;
    std::unordered_set<std::string_view> known_ids_;
    // Each folded handle's first channel, by position.
    std::unordered_map<std::string, std::size_t> first_with_handle_;
    std::unordered_set<std::string_view> subscribed_;
};

} // namespace ambro
