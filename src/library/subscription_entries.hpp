#pragma once

// What a subscription entry (a channel id, a handle or a channel link) names.

#include "library/model.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace ambro {

// The id in a "{link prefix}channel/{id}" link, none for any other text. Extra slashes after
// the prefix are allowed; the id ends at the next "/", "?" or "#".
std::optional<std::string_view> channel_link_id(std::string_view entry, std::string_view link_prefix);

// The channel the entry names: a known channel whose id, handle or handle link it is (the
// match of `AmbroModel::subscription_entry_for`), or the id of a channel link even while the
// model does not know that channel. None for an unknown id, handle or handle link.
std::optional<std::string> subscribed_channel_id(const AmbroModel& model, std::string_view entry);

} // namespace ambro
