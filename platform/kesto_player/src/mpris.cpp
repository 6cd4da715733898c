/*
 * Publishes the player on the session bus through the MPRIS interfaces and collects the commands
 * that desktop media controls send back. The owner pushes state in with `set_now_playing` and
 * `set_status`, which store it and announce what changed; property reads are answered from the
 * same stored fields. Incoming calls are not carried out here: the bus callbacks turn them into
 * `MediaCommand`s in a pending list, and `pump` lets the bus run and hands that list over. Times
 * are milliseconds inside and microseconds on the bus.
 */
#include "kesto_player/mpris.hpp"

#include <kesto_bus/session_bus.hpp>
#include <kesto_runtime/log.hpp>

#include <gio/gio.h>

#include <algorithm>
#include <cctype>
#include <utility>

namespace kesto_player::mpris {
namespace {

constexpr const char* object_path = "/org/mpris/MediaPlayer2";
constexpr const char* root_interface = "org.mpris.MediaPlayer2";
constexpr const char* player_interface = "org.mpris.MediaPlayer2.Player";
constexpr const char* no_track = "/org/mpris/MediaPlayer2/TrackList/NoTrack";

constexpr const char* introspection = R"(<node>
  <interface name="org.mpris.MediaPlayer2">
    <method name="Raise"/>
    <method name="Quit"/>
    <property name="CanQuit" type="b" access="read"/>
    <property name="CanRaise" type="b" access="read"/>
    <property name="HasTrackList" type="b" access="read"/>
    <property name="Identity" type="s" access="read"/>
    <property name="SupportedUriSchemes" type="as" access="read"/>
    <property name="SupportedMimeTypes" type="as" access="read"/>
  </interface>
  <interface name="org.mpris.MediaPlayer2.Player">
    <method name="Next"/>
    <method name="Previous"/>
    <method name="Pause"/>
    <method name="PlayPause"/>
    <method name="Stop"/>
    <method name="Play"/>
    <method name="Seek"><arg direction="in" name="Offset" type="x"/></method>
    <method name="SetPosition">
      <arg direction="in" name="TrackId" type="o"/>
      <arg direction="in" name="Position" type="x"/>
    </method>
    <method name="OpenUri"><arg direction="in" name="Uri" type="s"/></method>
    <signal name="Seeked"><arg name="Position" type="x"/></signal>
    <property name="PlaybackStatus" type="s" access="read"/>
    <property name="Rate" type="d" access="read"/>
    <property name="Metadata" type="a{sv}" access="read"/>
    <property name="Volume" type="d" access="read"/>
    <property name="Position" type="x" access="read"/>
    <property name="MinimumRate" type="d" access="read"/>
    <property name="MaximumRate" type="d" access="read"/>
    <property name="CanGoNext" type="b" access="read"/>
    <property name="CanGoPrevious" type="b" access="read"/>
    <property name="CanPlay" type="b" access="read"/>
    <property name="CanPause" type="b" access="read"/>
    <property name="CanSeek" type="b" access="read"/>
    <property name="CanControl" type="b" access="read"/>
  </interface>
</node>)";

const kesto_runtime::log::Logger& logger()
{
    static const kesto_runtime::log::Logger instance("kesto_player::mpris");
    return instance;
}

// The suffix becomes one element of a bus name, which may not start with a digit or contain a dot.
// With the 23-byte prefix, 200 bytes stay under the bus's limit of 255.
bool valid_suffix(std::string_view suffix)
{
    if (suffix.empty() || suffix.size() > 200 || std::isdigit(static_cast<unsigned char>(suffix.front()))) return false;
    return std::ranges::all_of(suffix, [](unsigned char c) { return std::isalnum(c) || c == '_' || c == '-'; });
}

std::string track_path(std::string_view video_id)
{
    if (video_id.empty()) return no_track;
    std::string path = "/org/kesto/track/";
    // Object paths allow only letters, digits and underscores between slashes, so "a-b" becomes
    // "/org/kesto/track/a_b".
    for (unsigned char c : video_id) path += std::isalnum(c) ? char(c) : '_';
    return path;
}

bool is_web_url(std::string_view url) { return url.starts_with("https://") || url.starts_with("http://"); }

const char* status_text(Status status)
{
    switch (status) {
    case Status::Playing: return "Playing";
    case Status::Paused: return "Paused";
    case Status::Stopped: break;
    }
    return "Stopped";
}

} // namespace

using kesto_bus::bus_text;

