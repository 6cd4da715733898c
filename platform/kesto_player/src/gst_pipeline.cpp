#include "gst_backend.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <sched.h>
#include <utility>

namespace kesto_player::engine {
namespace {

// GStreamer's entry points once it has started with the elements playback needs; why not, otherwise.
std::expected<std::shared_ptr<const GstLibrary>, std::string> start_gstreamer(const GstLibraryNames& names)
{
    auto gst = load_gstreamer(names);
    if (!gst) return std::unexpected(gst.error());
    GError* error = nullptr;
    if (!gst->init_check(nullptr, nullptr, &error)) {
        std::string why = error && error->message ? error->message : "no reason given";
        if (error) g_error_free(error);
        return std::unexpected("GStreamer did not start: " + why);
    }
    for (const char* name : {"playbin", "appsink"}) {
        GstElementFactory* factory = gst->element_factory_find(name);
        if (!factory) return std::unexpected(fmt::format("GStreamer has no {} element", name));
        gst->object_unref(factory);
    }
    return std::make_shared<const GstLibrary>(*gst);
}

// Network sources give up after the configured silence instead of waiting forever.
void on_source_setup(GstElement*, GstElement* source, gpointer data)
{
    auto seconds = *static_cast<const guint*>(data);
    GObjectClass* klass = G_OBJECT_GET_CLASS(source);
    if (g_object_class_find_property(klass, "timeout")) g_object_set(source, "timeout", seconds, nullptr);
    if (g_object_class_find_property(klass, "retries")) g_object_set(source, "retries", 1, nullptr);
}

// Decoders start a thread per processor of the machine; on fewer processors the threads only take
// turns, and each holds pictures of its own (a third more CPU for 1080p H.264 on one core).
void on_element_setup(GstElement*, GstElement* element, gpointer)
{
    GParamSpec* threads = g_object_class_find_property(G_OBJECT_GET_CLASS(element), "max-threads");
    if (!threads || G_PARAM_SPEC_VALUE_TYPE(threads) != G_TYPE_INT) return;
    cpu_set_t usable;
    CPU_ZERO(&usable);
    if (sched_getaffinity(0, sizeof usable, &usable) != 0) return;
    g_object_set(element, "max-threads", gint(std::max(1, CPU_COUNT(&usable))), nullptr);
}

constexpr guint play_flag_audio = 1u << 1;
constexpr guint play_flag_text = 1u << 2;

} // namespace

GstBackend::GstBackend(std::shared_ptr<const GstLibrary> gst, GstElement* playbin, const EngineSettings& settings)
    : gst_(std::move(gst)), playbin_(playbin), bus_(gst_->element_get_bus(playbin)),
      timeout_seconds_(std::max<guint>(1, guint((settings.network_timeout.count() + 999) / 1000))),
      sound_(std::make_shared<SoundReach>(gst_))
{
    auto channel = kesto_runtime::BoundedChannel<VideoFrame>::open(settings.frame_queue);
    frames_.emplace(std::move(channel.receiver));
    shared_ = std::make_shared<SinkShared>(gst_, std::move(channel.sender), settings.max_frame_pixels);

    GstElement* sink = make_frame_sink(*gst_, shared_);
    g_object_set(playbin_, "video-sink", sink, nullptr);

    guint flags = 0;
    g_object_get(playbin_, "flags", &flags, nullptr);
    flags &= ~play_flag_text;
    if (settings.audio == AudioOutput::None) flags &= ~play_flag_audio;
    g_object_set(playbin_, "flags", flags, nullptr);
    if (settings.audio == AudioOutput::Fake) {
        GstElement* fake = gst_->element_factory_make("fakesink", nullptr);
        g_object_set(fake, "sync", TRUE, nullptr);
        g_object_set(playbin_, "audio-sink", fake, nullptr);
    }
    // The sound is watched on its way to the sink, which playbin still picks itself once a stream
    // has sound: a sink given up front would probe the sound devices on the caller's thread.
    if (settings.audio != AudioOutput::None) {
        if (GstElement* tap = gst_->element_factory_make("identity", nullptr)) {
            watch_sound(*gst_, tap, sound_);
            g_object_set(playbin_, "audio-filter", tap, nullptr);
        }
    }
    g_signal_connect(playbin_, "source-setup", G_CALLBACK(on_source_setup), &timeout_seconds_);
    g_signal_connect(playbin_, "element-setup", G_CALLBACK(on_element_setup), nullptr);
}

std::expected<std::unique_ptr<EngineBackend>, std::string> make_gstreamer_backend(const EngineSettings& settings,
                                                                                  const GstLibraryNames& names)
{
    auto gst = start_gstreamer(names);
    if (!gst) return std::unexpected(gst.error());
    GstElement* playbin = (*gst)->element_factory_make("playbin", nullptr);
    if (!playbin) return std::unexpected(std::string("GStreamer could not make a playbin element"));
    (*gst)->object_ref_sink(playbin);
    return std::make_unique<GstBackend>(std::move(*gst), playbin, settings);
}

} // namespace kesto_player::engine
