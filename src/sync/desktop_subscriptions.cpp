/*
 * Keeps the record of channels subscribed and removed on this desktop in a JSON file that several
 * windows may share. A load reads the file, or else its previous copy, through the form structs
 * into the in-memory record. observe_desktop_links then folds in the links held now. A merged save
 * takes the lock, reads the file again, merges what changed there since the caller's base, writes
 * the result and makes it the new base. That only works while the base is what this window last
 * read or wrote.
 */
#include "desktop_subscriptions.hpp"

#include "channel_links.hpp"
#include "json_map.hpp"

#include "kesto_safewrite/keep_previous.hpp"
#include "kesto_safewrite/owned_file.hpp"
#include "kesto_safewrite/stale_temporaries.hpp"
#include "kesto_safewrite/update_lock.hpp"
#include "json/json.hpp"

#include <algorithm>
#include <ranges>

namespace ambro::sync {
namespace {

// One entry of the `ahead` map. Its keys are numbers, which JSON object names can't be, so the map
// is written as a list of pairs.
struct AheadForm {
    std::int64_t stamp = 0;
    std::int64_t seen = 0;

    static constexpr auto json_schema()
    {
        return json::record<AheadForm>("AheadStamp", json::required<&AheadForm::stamp>("stamp"),
                                       json::required<&AheadForm::seen>("seen"));
    }
};

// The record as the file writes it. The members after `removed` came later: a file without
// "start_unknown" was written before the record told first sights from starts.
struct RecordForm {
    std::map<std::string, std::int64_t> subscribed;
    std::map<std::string, std::int64_t> removed;
    // Optional, not defaulted: from_form must tell a missing list from an empty one.
    std::optional<std::vector<std::string>> start_unknown;
    std::map<std::string, std::int64_t> held_back;
    std::vector<AheadForm> ahead;
    std::optional<std::int64_t> lost_at;

    static constexpr auto json_schema()
    {
        return json::record<RecordForm>("DesktopSubscriptions", json::required<&RecordForm::subscribed>("subscribed"),
                                        json::required<&RecordForm::removed>("removed"),
                                        json::optional<&RecordForm::start_unknown>("start_unknown"),
                                        json::defaulted<&RecordForm::held_back>("held_back"),
                                        json::defaulted<&RecordForm::ahead>("ahead"),
                                        json::optional<&RecordForm::lost_at>("lost_at"));
    }
};

struct DesktopSubscriptionsFile {
    // Saves write 1. Reading refuses 0 and reports anything above 1 as a newer version.
    std::uint64_t version = 0;
    RecordForm desktop;

