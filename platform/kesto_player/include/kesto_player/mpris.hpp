#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kesto_player::mpris {

// What the desktop shows for the current video; every text may come from the network.
struct NowPlaying {
    std::string video_id;
    std::string title;
    std::string artist;
    std::string artwork_url;

    friend bool operator==(const NowPlaying&, const NowPlaying&) = default;
};

enum class Status : std::uint8_t { Stopped, Playing, Paused };

struct PlayerStatus {
    Status status = Status::Stopped;
    std::int64_t position_ms = 0;
    std::optional<std::int64_t> duration_ms;

    friend bool operator==(const PlayerStatus&, const PlayerStatus&) = default;
};

// A request from the desktop's media controls.
struct MediaCommand {
    enum class Kind : std::uint8_t { Play, Pause, PlayPause, Stop, Next, Previous, SeekBy, SetPosition };
    Kind kind;
    std::int64_t ms = 0; // SeekBy: offset; SetPosition: target

    friend bool operator==(const MediaCommand&, const MediaCommand&) = default;
};

struct MprisOptions {
    // Appended to "org.mpris.MediaPlayer2.": letters, digits, '_' and '-', not starting with a digit.
    std::string bus_suffix;
    std::string identity;
    // The session bus when absent.
    std::optional<std::string> bus_address;
    // Told, on the bus's own thread, of every call that arrives: a UI thread that sleeps until it is
    // woken can come and pump. A plain function: it may be told after the service is gone.
    void (*on_call)() = nullptr;
};

// Publishes one player on the session bus under the media-player interfaces. Calls from the bus
// are answered only inside `pump`, on the thread that calls it (the UI thread).
class MprisService {
public:
    static std::expected<MprisService, std::string> start(const MprisOptions& options);

    MprisService(MprisService&&) noexcept;
    MprisService& operator=(MprisService&&) noexcept;
    ~MprisService();

    void set_now_playing(const NowPlaying& now_playing);
    void set_status(const PlayerStatus& status);
    const std::string& bus_name() const;

    // Serves what the bus asked since the last call; answers the commands it carried.
    std::vector<MediaCommand> pump();

    struct Impl;

private:
    explicit MprisService(std::unique_ptr<Impl> impl);

    std::unique_ptr<Impl> impl_;
};

} // namespace kesto_player::mpris
