/*
 * Turns JSON text from a paired device into records and back, and converts between those records
 * and the sync snapshot. Incoming text goes through one shared reader that maps decoding failures
 * to pairing errors; the resulting package or history is then folded into a pulled snapshot.
 * Outgoing data takes the reverse path: a snapshot becomes a package, whose channel links are
 * rewritten to the device's URL form, and the package is serialized in parts under a size bound.
 * The schemas come first because their return types are deduced, so they must be defined before
 * the readers and writers that use them.
 */
#include "payload_records.hpp"

#include "channel_links.hpp"
#include "json_map.hpp"
#include "newest_times.hpp"

#include "json/json.hpp"

#include <algorithm>
#include <span>

namespace ambro::sync {

constexpr auto SyncDeviceInfo::json_schema()
{
    return json::record<SyncDeviceInfo>("SyncDeviceInfo", json::required<&SyncDeviceInfo::public_key>("publicKey"),
                                        json::required<&SyncDeviceInfo::addresses>("addresses"),
                                        json::required<&SyncDeviceInfo::port>("port"),
                                        json::optional<&SyncDeviceInfo::pairing_code>("pairingCode"));
}

constexpr auto StateExchange::json_schema()
{
    return json::record<StateExchange>("StateExchange", json::required<&StateExchange::public_key>("publicKey"),
                                       json::required<&StateExchange::last_history>("lastHistory"),
                                       json::required<&StateExchange::last_subscription>("lastSubscription"));
}

constexpr auto PlatformId::json_schema()
{
    return json::record<PlatformId>(
        "PlatformID", json::required<&PlatformId::platform>("platform"), json::optional<&PlatformId::value>("value"),
        json::optional<&PlatformId::plugin_id>("pluginId"), json::defaulted<&PlatformId::claim_type>("claimType"),
        json::defaulted<&PlatformId::claim_field_type>("claimFieldType"));
}

constexpr auto SerializedChannel::json_schema()
{
    return json::record<SerializedChannel>(
        "SerializedChannel", json::required<&SerializedChannel::id>("id"),
        json::required<&SerializedChannel::name>("name"), json::optional<&SerializedChannel::thumbnail>("thumbnail"),
        json::optional<&SerializedChannel::banner>("banner"),
        json::defaulted<&SerializedChannel::subscribers>("subscribers"),
        json::optional<&SerializedChannel::description>("description"), json::required<&SerializedChannel::url>("url"),
        json::defaulted<&SerializedChannel::links>("links"),
        json::defaulted<&SerializedChannel::url_alternatives>("urlAlternatives"));
}

constexpr auto Subscription::json_schema()
{
    return json::record<Subscription>("Subscription", json::required<&Subscription::channel>("channel"),
                                      json::defaulted<&Subscription::creation_time>("creationTime"));
}

constexpr auto SyncSubscriptionsPackage::json_schema()
{
    return json::record<SyncSubscriptionsPackage>(
        "SyncSubscriptionsPackage", json::required<&SyncSubscriptionsPackage::subscriptions>("subscriptions"),
        json::defaulted<&SyncSubscriptionsPackage::subscription_removals>("subscriptionRemovals"));
}

constexpr auto Vid::json_schema() { return json::record<Vid>("Vid", json::optional<&Vid::url>("url")); }

constexpr auto Hist::json_schema()
{
    // A date that does not decode costs the item only its date; the item and its link stay in the
    // history.
    return json::record<Hist>("Hist", json::optional<&Hist::video>("video"),
                              json::defaulted_on_error<&Hist::date>("date"));
}

namespace {

// Shared by the three public readers, so a decoding failure of any of them surfaces as the same
// kind of error, carrying the decoder's text.
template <class T>
SyncResult<T> read_record(std::string_view text)
{
    auto decoded = json::decode_document<T>(text);
    if (!decoded) return std::unexpected(pairing_error(decoded.error().text()));
    return std::move(*decoded);
}

} // namespace

SyncResult<SyncDeviceInfo> read_device_info(std::string_view text) { return read_record<SyncDeviceInfo>(text); }

SyncResult<SyncSubscriptionsPackage> read_subscriptions_package(base::ByteView bytes)
{
    return read_record<SyncSubscriptionsPackage>(base::as_text(bytes));
}

// The history arrives as a bare JSON array of items, with no enclosing record.
SyncResult<std::vector<Hist>> read_history(base::ByteView bytes)
{
    return read_record<std::vector<Hist>>(base::as_text(bytes));
}

std::string write_state_exchange(const StateExchange& record) { return json::write_compact(json::encode(record)); }

std::string write_subscriptions_package(const SyncSubscriptionsPackage& record)
{
    return json::write_compact(json::encode(record));
}

namespace {

// Serializes first and measures afterwards, since the size is known only from the finished text; a
// text over the bound is discarded and both halves are written anew. Parts are appended left half
// first, which keeps the subscriptions in their order.
void write_parts(std::span<const Subscription> subscriptions, const std::map<std::string, std::int64_t>& removals,
                 std::size_t bound, std::vector<std::string>& parts)
{
    std::string text = write_subscriptions_package({{subscriptions.begin(), subscriptions.end()}, removals});
    // The size test on the list ends the recursion: one subscription, or none with only removals,
    // cannot be halved further and is written whatever its length.
    if (text.size() <= bound || subscriptions.size() <= 1) {
        parts.push_back(std::move(text));
        return;
    }
    // With at least two subscriptions here, neither half is empty. Five split into 2 and 3, and if
    // the 3 are still too long they split into 1 and 2.
    std::size_t half = subscriptions.size() / 2;
    write_parts(subscriptions.first(half), removals, bound, parts);
    // The right half gets no removals, so each removal is sent once, in the very first part.
    write_parts(subscriptions.subspan(half), {}, bound, parts);
}

} // namespace

std::vector<std::string> write_subscriptions_packages(const SyncSubscriptionsPackage& record, std::size_t bound)
{
    std::vector<std::string> parts;
    write_parts(record.subscriptions, record.subscription_removals, bound, parts);
    return parts;
}

// A link that yields no channel key is still accepted: it then serves unchanged as the URL and the
// id. `known` may be null, in which case the name is the link and no other links are added.
SerializedChannel channel_record_from_id(const std::string& link, const SyncChannel* known)
{
    SerializedChannel channel;
    auto key = channel_link_key(link);
    channel.url = key ? grayjay_channel_url(*key) : link;
    // The id carries the same URL as the record, so it has to be set after the URL has been
    // chosen.
    channel.id = PlatformId{"YouTube", channel.url, std::nullopt, 0, -1};
    channel.name = known && !known->name.empty() ? known->name : link;
    if (key) channel.url_alternatives = channel_url_alternatives(*key);
    if (known)
        for (const std::string& other : known->other_links) {
            auto other_key = channel_link_key(other);
            // Skips links that name no channel and those that lead to the main channel again,
            // whose forms were added above. When the main link has no key, the comparison is
            // always false and every recognised link is added.
            if (!other_key || other_key == key) continue;
            channel.url_alternatives.push_back(grayjay_channel_url(*other_key));
            for (std::string& form : channel_url_alternatives(*other_key))
                channel.url_alternatives.push_back(std::move(form));
        }
    return channel;
}

// Lookups in the snapshot use the link as stored there; only the resulting record carries the
// converted URL.
SyncSubscriptionsPackage subscriptions_package_from(const SyncSnapshot& snapshot, std::int64_t creation_time)
{
    SyncSubscriptionsPackage package;
    package.subscriptions.reserve(snapshot.subscriptions.size());
    for (const std::string& link : snapshot.subscriptions) {
        auto known = snapshot.channels.find(link);
        auto since = snapshot.subscribed_at.find(link);
        package.subscriptions.push_back(
            {channel_record_from_id(link, known == snapshot.channels.end() ? nullptr : &known->second),
             since == snapshot.subscribed_at.end() ? creation_time : since->second});
    }
    for (const auto& [link, when] : snapshot.removed_subscriptions)
        if (auto key = channel_link_key(link))
            keep_newest(package.subscription_removals, grayjay_channel_url(*key), when);
    return package;
}

void merge_subscriptions_package(SyncSnapshot& pulled, const SyncSubscriptionsPackage& package)
{
    for (const Subscription& subscription : package.subscriptions) {
        const std::string& link = subscription.channel.url;
        // The time map doubles as the set of links already seen: only a link new to it is appended
        // to the list, which keeps the list free of repeats across packages. A link arriving with
        // 100 and later with 250 is listed once, with time 250.
        if (pulled.subscribed_at.try_emplace(link, subscription.creation_time).second)
            pulled.subscriptions.push_back(link);
        else
            keep_newest(pulled.subscribed_at, link, subscription.creation_time);
    }
    for (const auto& [link, when] : package.subscription_removals)
        keep_newest(pulled.removed_subscriptions, link, when);
}

// Keeps order and repeats as the package has them; no link is converted.
std::vector<std::string> channel_links_from_package(const SyncSubscriptionsPackage& package)
{
    std::vector<std::string> links;
    links.reserve(package.subscriptions.size());
    for (const Subscription& subscription : package.subscriptions) links.push_back(subscription.channel.url);
    return links;
}

// Items without a video or without a URL are skipped, so the result can be shorter than the input
// and its positions need not match the items'.
std::vector<std::string> history_links_from_items(const std::vector<Hist>& items)
{
    std::vector<std::string> links;
    for (const Hist& item : items)
        if (item.video && item.video->url) links.push_back(*item.video->url);
    return links;
}

// Replaces what the snapshot held, unlike the merging of subscriptions, so the items passed must
// be the whole history.
void set_pulled_history(SyncSnapshot& pulled, const std::vector<Hist>& items)
{
    pulled.history = history_links_from_items(items);
    // Without this, times of links from an earlier call would remain although their history
    // entries are gone.
    pulled.watched_at.clear();
    for (const Hist& item : items) {
        // A link without a date stays in the history but gets no time. The same link with dates
        // 100, 300 and none appears three times in the history and once here, with 300.
        if (item.video && item.video->url && item.date) keep_newest(pulled.watched_at, *item.video->url, *item.date);
    }
}

} // namespace ambro::sync