    static constexpr auto json_schema()
    {
        return json::record<DesktopSubscriptionsFile>("DesktopSubscriptionsFile",
                                                      json::required<&DesktopSubscriptionsFile::version>("version"),
                                                      json::required<&DesktopSubscriptionsFile::desktop>("desktop"));
    }
};

SyncError file_error(std::string detail) { return peer_store_error("desktop subscriptions: " + std::move(detail)); }

DesktopSubscriptions from_form(RecordForm form)
{
    // The values go by position, in the order of the struct's fields. The two empty ones,
    // start_unknown and ahead, are filled below.
    DesktopSubscriptions record{
        std::move(form.subscribed), std::move(form.removed), {}, std::move(form.held_back), {}, form.lost_at};
    if (form.start_unknown) {
        // Keys that are not in `subscribed` are dropped, so start_unknown stays a subset of it.
        for (std::string& key : *form.start_unknown)
            if (record.subscribed.contains(key)) record.start_unknown.insert(std::move(key));
    } else if (!record.subscribed.empty()) {
        // An earlier version timed every channel it found at its first look: those sharing the
        // earliest time are the ones held before the record began.
        std::int64_t first = std::ranges::min(record.subscribed | std::views::values);
        // With times a = 100, b = 100 and c = 250, a and b become of unknown start and c keeps its
        // time.
        for (const auto& [key, since] : record.subscribed)
            if (since == first) record.start_unknown.insert(key);
    }
    for (const AheadForm& each : form.ahead) record.ahead.try_emplace(each.stamp, each.seen);
    return record;
}

RecordForm to_form(const DesktopSubscriptions& record)
{
    // start_unknown is set even when it is empty. Left out, the next load would take the file for
    // an older one and guess the unknown starts from the earliest time.
    RecordForm form{record.subscribed,
                    record.removed,
                    std::vector<std::string>(record.start_unknown.begin(), record.start_unknown.end()),
                    record.held_back,
                    {},
                    record.lost_at};
    for (const auto& [stamp, seen] : record.ahead) form.ahead.push_back({stamp, seen});
    return form;
}

struct ReadRecord {
    DesktopSubscriptions record;
    std::optional<std::uint64_t> newer_version;
};

// Reads a newer version's file too, as far as it decodes, and leaves it to the caller to decide
// what its version means.
SyncResult<ReadRecord> read_record(const std::filesystem::path& path)
{
    auto bytes = kesto_safewrite::read_owned_file(path, {max_desktop_subscriptions_bytes, std::nullopt, false});
    if (!bytes) return std::unexpected(file_error(bytes.error()));
    auto parsed = json::decode_document<DesktopSubscriptionsFile>(base::as_text(*bytes));
    if (!parsed) return std::unexpected(file_error(parsed.error().text()));
    if (parsed->version < 1) return std::unexpected(file_error("unsupported version"));
    ReadRecord read{from_form(std::move(parsed->desktop)), std::nullopt};
    if (parsed->version > 1) read.newer_version = parsed->version;
    return read;
}

// Does not follow links, so a dangling link counts as present. So does a path whose status can't
// be read: only a definite "not found" may pass for an empty record.
bool present(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found;
}

} // namespace

void observe_desktop_links(DesktopSubscriptions& record, const std::vector<std::string>& links, std::int64_t now,
                           SnapshotScope scope, bool first_sight)
{
    // Different links to one channel fall together under one key, and links that give no key are
    // skipped.
    std::set<std::string> held;
    for (const std::string& link : links)
        if (auto key = channel_link_key(link)) held.insert(std::move(*key));
    if (scope != SnapshotScope::Partial) {
        for (auto at = record.subscribed.begin(); at != record.subscribed.end();) {
            if (held.contains(at->first)) {
                ++at;
                continue;
            }
            // Must come before the erase below, which ends the life of the key that `at` points
            // to.
            if (scope == SnapshotScope::Whole) record.removed.insert_or_assign(at->first, now);
            record.start_unknown.erase(at->first);
            at = record.subscribed.erase(at);
        }
    }
    for (const std::string& key : held) {
        // The desktop holds the channel itself now, so there is nothing left to hold back.
        record.held_back.erase(key);
        // A channel already recorded keeps its first time: held since 100 and seen again at 500,
        // it stays at 100.
        if (!record.subscribed.try_emplace(key, now).second) continue;
        // A new start ends the old removal, so an observed channel never stands in both maps.
        record.removed.erase(key);
        if (first_sight) record.start_unknown.insert(key);
    }
}

namespace {

// What a record says of one channel.
struct KeyState {
    std::optional<std::int64_t> since;
    std::optional<std::int64_t> removed;
    bool unknown = false;
    friend bool operator==(const KeyState&, const KeyState&) = default;

