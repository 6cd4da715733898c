#pragma once

// The JSON records exchanged with a Grayjay device: the invite's content, the state exchange, the
// subscriptions package and the history items.

#include "sync_error.hpp"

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

    static constexpr auto json_schema();
};

// Reader errors are the JSON reader's texts (they name fields and types, never values).
SyncResult<SyncDeviceInfo> read_device_info(std::string_view text);
SyncResult<SyncSubscriptionsPackage> read_subscriptions_package(base::ByteView bytes);
SyncResult<std::vector<Hist>> read_history(base::ByteView bytes);

std::string write_state_exchange(const StateExchange& record);
std::string write_subscriptions_package(const SyncSubscriptionsPackage& record);

// A subscription record for a channel link, the way the desktop announces it.
SerializedChannel channel_record_from_id(const std::string& link);
SyncSubscriptionsPackage subscriptions_from_links(const std::vector<std::string>& links, std::int64_t creation_time);
std::vector<std::string> channel_links_from_package(const SyncSubscriptionsPackage& package);
std::vector<std::string> history_links_from_items(const std::vector<Hist>& items);

} // namespace ambro::sync
