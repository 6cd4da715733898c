#include "desktop_subscriptions.hpp"

#include "channel_links.hpp"
#include "json_map.hpp"

#include "kesto_safewrite/keep_previous.hpp"
#include "kesto_safewrite/owned_file.hpp"
#include "json/json.hpp"

#include <set>

namespace ambro::sync {

constexpr auto DesktopSubscriptions::json_schema()
{
    return json::record<DesktopSubscriptions>("DesktopSubscriptions",
                                              json::required<&DesktopSubscriptions::subscribed>("subscribed"),
                                              json::required<&DesktopSubscriptions::removed>("removed"));
}

namespace {

struct DesktopSubscriptionsFile {
    std::uint32_t version = 0;
    DesktopSubscriptions desktop;

    static constexpr auto json_schema()
    {
        return json::record<DesktopSubscriptionsFile>("DesktopSubscriptionsFile",
                                                      json::required<&DesktopSubscriptionsFile::version>("version"),
                                                      json::required<&DesktopSubscriptionsFile::desktop>("desktop"));
    }
};

SyncError file_error(std::string detail) { return peer_store_error("desktop subscriptions: " + std::move(detail)); }

} // namespace

void observe_desktop_links(DesktopSubscriptions& record, const std::vector<std::string>& links, std::int64_t now,
                           SnapshotScope scope)
{
    std::set<std::string> held;
    for (const std::string& link : links)
        if (auto key = channel_link_key(link)) held.insert(std::move(*key));
    if (scope != SnapshotScope::Partial) {
        for (auto at = record.subscribed.begin(); at != record.subscribed.end();) {
            if (held.contains(at->first)) {
                ++at;
                continue;
            }
            if (scope == SnapshotScope::Whole) record.removed.insert_or_assign(at->first, now);
            at = record.subscribed.erase(at);
        }
    }
    for (const std::string& key : held) {
        if (record.subscribed.try_emplace(key, now).second) record.removed.erase(key);
    }
}

namespace {

SyncResult<DesktopSubscriptions> read_record(const std::filesystem::path& path)
{
    auto bytes = kesto_safewrite::read_owned_file(path, {max_desktop_subscriptions_bytes, std::nullopt, false});
    if (!bytes) return std::unexpected(file_error(bytes.error()));
    auto parsed = json::decode_document<DesktopSubscriptionsFile>(base::as_text(*bytes));
    if (!parsed) return std::unexpected(file_error(parsed.error().text()));
    if (parsed->version != 1) return std::unexpected(file_error("unsupported version"));
    return std::move(parsed->desktop);
}

bool present(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found;
}

} // namespace

LoadedDesktopSubscriptions load_desktop_subscriptions(const std::filesystem::path& path, std::int64_t now)
{
    LoadedDesktopSubscriptions loaded;
    loaded.found = present(path);
    if (!loaded.found) return loaded;
    auto record = read_record(path);
    if (!record) {
        loaded.damage = record.error();
        // What the file held before its last write, when that still reads.
        record = read_record(kesto_safewrite::previous_path(path));
        loaded.from_previous = record.has_value();
        loaded.changed = true;
        if (!record) return loaded;
    }
    loaded.record = std::move(*record);
    for (auto& [key, since] : loaded.record.subscribed) {
        if (since > 0) continue;
        since = now;
        loaded.changed = true;
    }
    return loaded;
}

SyncResult<void> save_desktop_subscriptions(const std::filesystem::path& path, const DesktopSubscriptions& record)
{
    std::string text = json::write_pretty(json::encode(DesktopSubscriptionsFile{1, record}));
    if (auto written = kesto_safewrite::write_private_keeping_previous(path, base::as_bytes(text)); !written)
        return std::unexpected(file_error(written.error().message()));
    return {};
}

} // namespace ambro::sync
