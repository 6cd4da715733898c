/*
 * Derives this desktop's Curve25519 key pair from secret material kept by a portal, works out
 * where the peers file lives, and starts the worker thread that runs the sync. The path is settled
 * on the calling thread; the key is fetched, hashed and made into a pair on the worker, before it
 * builds the transport and enters its main loop. The caller keeps the command sender and the event
 * receiver, while the opposite ends move into the worker. A failure before the thread runs comes
 * back as an unavailable state, a key failure as a status event.
 */
#include "start.hpp"

#include "grayjay_transport.hpp"

#include "base/sha256.hpp"
#include "kesto_locations/locations.hpp"
#include "kesto_runtime/log.hpp"
#include "kesto_runtime/workers.hpp"

#include <pthread.h>

#include <string.h>

namespace ambro::sync {
namespace {

// 33 characters and a NUL: mixed into the key so that the same material serves nothing else.
constexpr char key_label[] = "kesto.ambro.grayjay-device-key.v1";
static_assert(sizeof key_label == 34);

} // namespace

SyncResult<noise::KeyPair> noise_static_keypair(base::ByteView private_key)
{
    if (private_key.size() != noise::key_size)
        return std::unexpected(device_key_error("device key material has an invalid length"));
    auto pair = noise::keypair_from_private(private_key);
    if (!pair) return std::unexpected(device_key_error("Curve25519 is unavailable"));
    return std::move(*pair);
}

std::string public_key_text(const noise::KeyPair& keys) { return encode_base64(keys.public_key); }

SyncResult<noise::KeyPair> derive_device_key(base::ByteView material)
{
    if (material.size() < min_key_material)
        return std::unexpected(device_key_error("host secret broker returned insufficient key material"));
    base::Sha256 hash;
    // The size counts the NUL, so 34 bytes go in ahead of the material. Another label, or another
    // order, gives a different key from the same material, and devices know this desktop by its
    // key.
    hash.update(base::ByteView(reinterpret_cast<const std::uint8_t*>(key_label), sizeof key_label));
    hash.update(material);
    base::Sha256Digest digest = hash.finish();
    // A SHA-256 digest has the 32 bytes of a Curve25519 private key, so material of any accepted
    // length passes the length check.
    auto pair = noise_static_keypair(digest);
    ::explicit_bzero(digest.data(), digest.size());
    return pair;
}

SyncResult<noise::KeyPair> device_keys(std::string_view display_name, kesto_keystore::SecretPortal& portal)
{
    auto material = portal.retrieve(display_name);
    if (!material) {
        kesto_runtime::log::Logger("ambro::sync")
            .warn("device key not retrieved", {kesto_runtime::log::field("detail", material.error())});
        return std::unexpected(no_keyring_error(material.error()));
    }
    auto keys = derive_device_key(material->view());
    // Wiped only after the derivation has read the view, and on its failure too.
    material->wipe();
    return keys;
}

SyncResult<std::filesystem::path> peers_file_path()
{
    auto state = kesto_locations::env_dir("XDG_STATE_HOME");
    if (!state) state = kesto_locations::state_dir();
    if (!state) return std::unexpected(peer_store_error("no private state directory is available"));
    return *state / "kesto-ambro" / "grayjay-peers.json";
}

DeviceSyncState start_device_sync_with(std::string_view display_name,
                                       std::shared_ptr<kesto_keystore::SecretPortal> portal,
                                       const StartOptions& options)
{
    auto path = options.peers_path ? SyncResult<std::filesystem::path>(*options.peers_path) : peers_file_path();
    if (!path) return sync_unavailable_state(path.error().text());

    auto commands = kesto_runtime::BoundedChannel<SyncCommand>::open(sync_command_capacity);
    auto events = kesto_runtime::UnboundedChannel<SyncEvent>::open();
    try {
        // The closure owns a copy of the name, since the caller's view may end before the thread
        // reads it.
        auto body = [receiver = std::make_shared<kesto_runtime::Receiver<SyncCommand>>(std::move(commands.receiver)),
                     sender = std::make_shared<kesto_runtime::Sender<SyncEvent>>(std::move(events.sender)),
                     path = *path, name = std::string(display_name), portal = std::move(portal), options]() mutable {
            // The kernel keeps 15 bytes of a name; this one says what the thread is.
            ::pthread_setname_np(::pthread_self(), std::string(worker_os_thread_name).c_str());
            auto keys = device_keys(name, *portal);
            // Gives up the worker's share of the portal now rather than when the sync ends.
            portal.reset();
            if (!keys) {
                (void)sender->send(
                    sync_event::Status{SyncStatus{SyncStatusKind::Unavailable, keys.error().text(), {}, std::nullopt}});
                return;
            }
            auto transport = std::make_unique<GrayjaySyncTransport>(*keys, name, options.transport);
            device_sync_worker_main(std::move(*receiver), std::move(*sender), path, public_key_text(*keys),
                                    std::move(transport), options.worker);
        };
        kesto_runtime::workers::spawn(std::string(worker_thread_name), std::move(body));
    } catch (const std::exception&) {
        return sync_unavailable_state("Could not start the device-sync worker.");
    }

    DeviceSyncState state;
    // Only the receiver of commands and the sender of events were moved into the closure, so these
    // two halves are still intact.
    state.commands.emplace(std::move(commands.sender));
    state.events.emplace(std::move(events.receiver));
    state.status = SyncStatus{SyncStatusKind::Ready, "Loading approved devices…", {}, std::nullopt};
    return state;
}

DeviceSyncState start_device_sync(std::string_view display_name)
{
    return start_device_sync_with(display_name, kesto_keystore::secret_service_portal());
}

} // namespace ambro::sync
