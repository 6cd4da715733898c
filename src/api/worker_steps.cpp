#include "api/worker_steps.hpp"

#include <base/unicode.hpp>

#include <unordered_map>
#include <unordered_set>

namespace ambro::api {
namespace {

std::string normalised_name(std::string_view name) { return base::unicode::to_lower(base::unicode::trim(name)); }

} // namespace

void fill_channel_avatars(std::vector<Video>& videos, const std::vector<Video>& known_videos,
                          const std::vector<Channel>& known_channels)
{
    std::unordered_map<std::string, std::string> by_id;
    std::unordered_map<std::string, std::string> by_name;
    auto remember = [&](const std::string& id, const std::string& name, const std::string& avatar) {
        if (avatar.empty()) return;
        if (!id.empty()) by_id.try_emplace(id, avatar);
        by_name.try_emplace(normalised_name(name), avatar);
    };
    for (const Video& video : known_videos) remember(video.channel_id, video.channel_name, video.channel_avatar_url);
    for (const Channel& channel : known_channels) remember(channel.id, channel.name, channel.avatar_url);

    for (Video& video : videos) {
        if (!video.channel_avatar_url.empty()) continue;
        if (auto found = by_id.find(video.channel_id); found != by_id.end()) {
            video.channel_avatar_url = found->second;
        } else if (auto named = by_name.find(normalised_name(video.channel_name)); named != by_name.end()) {
            video.channel_avatar_url = named->second;
        }
    }
}

std::vector<Video> without_repeated_ids(std::vector<Video> videos)
{
    std::unordered_set<std::string> seen;
    std::vector<Video> out;
    out.reserve(videos.size());
    for (Video& video : videos) {
        if (seen.insert(video.id).second) out.push_back(std::move(video));
    }
    return out;
}

std::string stream_host(std::string_view url)
{
    url = url.substr(0, url.find('?'));
    std::size_t scheme = url.find("://");
    if (scheme == std::string_view::npos) return "stream";
    url.remove_prefix(scheme + 3);
    return std::string(url.substr(0, url.find('/')));
}

} // namespace ambro::api
