/*
 * Reads, merges and writes the list of paired devices while carrying along whatever the file holds
 * that these records do not model. Loading parses the text into a tree to check its shape, then
 * walks the raw text in step with that tree to cut out unknown members and unreadable records
 * exactly as spelled. Saving encodes the known records, plants marker strings where the kept texts
 * belong and swaps the texts in once the document is written. A damaged file makes loading turn to
 * the previous copy, which each save leaves behind. Merging joins records another writer saved,
 * matching them by id.
 */
#include "peer_store.hpp"

#include "grayjay_transport.hpp"

#include "base/unique_fd.hpp"
#include "kesto_safewrite/keep_previous.hpp"
#include "kesto_safewrite/stale_temporaries.hpp"
#include "json/json.hpp"

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace ambro {

constexpr auto PeerDescriptor::json_schema()
{
    return json::record<PeerDescriptor>("PeerDescriptor", json::required<&PeerDescriptor::public_key>("public_key"),
                                        json::required<&PeerDescriptor::addresses>("addresses"),
                                        json::required<&PeerDescriptor::port>("port"));
}

constexpr auto PeerRecord::json_schema()
{
    return json::record<PeerRecord>(
        "PeerRecord", json::required<&PeerRecord::id>("id"), json::required<&PeerRecord::name>("name"),
        json::required<&PeerRecord::descriptor>("descriptor"), json::required<&PeerRecord::approved_at>("approved_at"),
        json::defaulted<&PeerRecord::pending_approval>("pending_approval"),
        json::optional<&PeerRecord::revoked_at>("revoked_at"),
        json::optional<&PeerRecord::last_sync_at>("last_sync_at"),
        json::optional<&PeerRecord::last_error>("last_error"));
}

namespace sync {
namespace {

// The shape of a written file. Loading does not decode into it, because one bad record would then
// fail the whole list; it goes through the records one at a time instead.
struct PeerFile {
    std::uint32_t version = 0;
    std::vector<PeerRecord> peers;

    static constexpr auto json_schema()
    {
        return json::record<PeerFile>("PeerFile", json::required<&PeerFile::version>("version"),
                                      json::required<&PeerFile::peers>("peers"));
    }
};

// These lists must name the same keys as the schemas. A schema key left out here would be kept as
// unknown and written a second time; one listed here but absent from the schema would be dropped
// on the next save. "unreadable_peers" is listed although `PeerFile` lacks it, as it is read and
// written by hand.
constexpr std::array<std::string_view, 3> file_keys{"version", "peers", "unreadable_peers"};
constexpr std::array<std::string_view, 8> record_keys{
    "id", "name", "descriptor", "approved_at", "pending_approval", "revoked_at", "last_sync_at", "last_error"};
constexpr std::array<std::string_view, 3> descriptor_keys{"public_key", "addresses", "port"};

SyncError system_error(int code) { return peer_store_error(std::strerror(code)); }

// Limits are in bytes and inclusive: an id of 256 passes, one of 257 does not. An empty address
// list is accepted, an empty address is not. A record that fails is set aside as text, not
// deleted.
bool within_bounds(const PeerRecord& peer)
{
    if (peer.id.size() > 256 || peer.name.size() > 256 || peer.descriptor.public_key.size() > 256) return false;
    if (peer.descriptor.addresses.size() > max_peer_addresses) return false;
    for (const std::string& address : peer.descriptor.addresses)
        if (address.empty() || address.size() > 255) return false;
    return true;
}

template <std::size_t N>
bool known(const std::array<std::string_view, N>& keys, std::string_view key)
{
    return std::ranges::find(keys, key) != keys.end();
}

// The texts of values in a document the JSON reader accepted: where each value ends.
std::size_t skip_space(std::string_view text, std::size_t at)
{
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) ++at;
    return at;
}

// `at` must be on the opening quote; the result is one past the closing one. A backslash skips the
// character after it, so in the six characters "a\"b" the quote at index 3 is passed over, the one
// at index 5 closes, and 6 is returned.
std::size_t string_end(std::string_view text, std::size_t at)
{
    for (++at; at < text.size(); ++at) {
        if (text[at] == '\\')
            ++at;
        else if (text[at] == '"')
            return at + 1;
    }
    return text.size();
}

// `at` must be on the value's first character. It only finds the end and checks no grammar, which
// is enough because the text has already been accepted by the reader.
std::size_t value_end(std::string_view text, std::size_t at)
{
    if (at >= text.size()) return at;
    if (text[at] == '"') return string_end(text, at);
    // Numbers, true, false and null have no closing mark, so they run to the next comma, bracket
    // or space: 12.50, ends at index 5, before the comma.
    if (text[at] != '{' && text[at] != '[') {
        while (at < text.size() && std::string_view(",}] \t\r\n").find(text[at]) == std::string_view::npos) ++at;
        return at;
    }
    std::size_t depth = 0;
    while (at < text.size()) {
        char c = text[at];
        // Strings are jumped over whole so that brackets inside them do not count. In [{"a":"]"}]
        // the depth goes 1, 2, past the quoted bracket, then 1 and 0, giving 11, the full length.
        if (c == '"') {
            at = string_end(text, at);
            continue;
        }
        if (c == '{' || c == '[') ++depth;
        if ((c == '}' || c == ']') && --depth == 0) return at + 1;
        ++at;
    }
    return at;
}

// The children of an object (key and value text) or of an array (value text alone), in order.
struct RawChild {
    std::string key;
    // A view into the text that was split, so that text must outlive the child.
    std::string_view value;
};
std::vector<RawChild> raw_children(std::string_view container)
{
    std::vector<RawChild> children;
    // An empty text gives no children, so the result of a failed `raw_member` lookup can be passed
    // straight in.
    if (container.empty() || (container[0] != '{' && container[0] != '[')) return children;
    bool object = container[0] == '{';
    std::size_t at = skip_space(container, 1);
    while (at < container.size() && container[at] != '}' && container[at] != ']') {
        RawChild child;
        if (object) {
            std::size_t key_end = string_end(container, at);
            // The key is decoded, not compared as spelled, so that a key written with escapes
            // still matches its plain name.
            auto key = json::decode_document<std::string>(container.substr(at, key_end - at));
            child.key = key ? *key : std::string();
            at = skip_space(container, skip_space(container, key_end) + 1); // past the colon
        }
        std::size_t end = value_end(container, at);
        child.value = container.substr(at, end - at);
        children.push_back(std::move(child));
        at = skip_space(container, end);
        if (at < container.size() && container[at] == ',') at = skip_space(container, at + 1);
    }
    return children;
}

// Gives an empty view when the key is absent, which no real value can be, as even an empty string
// has its two quotes.
std::string_view raw_member(const std::vector<RawChild>& members, std::string_view key)
{
    std::string_view found;
    for (const RawChild& member : members)
        if (member.key == key) found = member.value; // the last of duplicates, as the reader takes it
    return found;
}

// The members of an object that are not among `keys`, as their text by key.
template <std::size_t N>
std::map<std::string, std::string> unknown_members(std::string_view object, const std::array<std::string_view, N>& keys)
{
    std::map<std::string, std::string> rest;
    for (const RawChild& member : raw_children(object))
        if (!known(keys, member.key)) rest.insert_or_assign(member.key, std::string(member.value));
    return rest;
}

// The pointer leads into the given object and is null when the key is absent.
const json::Tree* member_of(const json::Tree::Object& object, std::string_view key)
{
    for (const json::TreeMember& member : object)
        if (member.key == key) return &member.value;
    return nullptr;
}

// The bytes of the file: none when it does not exist.
struct FileBytes {
    // An oversized file gives an empty text, not none, so it stays distinct from a missing file.
    std::optional<std::string> text;
    // Too large to be a peers file: read as damaged.
    bool oversized = false;
};

SyncResult<FileBytes> read_peer_file(const std::filesystem::path& path)
{
    // Without O_NONBLOCK, opening a named pipe would wait for a writer; this way the open returns
    // and the check for a regular file below rejects it.
    base::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file.valid()) {
        if (errno == ENOENT) return FileBytes{};
        return std::unexpected(system_error(errno));
    }
    struct ::stat info {};
    if (::fstat(file.get(), &info) != 0) return std::unexpected(system_error(errno));
    if (!S_ISREG(info.st_mode)) return std::unexpected(peer_store_error("invalid peer store"));
    if (static_cast<std::uint64_t>(info.st_size) > max_peer_store_bytes) return FileBytes{std::string(), true};
    // One byte more than the limit, so that a file which grew after the size was taken is still
    // noticed: filling 1,048,577 bytes means too large, 1,048,576 is still accepted.
    std::string text(max_peer_store_bytes + 1, '\0');
    std::size_t filled = 0;
    while (filled < text.size()) {
        // A read may return less than asked, hence the loop until the end of the file or a full
        // buffer; a call interrupted by a signal is simply repeated.
        ssize_t got = ::read(file.get(), text.data() + filled, text.size() - filled);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(system_error(errno));
        }
        filled += static_cast<std::size_t>(got);
    }
    if (filled > max_peer_store_bytes) return FileBytes{std::string(), true};
    text.resize(filled);
    return FileBytes{std::move(text), false};
}

