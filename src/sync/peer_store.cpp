#include "peer_store.hpp"

#include "grayjay_transport.hpp"

#include "base/unique_fd.hpp"
#include "kesto_safewrite/keep_previous.hpp"
#include "json/json.hpp"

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

struct PeerFile {
    std::uint32_t version = 0;
    std::vector<PeerRecord> peers;

    static constexpr auto json_schema()
    {
        return json::record<PeerFile>("PeerFile", json::required<&PeerFile::version>("version"),
                                      json::required<&PeerFile::peers>("peers"));
    }
};

constexpr std::array<std::string_view, 3> file_keys{"version", "peers", "unreadable_peers"};
constexpr std::array<std::string_view, 8> record_keys{
    "id", "name", "descriptor", "approved_at", "pending_approval", "revoked_at", "last_sync_at", "last_error"};
constexpr std::array<std::string_view, 3> descriptor_keys{"public_key", "addresses", "port"};

SyncError system_error(int code) { return peer_store_error(std::strerror(code)); }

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

// The members of an object that are not among `keys`, as compact JSON by key.
template <std::size_t N>
std::map<std::string, std::string> unknown_members(const json::Tree::Object& object,
                                                   const std::array<std::string_view, N>& keys)
{
    std::map<std::string, std::string> rest;
    for (const json::TreeMember& member : object)
        if (!known(keys, member.key)) rest.insert_or_assign(member.key, json::write_compact(member.value));
    return rest;
}

const json::Tree* member_of(const json::Tree::Object& object, std::string_view key)
{
    for (const json::TreeMember& member : object)
        if (member.key == key) return &member.value;
    return nullptr;
}

// The bytes of the file: none when it does not exist.
struct FileBytes {
    std::optional<std::string> text;
    // Too large to be a peers file: read as damaged.
    bool oversized = false;
};

SyncResult<FileBytes> read_peer_file(const std::filesystem::path& path)
{
    base::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file.valid()) {
        if (errno == ENOENT) return FileBytes{};
        return std::unexpected(system_error(errno));
    }
    struct ::stat info {};
    if (::fstat(file.get(), &info) != 0) return std::unexpected(system_error(errno));
    if (!S_ISREG(info.st_mode)) return std::unexpected(peer_store_error("invalid peer store"));
    if (static_cast<std::uint64_t>(info.st_size) > max_peer_store_bytes) return FileBytes{std::string(), true};
    std::string text(max_peer_store_bytes + 1, '\0');
    std::size_t filled = 0;
    while (filled < text.size()) {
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
    const auto* number = std::get_if<std::uint64_t>(&version->value);
    const auto* signed_number = std::get_if<std::int64_t>(&version->value);
    std::optional<std::uint64_t> found_version = number ? std::optional(*number)
                                                 : signed_number && *signed_number >= 0
                                                     ? std::optional(static_cast<std::uint64_t>(*signed_number))
                                                     : std::nullopt;
    if (!found_version || *found_version < 1)
        return std::unexpected(peer_store_error("unsupported peer store version"));
    if (*found_version > 1) loaded.newer_version = *found_version;

    for (const json::Tree& item : *items) {
        std::string compact = json::write_compact(item);
        auto record = json::decode_document<PeerRecord>(compact);
        if (!record || !within_bounds(*record) || loaded.peers.size() >= max_peer_records) {
            loaded.rest.unreadable.push_back(std::move(compact));
            ++loaded.left_out;
            continue;
        }
        // A record in array form has no names for fields beyond those read.
        if (const auto* fields = std::get_if<json::Tree::Object>(&item.value)) {
            if (auto extra = unknown_members(*fields, record_keys); !extra.empty())
                loaded.rest.record_fields[record->id] = std::move(extra);
            const json::Tree* descriptor = member_of(*fields, "descriptor");
            if (const auto* inner = descriptor ? std::get_if<json::Tree::Object>(&descriptor->value) : nullptr) {
                if (auto extra = unknown_members(*inner, descriptor_keys); !extra.empty())
                    loaded.rest.descriptor_fields[record->id] = std::move(extra);
            }
        }
        loaded.peers.push_back(std::move(*record));
    }
    if (const json::Tree* kept = member_of(*top, "unreadable_peers")) {
        if (auto* list = std::get_if<json::Tree::Array>(&kept->value))
            for (const json::Tree& item : *list) loaded.rest.unreadable.push_back(json::write_compact(item));
    }
    loaded.rest.file_fields = unknown_members(*top, file_keys);
    return loaded;
}

// The texts back as JSON values, appended to an object; a text that does not read is dropped.
void append_members(json::Tree::Object& object, const std::map<std::string, std::string>& members)
{
    for (const auto& [key, text] : members)
        if (auto value = json::decode_document<json::Tree>(text)) object.push_back({key, std::move(*value)});
}

} // namespace

SyncResult<LoadedPeerStore> load_peer_store(const std::filesystem::path& path)
{
    auto bytes = read_peer_file(path);
    if (!bytes) return std::unexpected(bytes.error());
    if (!bytes->text && !bytes->oversized) return LoadedPeerStore{};
    auto loaded = bytes->oversized
                      ? SyncResult<LoadedPeerStore>(std::unexpected(peer_store_error("invalid peer store")))
                      : parse_peer_file(*bytes->text);
    if (loaded) return loaded;
    // Damaged: what the file held before its last write, when that still reads.
    LoadedPeerStore fallback;
    auto previous = read_peer_file(kesto_safewrite::previous_path(path));
    if (previous && previous->text) {
        if (auto parsed = parse_peer_file(*previous->text); parsed && !parsed->newer_version) {
            fallback = std::move(*parsed);
            fallback.from_previous = true;
        }
    }
    fallback.damage = loaded.error();
    return fallback;
}

std::string peer_store_text(const std::vector<PeerRecord>& records, const PeerFileRest& rest)
{
    json::Tree tree = json::encode(PeerFile{1, records});
    auto& top = std::get<json::Tree::Object>(tree.value);
    auto& items = std::get<json::Tree::Array>(top[1].value.value);
    for (std::size_t i = 0; i < items.size() && i < records.size(); ++i) {
        auto& fields = std::get<json::Tree::Object>(items[i].value);
        if (auto extra = rest.descriptor_fields.find(records[i].id); extra != rest.descriptor_fields.end()) {
            for (json::TreeMember& member : fields)
                if (member.key == "descriptor")
                    append_members(std::get<json::Tree::Object>(member.value.value), extra->second);
        }
        if (auto extra = rest.record_fields.find(records[i].id); extra != rest.record_fields.end())
            append_members(fields, extra->second);
    }
    if (!rest.unreadable.empty()) {
        json::Tree::Array kept;
        for (const std::string& text : rest.unreadable)
            if (auto value = json::decode_document<json::Tree>(text)) kept.push_back(std::move(*value));
        top.push_back({"unreadable_peers", json::Tree{std::move(kept)}});
    }
    append_members(top, rest.file_fields);
    return json::write_pretty(tree);
}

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
