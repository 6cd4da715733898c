#pragma once

#include "actions/device_sync.hpp"
#include "library/model.hpp"
#include "library/service_endpoints.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ambro::app {

// What this device offers its paired devices: subscription links, watched ids, settings. The
// scope is Whole when every subscription entry has a link, else Partial.
SyncSnapshot sync_snapshot_from_model(const AmbroModel& model, const ServiceEndpoints& endpoints);

// What a pulled snapshot changes in the subscriptions the model shows, decided against the model
// as it stands and each other: every pulled link, in its stored form, whose channel neither the
// model nor an earlier link of the snapshot holds; every entry, held or added, naming a removed
// link's channel.
struct PulledSubscriptions {
    std::vector<std::string> added;
    std::vector<std::string> removed;
};
PulledSubscriptions pulled_subscriptions(const AmbroModel& model, const SyncSnapshot& snapshot,
                                         const ServiceEndpoints& endpoints);

// A video id from a pulled history item: a bare id, or a watch, short, shorts or live link.
std::optional<std::string> video_id_from_history_item(std::string_view item, const ServiceEndpoints& endpoints);

// When each pulled history entry was watched, in milliseconds, in the snapshot's order: the
// device's own date where it is believable (one less than a day ahead of this clock counts as
// now); otherwise just after the entry before it in the device's list, which is newest first;
// with no such entry, now less its place in the list.
std::vector<std::uint64_t> pulled_watch_times(const SyncSnapshot& snapshot, std::uint64_t now_ms);

} // namespace ambro::app
