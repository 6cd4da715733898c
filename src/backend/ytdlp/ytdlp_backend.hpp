#pragma once

#include "library/backend.hpp"
#include "library/service_endpoints.hpp"

#include <json/tree.hpp>

#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ambro::backend::ytdlp {

struct YtDlpSettings {
    // The program to run; a name is looked up on PATH.
    std::string program = "yt-dlp";
    ServiceEndpoints endpoints;
    // "Today" for the published texts.
    std::function<std::chrono::system_clock::time_point()> now = [] { return std::chrono::system_clock::now(); };
};

// The 107-character selector of the stream operation: a progressive https format first.
inline constexpr std::string_view stream_format_selector =
    "best[protocol^=https][vcodec!=none][acodec!=none]/best[ext=mp4][protocol^=https]/best[protocol^=https]/best";

// "%(a)j\t%(b)j...": each field printed as JSON, one TAB between them.
std::string print_template(std::span<const std::string_view> fields);

// What the tool prints for a missing field instead of its default "NA", which a real title or
// channel name can be: control characters no name holds.
inline constexpr std::string_view missing_placeholder = "\x1f"
                                                        "ambro:missing"
                                                        "\x1f";

// The first output line split at TABs, each part read as JSON under its field's name; a missing or
// unreadable part, and `missing_placeholder`, read as null.
json::Tree print_batch_object(std::string_view output, std::span<const std::string_view> fields);

// Runs the tool once, never with the user's own configuration (a "-f" there would change what the
// print templates read); the standard output as text, or the runner's or the tool's failure.
std::expected<std::string, api::BackendError> run_ytdlp(std::string_view program, const std::vector<std::string>& args,
                                                        std::chrono::seconds timeout);

// A catalogue read from the yt-dlp tool, one child process per call.
class YtDlpBackend final : public api::Backend {
public:
    YtDlpBackend(YtDlpSettings settings, std::string version);

    std::string_view name() const override { return name_; }
    const std::string& version() const { return version_; }

    std::expected<api::Feed, api::BackendError> search(std::string_view query) override;
    std::expected<api::Feed, api::BackendError> video(std::string_view video_id) override;
    std::expected<api::Feed, api::BackendError> channel(std::string_view channel_id) override;
    // Nothing is run: the tool lists no related videos.
    std::expected<api::Feed, api::BackendError> related(std::string_view video_id) override;
    std::expected<api::Feed, api::BackendError> trending() override;
    std::expected<api::PlaylistPage, api::BackendError> playlist(std::string_view playlist_id) override;
    std::expected<api::StreamSource, api::BackendError> resolve_stream(std::string_view video_id) override;

    // The listing URL of a channel id: a web-origin link, a "UC" id or a handle.
    std::expected<std::string, api::BackendError> channel_videos_url(std::string_view channel_id) const;
    std::expected<std::string, api::BackendError> playlist_url(std::string_view playlist_id) const;

private:
    std::expected<json::Tree, api::BackendError> listing(std::vector<std::string> args, std::chrono::seconds timeout);
    std::expected<json::Tree, api::BackendError> print_batch(std::span<const std::string_view> fields,
                                                             std::optional<std::string_view> selector, std::string url);
    std::expected<std::string, api::BackendError> watch_url(std::string_view video_id) const;

    YtDlpSettings settings_;
    std::string version_;
    std::string name_;
};

// Runs "yt-dlp --version": the backend, or "yt-dlp not runnable: {}" / "yt-dlp --version failed".
std::expected<YtDlpBackend, api::BackendError> ytdlp_version(YtDlpSettings settings = {});

} // namespace ambro::backend::ytdlp
