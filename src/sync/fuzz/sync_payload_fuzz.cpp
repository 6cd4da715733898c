#include "grayjay_transport.hpp"
#include "payload_records.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// Payloads and invites from a peer decode or fail cleanly; what decodes survives a round trip.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)ambro::sync::read_invite(text);
    (void)ambro::sync::read_history({data, size});
    if (auto package = ambro::sync::read_subscriptions_package({data, size})) {
        // Written once, links take the phone's form; written again, they stay as they are.
        ambro::SyncSnapshot offered;
        offered.subscriptions = ambro::sync::channel_links_from_package(*package);
        offered.removed_subscriptions = package->subscription_removals;
        auto once = ambro::sync::subscriptions_package_from(offered, 0);
        auto again =
            ambro::sync::read_subscriptions_package(base::as_bytes(ambro::sync::write_subscriptions_package(once)));
        if (!again || again->subscriptions.size() != offered.subscriptions.size()) std::abort();
        offered.subscriptions = ambro::sync::channel_links_from_package(*again);
        offered.removed_subscriptions = again->subscription_removals;
        auto twice = ambro::sync::subscriptions_package_from(offered, 0);
        if (ambro::sync::channel_links_from_package(twice) != offered.subscriptions ||
            twice.subscription_removals != once.subscription_removals)
            std::abort();
    }
    return 0;
}