// The file's contents as far as this version reads them; an error when they are no peers file.
SyncResult<LoadedPeerStore> parse_peer_file(std::string_view text)
{
    // The first pass reads everything as a generic tree, so broken JSON anywhere fails the file,
    // while a record of the wrong shape is handled later by itself.
    auto parsed = json::decode_document<json::Tree>(text);
    if (!parsed) return std::unexpected(peer_store_error(parsed.error().text()));
    auto* top = std::get_if<json::Tree::Object>(&parsed->value);
    if (!top) return std::unexpected(peer_store_error("not a list of paired devices"));
    const json::Tree* version = member_of(*top, "version");
    const json::Tree* peers = member_of(*top, "peers");
    if (!version) return std::unexpected(peer_store_error("missing field `version`"));
    if (!peers) return std::unexpected(peer_store_error("missing field `peers`"));
    auto* items = std::get_if<json::Tree::Array>(&peers->value);
    if (!items) return std::unexpected(peer_store_error("the list of devices is not a list"));
    LoadedPeerStore loaded;
    // The tree may hold an integer as unsigned or signed, so both are tried; negative numbers,
    // fractions and texts leave no version and are refused, as is 0.
    const auto* number = std::get_if<std::uint64_t>(&version->value);
    const auto* signed_number = std::get_if<std::int64_t>(&version->value);
    std::optional<std::uint64_t> found_version = number ? std::optional(*number)
                                                 : signed_number && *signed_number >= 0
                                                     ? std::optional(static_cast<std::uint64_t>(*signed_number))
                                                     : std::nullopt;
    if (!found_version || *found_version < 1)
        return std::unexpected(peer_store_error("unsupported peer store version"));
    // Set only above 1, the version written here; parsing goes on, and the caller learns of it
    // through this field.
    if (*found_version > 1) loaded.newer_version = *found_version;

    // The splitter expects the bracket at index 0, so leading space is cut off first.
    std::vector<RawChild> top_raw = raw_children(text.substr(skip_space(text, 0)));
    std::vector<RawChild> items_raw = raw_children(raw_member(top_raw, "peers"));
    for (std::size_t i = 0; i < items->size(); ++i) {
        // The raw items run parallel to the tree's; should one be missing, the empty text fails to
        // decode and lands in the unreadable branch instead of reading past the end.
        std::string_view raw = i < items_raw.size() ? items_raw[i].value : std::string_view();
        auto record = json::decode_document<PeerRecord>(raw);
        // The cap counts accepted records only. With 70 good ones in the list, the first 64 load
        // and the other 6 are kept as text and counted in `left_out`.
        if (!record || !within_bounds(*record) || loaded.peers.size() >= max_peer_records) {
            loaded.rest.unreadable.emplace_back(raw);
            ++loaded.left_out;
            continue;
        }
        // A record in array form has no names for fields beyond those read.
        if (std::holds_alternative<json::Tree::Object>((*items)[i].value)) {
            // Must come before the record is moved into the list below, since its id is the key
            // here.
            if (auto extra = unknown_members(raw, record_keys); !extra.empty())
                loaded.rest.record_fields[record->id] = std::move(extra);
            std::string_view descriptor = raw_member(raw_children(raw), "descriptor");
            if (descriptor.starts_with('{')) {
                if (auto extra = unknown_members(descriptor, descriptor_keys); !extra.empty())
                    loaded.rest.descriptor_fields[record->id] = std::move(extra);
            }
        }
        loaded.peers.push_back(std::move(*record));
    }
    // Records set aside by earlier saves are carried on as text. They are not tried again and do
    // not add to `left_out`, which counts this list's failures only.
    if (std::string_view kept = raw_member(top_raw, "unreadable_peers"); kept.starts_with('['))
        for (const RawChild& item : raw_children(kept)) loaded.rest.unreadable.emplace_back(item.value);
    loaded.rest.file_fields = unknown_members(text.substr(skip_space(text, 0)), file_keys);
    return loaded;
}

