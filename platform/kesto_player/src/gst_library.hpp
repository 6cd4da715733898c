#pragma once

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <kesto_runtime/shared_library.hpp>

extern "C" {
#include <libswscale/swscale.h>
#include <libswscale/version_major.h>
}

#include <expected>
#include <string>

namespace kesto_player::engine {

// GStreamer's entry points, and the scaler's below, opened when the engine starts (after the
// window's first frame) rather than when the program does: its libraries bring a dozen more (orc,
// libdw, libunwind, libelf) that the dynamic loader would otherwise map and relocate before a
// window can show anything. The macros of GStreamer's headers that call into it (type checks,
// `*_unref`) are not used with it.
#define KESTO_GST_CORE_ENTRY_POINTS(X)                                                                                 \
    X(init_check, gst_init_check)                                                                                      \
    X(filename_to_uri, gst_filename_to_uri)                                                                            \
    X(object_ref_sink, gst_object_ref_sink)                                                                            \
    X(object_unref, gst_object_unref)                                                                                  \
    X(mini_object_unref, gst_mini_object_unref)                                                                        \
    X(element_factory_find, gst_element_factory_find)                                                                  \
    X(element_factory_make, gst_element_factory_make)                                                                  \
    X(element_get_bus, gst_element_get_bus)                                                                            \
    X(element_get_static_pad, gst_element_get_static_pad)                                                              \
    X(element_set_state, gst_element_set_state)                                                                        \
    X(element_query_position, gst_element_query_position)                                                              \
    X(element_query_duration, gst_element_query_duration)                                                              \
    X(element_seek_simple, gst_element_seek_simple)                                                                    \
    X(bus_pop, gst_bus_pop)                                                                                            \
    X(bus_set_flushing, gst_bus_set_flushing)                                                                          \
    X(message_parse_error, gst_message_parse_error)                                                                    \
    X(message_parse_qos, gst_message_parse_qos)                                                                        \
    X(message_parse_buffering, gst_message_parse_buffering)                                                            \
    X(message_parse_state_changed, gst_message_parse_state_changed)                                                    \
    X(pad_add_probe, gst_pad_add_probe)                                                                                \
    X(event_copy_segment, gst_event_copy_segment)                                                                      \
    X(segment_to_stream_time, gst_segment_to_stream_time)                                                              \
    X(caps_from_string, gst_caps_from_string)                                                                          \
    X(sample_get_caps, gst_sample_get_caps)                                                                            \
    X(sample_get_buffer, gst_sample_get_buffer)                                                                        \
    X(sample_get_segment, gst_sample_get_segment)

#define KESTO_GST_APP_ENTRY_POINTS(X)                                                                                  \
    X(app_sink_get_type, gst_app_sink_get_type)                                                                        \
    X(app_sink_set_callbacks, gst_app_sink_set_callbacks)                                                              \
    X(app_sink_pull_sample, gst_app_sink_pull_sample)                                                                  \
    X(app_sink_pull_preroll, gst_app_sink_pull_preroll)

#define KESTO_GST_VIDEO_ENTRY_POINTS(X)                                                                                \
    X(video_info_from_caps, gst_video_info_from_caps)                                                                  \
    X(video_frame_map, gst_video_frame_map)                                                                            \
    X(video_frame_unmap, gst_video_frame_unmap)

// The scaler that turns the decoder's pictures into the window's pixels at the drawn size in one
// vectorised pass (GStreamer's own converter scales byte by byte, and in two passes).
#define KESTO_SWSCALE_ENTRY_POINTS(X)                                                                                  \
    X(sws_cached_context, sws_getCachedContext)                                                                        \
    X(sws_set_colorspace, sws_setColorspaceDetails)                                                                    \
    X(sws_coefficients, sws_getCoefficients)                                                                           \
    X(sws_run, sws_scale)                                                                                              \
    X(sws_free, sws_freeContext)

#define KESTO_STRINGIFY_VALUE(x) #x
#define KESTO_STRINGIFY(x) KESTO_STRINGIFY_VALUE(x)

// One table per library, each bound from its own.
struct GstCoreLibrary {
    KESTO_ENTRY_POINTS(KESTO_GST_CORE_ENTRY_POINTS)
};
struct GstAppLibrary {
    KESTO_ENTRY_POINTS(KESTO_GST_APP_ENTRY_POINTS)
};
struct GstVideoLibrary {
    KESTO_ENTRY_POINTS(KESTO_GST_VIDEO_ENTRY_POINTS)
};

struct SwscaleLibrary {
    KESTO_ENTRY_POINTS(KESTO_SWSCALE_ENTRY_POINTS)

    // `context`, or a new one in its place (it is freed) when it was made for other sizes, formats or
    // flags, reading the samples through `colorspace`'s matrix (SWS_CS_*) in the source's range and
    // writing in the output's; null when the scaler could not make one.
    SwsContext* context_for(SwsContext* context, int width, int height, AVPixelFormat format, int out_width,
                            int out_height, AVPixelFormat out_format, int flags, int colorspace, bool full_range,
                            bool out_full_range) const
    {
        context = sws_cached_context(context, width, height, format, out_width, out_height, out_format, flags, nullptr,
                                     nullptr, nullptr);
        if (!context) return nullptr;
        const int* matrix = sws_coefficients(colorspace);
        sws_set_colorspace(context, matrix, full_range ? 1 : 0, matrix, out_full_range ? 1 : 0, 0, 1 << 16, 1 << 16);
        return context;
    }
};

struct GstLibrary : GstCoreLibrary, GstAppLibrary, GstVideoLibrary, SwscaleLibrary {
    // What `gst_*_unref` of the headers does for buffers, caps, samples and messages.
    template <class MiniObject>
    void unref(MiniObject* object) const
    {
        mini_object_unref(GST_MINI_OBJECT_CAST(object));
    }
};

// The libraries by the names the loader opens them under.
struct GstLibraryNames {
    const char* core = "libgstreamer-1.0.so.0";
    const char* app = "libgstapp-1.0.so.0";
    const char* video = "libgstvideo-1.0.so.0";
    // The major version of the headers built against: the one whose calls and pixel formats these are.
    const char* swscale = "libswscale.so." KESTO_STRINGIFY(LIBSWSCALE_VERSION_MAJOR);
};

// The entry points of the four libraries, or which of them one lacks, or why one could not be
// opened. Opened libraries stay open: GStreamer's plugins and objects outlive any caller.
std::expected<GstLibrary, std::string> load_gstreamer(const GstLibraryNames& names = {});

} // namespace kesto_player::engine
