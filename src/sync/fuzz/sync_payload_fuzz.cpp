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
        auto links = ambro::sync::channel_links_from_package(*package);
        std::string written = ambro::sync::write_subscriptions_package(ambro::sync::subscriptions_from_links(links, 0));
        auto again = ambro::sync::read_subscriptions_package(base::as_bytes(written));
        if (!again || ambro::sync::channel_links_from_package(*again) != links) std::abort();
    }
    return 0;
}