// Texts written back as they were read: each goes into the tree as a marker string, which the
// written document then trades for the text itself. A text that does not read is dropped.
class RawTexts {
public:
    // Checks that the text is valid JSON before accepting it, because it will be pasted into the
    // output unparsed and a bad one would spoil the whole file. Gives none for such a text, and
    // the callers then omit that member.
    std::optional<json::Tree> marker(const std::string& text)
    {
        if (!json::decode_document<json::Tree>(text)) return std::nullopt;
        texts_.push_back(text);
        // The number is the text's index, which `resolve` uses to rebuild the same marker. The
        // closing control character keeps marker 1 from matching inside marker 10.
        return json::Tree{fmt::format("\x01ambro-kept-{}\x01", texts_.size() - 1)};
    }

    // The document with every marker replaced; none found exactly once leaves the marker's
    // value as the reader gives it.
    std::string resolve(std::string written) const
    {
        for (std::size_t i = 0; i < texts_.size(); ++i) {
            // Searches for the marker as the writer puts it out, quotes included, so that the
            // replacement turns a JSON string into the bare kept value.
            std::string marker = json::write_compact(json::Tree{fmt::format("\x01ambro-kept-{}\x01", i)});
            std::size_t at = written.find(marker);
            if (at == std::string::npos) continue;
            std::string text = texts_[i];
            if (written.find(marker, at + 1) != std::string::npos)
                text = json::write_compact(*json::decode_document<json::Tree>(texts_[i]));
            written.replace(at, marker.size(), text);
        }
        return written;
    }

private:
    std::vector<std::string> texts_;
};

