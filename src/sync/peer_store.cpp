#include "peer_store.hpp"

#include "grayjay_transport.hpp"

#include "base/unique_fd.hpp"
#include "json/json.hpp"
#include "kesto_safewrite/safewrite.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
        json::optional<&PeerRecord::revoked_at>("revoked_at"), json::optional<&PeerRecord::last_sync_at>("last_sync_at"),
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

SyncError system_error(int code) { return peer_store_error(std::strerror(code)); }

bool within_bounds(const std::vector<PeerRecord>& peers)
{
    if (peers.size() > max_peer_records) return false;
    for (const PeerRecord& peer : peers) {
        if (peer.id.size() > 256 || peer.name.size() > 256 || peer.descriptor.public_key.size() > 256) return false;
        if (peer.descriptor.addresses.size() > max_peer_addresses) return false;
        for (const std::string& address : peer.descriptor.addresses)
            if (address.empty() || address.size() > 255) return false;
    }
    return true;
}

} // namespace

SyncResult<std::vector<PeerRecord>> load_peer_store(const std::filesystem::path& path)
{
    base::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file.valid()) {
        if (errno == ENOENT) return std::vector<PeerRecord>{};
        return std::unexpected(system_error(errno));
    }
    struct ::stat info {};
    if (::fstat(file.get(), &info) != 0) return std::unexpected(system_error(errno));
    if (!S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) > max_peer_store_bytes)
        return std::unexpected(peer_store_error("invalid peer store"));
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
    file.reset();
    text.resize(filled);
    auto parsed = json::decode_document<PeerFile>(text);
    if (!parsed) return std::unexpected(peer_store_error(parsed.error().text()));
    if (parsed->version != 1) return std::unexpected(peer_store_error("unsupported peer store version"));
    if (!within_bounds(parsed->peers)) return std::unexpected(peer_store_error("peer store exceeds its structural bounds"));
    return std::move(parsed->peers);
}

std::string peer_store_text(const std::vector<PeerRecord>& records)
{
    return json::write_pretty(json::encode(PeerFile{1, records}));
}

SyncResult<void> save_peer_store(const std::filesystem::path& path, const std::vector<PeerRecord>& records)
{
    std::string text = peer_store_text(records);
    if (auto written = kesto_safewrite::write_private(path, base::as_bytes(text)); !written)
        return std::unexpected(peer_store_error(written.error().message()));
    return {};
}

} // namespace sync
} // namespace ambro