    // A missing time counts as -1, so a state with no times loses to one with a time of 0 or
    // later.
    std::int64_t latest() const { return std::max(since.value_or(-1), removed.value_or(-1)); }
};

KeyState state_of(const DesktopSubscriptions& record, const std::string& key)
{
    KeyState state;
    if (auto at = record.subscribed.find(key); at != record.subscribed.end()) state.since = at->second;
    if (auto at = record.removed.find(key); at != record.removed.end()) state.removed = at->second;
    state.unknown = record.start_unknown.contains(key);
    return state;
}

// Clears the key everywhere first, so that a time missing from `state` is also missing from the
// record afterwards.
void set_state(DesktopSubscriptions& record, const std::string& key, const KeyState& state)
{
    record.subscribed.erase(key);
    record.removed.erase(key);
    record.start_unknown.erase(key);
    if (state.since) record.subscribed[key] = *state.since;
    if (state.removed) record.removed[key] = *state.removed;
    if (state.unknown && state.since) record.start_unknown.insert(key);
}

void add_keys(std::set<std::string>& keys, const DesktopSubscriptions& record)
{
    for (const auto& [key, when] : record.subscribed) keys.insert(key);
    for (const auto& [key, when] : record.removed) keys.insert(key);
}

} // namespace

void merge_desktop_subscriptions(DesktopSubscriptions& record, const DesktopSubscriptions& saved,
                                 const DesktopSubscriptions& base)
{
    // Keys found only in `record` are this window's own and need no merging. Those of `base` are
    // needed because the other window may have dropped a key, which `saved` then no longer shows.
    std::set<std::string> keys;
    add_keys(keys, saved);
    add_keys(keys, base);
    for (const std::string& key : keys) {
        KeyState theirs = state_of(saved, key);
        KeyState before = state_of(base, key);
        if (theirs == before) continue; // the other window left it as it was
        // Say base has a start at 100, this window removed the channel at 200 and the other at
        // 300: theirs is taken. Had both removed it at 300, mine would stay. A key the other
        // window dropped without a removal time wins only if this window left it alone.
        KeyState mine = state_of(record, key);
        // Changed there only: theirs stands. Changed on both sides: the newer event decides, and
        // on a tie this window's own view stays.
        if (mine == before || theirs.latest() > mine.latest()) set_state(record, key, theirs);
    }
    // A key that was in `base` is not added again: if this window no longer has it, it let the key
    // go on purpose.
    for (const auto& [key, when] : saved.held_back)
        if (!record.subscribed.contains(key) && !base.held_back.contains(key)) record.held_back.try_emplace(key, when);
    for (const auto& [stamp, seen] : saved.ahead) {
        auto [at, added] = record.ahead.try_emplace(stamp, seen);
        // Both windows saw the stamp, and the earlier sight counts: 500 here and 480 there gives
        // 480.
        if (!added) at->second = std::min(at->second, seen);
    }
    if (!record.lost_at) record.lost_at = saved.lost_at;
}

LoadedDesktopSubscriptions load_desktop_subscriptions(const std::filesystem::path& path, std::int64_t now)
{
    kesto_safewrite::remove_stale_temporaries(path);
    kesto_safewrite::remove_stale_temporaries(kesto_safewrite::previous_path(path));
    LoadedDesktopSubscriptions loaded;
    loaded.found = present(path);
    if (!loaded.found) return loaded;
    auto read = read_record(path);
    if (!read) {
        // Kept before `read` is assigned again, so the first file's error is the one reported even
        // when the previous copy reads.
        loaded.damage = read.error();
        // What the file held before its last write, when that still reads.
        read = read_record(kesto_safewrite::previous_path(path));
        loaded.from_previous = read.has_value();
        loaded.changed = true;
        if (!read) {
            // Set only when neither copy reads; the record is otherwise empty.
            loaded.record.lost_at = now;
            return loaded;
        }
    }
    loaded.record = std::move(read->record);
    // Copied before the repairs below, so that a later merge sees them as this window's changes.
    // After damage it stays empty, and whatever another window has saved by then counts as new.
    if (!loaded.damage) loaded.as_found = loaded.record;
    loaded.newer_version = read->newer_version;
    for (auto& [key, since] : loaded.record.subscribed) {
        // A time of 0 or less is no real start. It becomes `now`, and the key is marked so that
        // this made-up time is not taken for a known one.
        if (since > 0) continue;
        since = now;
        loaded.record.start_unknown.insert(key);
        loaded.changed = true;
    }
    return loaded;
}

SyncResult<void> save_desktop_subscriptions(const std::filesystem::path& path, const DesktopSubscriptions& record)
{
    std::string text = json::write_pretty(json::encode(DesktopSubscriptionsFile{1, to_form(record)}));
    if (auto written = kesto_safewrite::write_private_keeping_previous(path, base::as_bytes(text)); !written)
        return std::unexpected(file_error(written.error().message()));
    return {};
}

SyncResult<void> save_merged_desktop_subscriptions(const std::filesystem::path& path, DesktopSubscriptions& record,
                                                   DesktopSubscriptions& base)
{
    // Another window's save between this read and this rename would be written over: saves take turns.
    auto turn = kesto_safewrite::UpdateLock::take(path, kesto_safewrite::background_patience);
    // `turn` lives to the end of the function, so the lock spans the read, the merge and the
    // write.
    if (!turn) return std::unexpected(file_error(turn.error().message()));
    if (present(path)) {
        if (auto saved = read_record(path)) {
            // Checked before merging, so a refusal leaves both `record` and `base` as they were.
            if (saved->newer_version)
                return std::unexpected(file_error("a newer version of this program saved the file since; it is left "
                                                  "as it is"));
            if (saved->record != base) merge_desktop_subscriptions(record, saved->record, base);
        }
    }
    if (auto saved = save_desktop_subscriptions(path, record); !saved) return saved;
    // Only after a successful write. When the save fails, the old base stays and a second try
    // merges against it again; states already taken over then tie and stay.
    base = record;
    return {};
}

} // namespace ambro::sync