// The bus callbacks get this object as a raw pointer, so it lives on the heap, where moving the
// `MprisService` leaves its address unchanged.
struct MprisService::Impl {
    // Builds the track's dictionary from the current fields. The track id is always there, while
    // empty or unknown values leave their key out. The result is a floating reference that whoever
    // receives it takes over.
    GVariant* metadata() const
    {
        GVariantBuilder builder;
        g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&builder, "{sv}", "mpris:trackid",
                              g_variant_new_object_path(track_path(now_playing.video_id).c_str()));
        if (!now_playing.title.empty()) {
            g_variant_builder_add(&builder, "{sv}", "xesam:title",
                                  g_variant_new_string(bus_text(now_playing.title).c_str()));
        }
        if (!now_playing.artist.empty()) {
            std::string artist = bus_text(now_playing.artist);
            // The interface wants a list of artists, so the single name is sent as an array of
            // one.
            const char* artists[] = {artist.c_str(), nullptr};
            g_variant_builder_add(&builder, "{sv}", "xesam:artist", g_variant_new_strv(artists, 1));
        }
        if (is_web_url(now_playing.artwork_url)) {
            g_variant_builder_add(&builder, "{sv}", "mpris:artUrl",
                                  g_variant_new_string(bus_text(now_playing.artwork_url).c_str()));
        }
        if (status.duration_ms) {
            // A duration of 215000 ms goes out as 215000000 µs.
            g_variant_builder_add(&builder, "{sv}", "mpris:length", g_variant_new_int64(*status.duration_ms * 1000));
        }
        return g_variant_builder_end(&builder);
    }

    // Answers both bus reads and the values that `changed` announces, so the two can't disagree.
    // The final return of each branch covers the boolean properties not named before it.
    GVariant* property(std::string_view interface, std::string_view name) const
    {
        if (interface == root_interface) {
            if (name == "Identity") return g_variant_new_string(identity.c_str());
            // Empty lists match the refusal of `OpenUri`: no scheme or type can be opened from
            // outside.
            if (name == "SupportedUriSchemes" || name == "SupportedMimeTypes") return g_variant_new_strv(nullptr, 0);
            return g_variant_new_boolean(FALSE);
        }
        if (name == "PlaybackStatus") return g_variant_new_string(status_text(status.status));
        if (name == "Metadata") return metadata();
        if (name == "Position") return g_variant_new_int64(status.position_ms * 1000);
        // Equal minimum and maximum rates tell clients that the speed is fixed.
        if (name == "Rate" || name == "MinimumRate" || name == "MaximumRate" || name == "Volume") {
            return g_variant_new_double(1.0);
        }
        if (name == "CanGoNext" || name == "CanGoPrevious") return g_variant_new_boolean(FALSE);
        // Without a known duration, as in a live stream, clients are told not to seek.
        if (name == "CanSeek") return g_variant_new_boolean(status.duration_ms.has_value());
        return g_variant_new_boolean(TRUE);
    }

    // Reads the value from the stored fields, so callers must update those first. Before the bus
    // is in place it does nothing.
    void changed(const char* name)
    {
        if (!bus) return;
        GDBusConnection* connection = bus->connection();
        GVariantBuilder builder;
        g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&builder, "{sv}", name, property(player_interface, name));
        // No destination means every listener gets it. The builder is used up by the call, and the
        // null fills the list of properties announced without a value, which stays empty.
        g_dbus_connection_emit_signal(connection, nullptr, object_path, "org.freedesktop.DBus.Properties",
                                      "PropertiesChanged",
                                      g_variant_new("(sa{sv}as)", player_interface, &builder, nullptr), nullptr);
    }

    // Translates a call without queuing it; an empty result means there is nothing for the player
    // to do.
    std::optional<MediaCommand> command(std::string_view method, GVariant* parameters) const
    {
        using Kind = MediaCommand::Kind;
        if (method == "Play") return MediaCommand{Kind::Play};
        if (method == "Pause") return MediaCommand{Kind::Pause};
        if (method == "PlayPause") return MediaCommand{Kind::PlayPause};
        if (method == "Stop") return MediaCommand{Kind::Stop};
        if (method == "Next") return MediaCommand{Kind::Next};
        if (method == "Previous") return MediaCommand{Kind::Previous};
        if (method == "Seek") {
            gint64 offset_us = 0;
            g_variant_get(parameters, "(x)", &offset_us);
            // The offset may be negative to go back, and the division drops the fraction towards
            // zero: -1500 µs becomes -1 ms.
            return MediaCommand{Kind::SeekBy, offset_us / 1000};
        }
        if (method == "SetPosition") {
            const gchar* track = nullptr;
            gint64 position_us = 0;
            // The '&' borrows the track path from `parameters`, so it isn't freed and must not
            // outlive them.
            g_variant_get(parameters, "(&ox)", &track, &position_us);
            // A position meant for an earlier track is ignored, as the interface asks.
            if (track_path(now_playing.video_id) != track || position_us < 0) return std::nullopt;
            return MediaCommand{Kind::SetPosition, position_us / 1000};
        }
        return std::nullopt;
    }

    std::string name;
    std::string identity;
    NowPlaying now_playing;
    PlayerStatus status;
    // Filled by `on_method_call` and emptied by `pump`, in the order the calls arrived.
    std::vector<MediaCommand> pending;
    // Last: the connection goes first, and no call reaches the fields above once they are gone.
    std::optional<kesto_bus::SessionBus> bus;
};

