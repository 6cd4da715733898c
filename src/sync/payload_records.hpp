#pragma once

// The JSON records exchanged with a Grayjay device: the invite's content, the state exchange, the
// subscriptions package and the history items.

#include "sync_error.hpp"

#include "actions/device_sync.hpp"
#include "base/bytes.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ambro::sync {

struct SyncDeviceInfo {
    std::string public_key;
    std::vector<std::string> addresses;
    std::int32_t port = 0;
    std::optional<std::string> pairing_code;

    static constexpr auto json_schema();
};

struct StateExchange {
    std::string public_key;
    std::int64_t last_history = -1;
    std::int64_t last_subscription = -1;

    static constexpr auto json_schema();
};

struct PlatformId {
    std::string platform;
    std::optional<std::string> value;
    std::optional<std::string> plugin_id;
    std::int32_t claim_type = 0;
    std::int32_t claim_field_type = 0;

    static constexpr auto json_schema();
};

struct SerializedChannel {
    PlatformId id;
    std::string name;
    std::optional<std::string> thumbnail;
    std::optional<std::string> banner;
    std::int64_t subscribers = 0;
    std::optional<std::string> description;
    std::string url;
    std::map<std::string, std::string> links;
    std::vector<std::string> url_alternatives;

    static constexpr auto json_schema();
};

struct Subscription {
    SerializedChannel channel;
    std::int64_t creation_time = 0;

    static constexpr auto json_schema();
};

struct SyncSubscriptionsPackage {
    std::vector<Subscription> subscriptions;
    std::map<std::string, std::int64_t> subscription_removals;

    static constexpr auto json_schema();
};

struct Vid {
    std::optional<std::string> url;

    static constexpr auto json_schema();
};

struct Hist {
    std::optional<Vid> video;
    // When it was watched, in Unix seconds; a value that is not a whole number counts as none.
    std::optional<std::int64_t> date;

    static constexpr auto json_schema();
};

// Reader errors are the JSON reader's texts (they name fields and types, never values).
SyncResult<SyncDeviceInfo> read_device_info(std::string_view text);
SyncResult<SyncSubscriptionsPackage> read_subscriptions_package(base::ByteView bytes);
SyncResult<std::vector<Hist>> read_history(base::ByteView bytes);

std::string write_state_exchange(const StateExchange& record);
std::string write_subscriptions_package(const SyncSubscriptionsPackage& record);
// The package as compact JSON texts of at most `bound` bytes each: a list too long for one goes
// as several, halved until each part fits, in order, the removals with the first part. The
// phone applies each part on its own. A single subscription over the bound stays as it is.
std::vector<std::string> write_subscriptions_packages(const SyncSubscriptionsPackage& record, std::size_t bound);

// A channel record in the phone's own form: its URL, the channel's other forms as
// alternatives, and its name when known (else the link).
SerializedChannel channel_record_from_id(const std::string& link, const SyncChannel* known = nullptr);
// The offered subscriptions, each created when the snapshot's `subscribed_at` says, else at
// `creation_time`, and the offered removals, both keyed by the phone's URLs (a link that names
// no channel goes as it is).
SyncSubscriptionsPackage subscriptions_package_from(const SyncSnapshot& snapshot, std::int64_t creation_time);
std::vector<std::string> channel_links_from_package(const SyncSubscriptionsPackage& package);
// Adds a package to what a pull has: the union of subscriptions (the newest creation time per
// link) and the newest removal time per link. Later packages are the phone's deltas.
void merge_subscriptions_package(SyncSnapshot& pulled, const SyncSubscriptionsPackage& package);
std::vector<std::string> history_links_from_items(const std::vector<Hist>& items);
// The pulled history: its links in the device's order and, by link, the newest date it gives.
void set_pulled_history(SyncSnapshot& pulled, const std::vector<Hist>& items);

} // namespace ambro::sync
