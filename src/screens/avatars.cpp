// Creator avatars.
#include "screens/builders.hpp"

namespace ambro::screens {

ChannelAvatar channel_avatar_for(const Images& images, const FetchedData& fetched, std::string_view channel_id,
                                 std::string_view name, float size)
{
    // The lookup gives null for a channel without a record; the picture address is then empty,
    // while `name` comes from the caller in either case.
    const Channel* channel = fetched.channel_by_id(channel_id);
    return ChannelAvatar(images, channel ? channel->avatar_url : std::string(), name, size);
}

ChannelAvatar initials_avatar(std::string_view name) { return ChannelAvatar(std::nullopt, std::string(), name, 36); }

} // namespace ambro::screens