namespace {

void on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar* interface, const gchar* method,
                    GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data)
{
    auto& impl = *static_cast<MprisService::Impl*>(data);
    // Each invocation takes exactly one reply, so this branch returns before the common one below.
    if (std::string_view(interface) == player_interface && std::string_view(method) == "OpenUri") {
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.NotSupported",
                                                   "opening URIs is not supported");
        return;
    }
    // `Raise` and `Quit` on the root interface queue nothing and still get their empty reply, in
    // line with `CanRaise` and `CanQuit` being false.
    if (std::string_view(interface) == player_interface) {
        if (auto command = impl.command(method, parameters)) impl.pending.push_back(*command);
    }
    // The reply confirms that the call was received, not that the player has acted on it; a stale
    // `SetPosition` gets the same one.
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar* interface, const gchar* name,
                          GError**, gpointer data)
{
    return static_cast<MprisService::Impl*>(data)->property(interface, name);
}

// The setter is null because the introspection declares every property read-only.
const GDBusInterfaceVTable vtable{on_method_call, on_get_property, nullptr, {}};

} // namespace

std::expected<MprisService, std::string> MprisService::start(const MprisOptions& options)
{
    if (!valid_suffix(options.bus_suffix)) return std::unexpected(std::string("media controls: bad bus name suffix"));
    auto impl = std::make_unique<Impl>();
    impl->name = std::string(root_interface) + "." + options.bus_suffix;
    impl->identity = bus_text(options.identity);
    // `impl` exists, with its name and identity filled in, before the bus starts, since the object
    // is registered with its address and may be asked for properties from then on.
    auto bus = kesto_bus::SessionBus::start({impl->name, options.bus_address, options.on_call},
                                            {{object_path, introspection, &vtable, impl.get()}});
    if (!bus) return std::unexpected("media controls: " + bus.error());
    impl->bus.emplace(std::move(*bus));
    logger().debug("media controls published", {kesto_runtime::log::field("name", impl->name)});
    return MprisService(std::move(impl));
}

MprisService::MprisService(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
MprisService::MprisService(MprisService&&) noexcept = default;
MprisService& MprisService::operator=(MprisService&&) noexcept = default;
// Defaulted here rather than in the class because destroying the `unique_ptr` needs the complete
// `Impl`.
MprisService::~MprisService() = default;

const std::string& MprisService::bus_name() const { return impl_->name; }

void MprisService::set_now_playing(const NowPlaying& now_playing)
{
    // Repeating the same track sends no signal, so callers may set it as often as they like.
    if (impl_->now_playing == now_playing) return;
    impl_->now_playing = now_playing;
    impl_->changed("Metadata");
}

void MprisService::set_status(const PlayerStatus& status)
{
    // Both comparisons need the old status, so they come before it is overwritten; the signals
    // come after, as they read the new one.
    bool status_changed = impl_->status.status != status.status;
    bool length_changed = impl_->status.duration_ms != status.duration_ms;
    impl_->status = status;
    if (status_changed) impl_->changed("PlaybackStatus");
    // The length is published inside the metadata. A change of position alone sends nothing:
    // clients read `Position` when they need it.
    if (length_changed) impl_->changed("Metadata");
}

std::vector<MediaCommand> MprisService::pump()
{
    // Dispatching may run `on_method_call`, so the list is taken afterwards. The exchange leaves
    // an empty one behind, and each command is handed out once.
    impl_->bus->pump();
    return std::exchange(impl_->pending, {});
}

} // namespace kesto_player::mpris
