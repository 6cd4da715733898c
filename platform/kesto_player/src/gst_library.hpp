#pragma once

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <expected>
#include <string>

namespace kesto_player::engine {

// GStreamer's entry points, opened when the engine starts (after the window's first frame) rather
// than when the program does: its libraries bring a dozen more (orc, libdw, libunwind, libelf) that
// the dynamic loader would otherwise map and relocate before a window can show anything. The
// macros of GStreamer's headers that call into it (type checks, `*_unref`) are not used with it.
struct GstLibrary {
    // libgstreamer
    decltype(&::gst_init_check) init_check;
    decltype(&::gst_filename_to_uri) filename_to_uri;
    decltype(&::gst_object_ref_sink) object_ref_sink;
    decltype(&::gst_object_unref) object_unref;
    decltype(&::gst_mini_object_unref) mini_object_unref;
    decltype(&::gst_element_factory_find) element_factory_find;
    decltype(&::gst_element_factory_make) element_factory_make;
    decltype(&::gst_element_get_bus) element_get_bus;
    decltype(&::gst_element_get_static_pad) element_get_static_pad;
    decltype(&::gst_element_set_state) element_set_state;
    decltype(&::gst_element_query_position) element_query_position;
    decltype(&::gst_element_query_duration) element_query_duration;
    decltype(&::gst_element_seek_simple) element_seek_simple;
    decltype(&::gst_bus_pop) bus_pop;
    decltype(&::gst_bus_set_flushing) bus_set_flushing;
    decltype(&::gst_message_parse_error) message_parse_error;
    decltype(&::gst_message_parse_qos) message_parse_qos;
    decltype(&::gst_message_parse_buffering) message_parse_buffering;
    decltype(&::gst_message_parse_state_changed) message_parse_state_changed;
    decltype(&::gst_pad_add_probe) pad_add_probe;
    decltype(&::gst_event_copy_segment) event_copy_segment;
    decltype(&::gst_segment_to_stream_time) segment_to_stream_time;
    decltype(&::gst_caps_from_string) caps_from_string;
    decltype(&::gst_sample_get_caps) sample_get_caps;
    decltype(&::gst_sample_get_buffer) sample_get_buffer;
    decltype(&::gst_sample_get_segment) sample_get_segment;
    decltype(&::gst_buffer_new_allocate) buffer_new_allocate;
    decltype(&::gst_buffer_new_wrapped_full) buffer_new_wrapped_full;
    decltype(&::gst_buffer_get_size) buffer_get_size;
    decltype(&::gst_structure_new) structure_new;
    decltype(&::gst_structure_free) structure_free;
    // libgstapp
    decltype(&::gst_app_sink_get_type) app_sink_get_type;
    decltype(&::gst_app_sink_set_callbacks) app_sink_set_callbacks;
    decltype(&::gst_app_sink_pull_sample) app_sink_pull_sample;
    decltype(&::gst_app_sink_pull_preroll) app_sink_pull_preroll;
    // libgstvideo
    decltype(&::gst_video_info_from_caps) video_info_from_caps;
    decltype(&::gst_video_info_set_format) video_info_set_format;
    decltype(&::gst_video_info_set_interlaced_format) video_info_set_interlaced_format;
    decltype(&::gst_video_info_is_equal) video_info_is_equal;
    decltype(&::gst_video_frame_map) video_frame_map;
    decltype(&::gst_video_frame_unmap) video_frame_unmap;
    decltype(&::gst_video_converter_new) video_converter_new;
    decltype(&::gst_video_converter_frame) video_converter_frame;
    decltype(&::gst_video_converter_free) video_converter_free;
    decltype(&::gst_video_resampler_method_get_type) video_resampler_method_get_type;
    decltype(&::gst_video_dither_method_get_type) video_dither_method_get_type;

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
};

// The entry points of the three libraries, or which of them one lacks, or why one could not be
// opened. Opened libraries stay open: GStreamer's plugins and objects outlive any caller.
std::expected<GstLibrary, std::string> load_gstreamer(const GstLibraryNames& names = {});

} // namespace kesto_player::engine