void append_members(json::Tree::Object& object, const std::map<std::string, std::string>& members, RawTexts& raw)
{
    for (const auto& [key, text] : members)
        if (auto value = raw.marker(text)) object.push_back({key, std::move(*value)});
}

} // namespace

// An error is returned only for trouble in reaching the file; unusable contents come back as a
// successful result with `damage` set, so callers must look at that field.
SyncResult<LoadedPeerStore> load_peer_store(const std::filesystem::path& path)
{
    // Both the file and its previous copy may have leftovers, and each path is cleaned before
    // anything is read.
    kesto_safewrite::remove_stale_temporaries(path);
    kesto_safewrite::remove_stale_temporaries(kesto_safewrite::previous_path(path));
    auto bytes = read_peer_file(path);
    if (!bytes) return std::unexpected(bytes.error());
    // A missing file ends the load here with an empty list; the previous copy is consulted only
    // when a file exists but cannot be parsed.
    if (!bytes->text && !bytes->oversized) return LoadedPeerStore{};
    auto loaded = bytes->oversized
                      ? SyncResult<LoadedPeerStore>(std::unexpected(peer_store_error("invalid peer store")))
                      : parse_peer_file(*bytes->text);
    if (loaded) return loaded;
    // Damaged: what the file held before its last write, when that still reads.
    LoadedPeerStore fallback;
    auto previous = read_peer_file(kesto_safewrite::previous_path(path));
    if (previous && previous->text) {
        // A previous copy from a newer version is not used as a fallback, and one that fails to
        // read or parse is ignored, leaving an empty list.
        if (auto parsed = parse_peer_file(*previous->text); parsed && !parsed->newer_version) {
            fallback = std::move(*parsed);
            fallback.from_previous = true;
        }
    }
    // Reports why the main file was refused, whether or not the previous copy helped, and is set
    // last because the assignment above replaces the whole object.
    fallback.damage = loaded.error();
    return fallback;
}

namespace {

// The time of the latest decision, whichever way it went. Approved at 100 and revoked at 300 gives
// 300, so a copy approved at 200 does not undo that revocation.
std::int64_t decided_at(const PeerRecord& peer) { return std::max(peer.approved_at, peer.revoked_at.value_or(0)); }

} // namespace

void merge_peer_records(std::vector<PeerRecord>& records, PeerFileRest& rest, const LoadedPeerStore& saved)
{
    for (const PeerRecord& theirs : saved.peers) {
        auto mine = std::ranges::find(records, theirs.id, &PeerRecord::id);
        if (mine == records.end()) {
            // Goes on instead of stopping, because later saved records may match ones already in
            // the list and still need merging.
            if (records.size() >= max_peer_records) continue;
            records.push_back(theirs);
            if (auto extra = saved.rest.record_fields.find(theirs.id); extra != saved.rest.record_fields.end())
                rest.record_fields.insert(*extra);
            if (auto extra = saved.rest.descriptor_fields.find(theirs.id); extra != saved.rest.descriptor_fields.end())
                rest.descriptor_fields.insert(*extra);
            continue;
        }
        // An empty optional compares less than any value, so a known sync time wins over none. It
        // is computed before the assignment below, which would overwrite this side's time.
        std::optional<std::int64_t> synced = std::max(mine->last_sync_at, theirs.last_sync_at);
        // On equal times the record already in the list stays.
        if (decided_at(theirs) > decided_at(*mine)) *mine = theirs;
        mine->last_sync_at = synced;
    }
    // Texts are compared byte for byte, so merging the same file repeatedly does not pile up
    // copies.
    for (const std::string& text : saved.rest.unreadable)
        if (std::ranges::find(rest.unreadable, text) == rest.unreadable.end()) rest.unreadable.push_back(text);
    // For a file member both sides hold, the value already in `rest` stays.
    for (const auto& [key, text] : saved.rest.file_fields) rest.file_fields.try_emplace(key, text);
}

std::string peer_store_text(const std::vector<PeerRecord>& records, const PeerFileRest& rest)
{
    RawTexts raw;
    json::Tree tree = json::encode(PeerFile{1, records});
    auto& top = std::get<json::Tree::Object>(tree.value);
    // Takes the second member by position, so it depends on the `PeerFile` schema listing "peers"
    // right after "version"; changing that order breaks this line.
    auto& items = std::get<json::Tree::Array>(top[1].value.value);
    // The encoded items keep the order of `records`, so index i names the same device in both, and
    // its id finds the kept fields.
    for (std::size_t i = 0; i < items.size() && i < records.size(); ++i) {
        auto& fields = std::get<json::Tree::Object>(items[i].value);
        if (auto extra = rest.descriptor_fields.find(records[i].id); extra != rest.descriptor_fields.end()) {
            for (json::TreeMember& member : fields)
                if (member.key == "descriptor")
                    append_members(std::get<json::Tree::Object>(member.value.value), extra->second, raw);
        }
        if (auto extra = rest.record_fields.find(records[i].id); extra != rest.record_fields.end())
            append_members(fields, extra->second, raw);
    }
    // The member is written only when there is something to keep, so an ordinary file does not
    // show it.
    if (!rest.unreadable.empty()) {
        json::Tree::Array kept;
        for (const std::string& text : rest.unreadable)
            if (auto value = raw.marker(text)) kept.push_back(std::move(*value));
        top.push_back({"unreadable_peers", json::Tree{std::move(kept)}});
    }
    append_members(top, rest.file_fields, raw);
    // Markers can be exchanged only in the finished text, because the tree would hold parsed
    // values and lose the original spelling, such as the digits of a long number.
    return raw.resolve(json::write_pretty(tree));
}

// Writes what it is given without looking at the file on disk, so records another writer added
// must be merged in beforehand or they are overwritten.
SyncResult<void> save_peer_store(const std::filesystem::path& path, const std::vector<PeerRecord>& records,
                                 const PeerFileRest& rest)
{
    std::string text = peer_store_text(records, rest);
    if (auto written = kesto_safewrite::write_private_keeping_previous(path, base::as_bytes(text)); !written)
        return std::unexpected(peer_store_error(written.error().message()));
    return {};
}

} // namespace sync
} // namespace ambro
