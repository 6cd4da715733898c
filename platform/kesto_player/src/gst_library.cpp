#include "gst_library.hpp"

#include <kesto_runtime/shared_library.hpp>

namespace kesto_player::engine {
namespace {

std::expected<void, std::string> bind_core(GstLibrary& g, const char* library)
{
    auto binder = kesto_runtime::SharedLibrary::open(library);
    if (!binder) return std::unexpected(binder.error());
    binder->bind(g.init_check, "gst_init_check");
    binder->bind(g.filename_to_uri, "gst_filename_to_uri");
    binder->bind(g.object_ref_sink, "gst_object_ref_sink");
    binder->bind(g.object_unref, "gst_object_unref");
    binder->bind(g.mini_object_unref, "gst_mini_object_unref");
    binder->bind(g.element_factory_find, "gst_element_factory_find");
    binder->bind(g.element_factory_make, "gst_element_factory_make");
    binder->bind(g.element_get_bus, "gst_element_get_bus");
    binder->bind(g.element_get_static_pad, "gst_element_get_static_pad");
    binder->bind(g.element_set_state, "gst_element_set_state");
    binder->bind(g.element_query_position, "gst_element_query_position");
    binder->bind(g.element_query_duration, "gst_element_query_duration");
    binder->bind(g.element_seek_simple, "gst_element_seek_simple");
    binder->bind(g.bus_pop, "gst_bus_pop");
    binder->bind(g.bus_set_flushing, "gst_bus_set_flushing");
    binder->bind(g.message_parse_error, "gst_message_parse_error");
    binder->bind(g.message_parse_qos, "gst_message_parse_qos");
    binder->bind(g.message_parse_buffering, "gst_message_parse_buffering");
    binder->bind(g.message_parse_state_changed, "gst_message_parse_state_changed");
    binder->bind(g.pad_add_probe, "gst_pad_add_probe");
    binder->bind(g.event_copy_segment, "gst_event_copy_segment");
    binder->bind(g.segment_to_stream_time, "gst_segment_to_stream_time");
    binder->bind(g.caps_from_string, "gst_caps_from_string");
    binder->bind(g.sample_get_caps, "gst_sample_get_caps");
    binder->bind(g.sample_get_buffer, "gst_sample_get_buffer");
    binder->bind(g.sample_get_segment, "gst_sample_get_segment");
    binder->bind(g.buffer_new_allocate, "gst_buffer_new_allocate");
    binder->bind(g.buffer_new_wrapped_full, "gst_buffer_new_wrapped_full");
    binder->bind(g.buffer_get_size, "gst_buffer_get_size");
    binder->bind(g.structure_new, "gst_structure_new");
    binder->bind(g.structure_free, "gst_structure_free");
    return binder->finish();
}

std::expected<void, std::string> bind_app(GstLibrary& g, const char* library)
{
    auto binder = kesto_runtime::SharedLibrary::open(library);
    if (!binder) return std::unexpected(binder.error());
    binder->bind(g.app_sink_get_type, "gst_app_sink_get_type");
    binder->bind(g.app_sink_set_callbacks, "gst_app_sink_set_callbacks");
    binder->bind(g.app_sink_pull_sample, "gst_app_sink_pull_sample");
    binder->bind(g.app_sink_pull_preroll, "gst_app_sink_pull_preroll");
    return binder->finish();
}

std::expected<void, std::string> bind_video(GstLibrary& g, const char* library)
{
    auto binder = kesto_runtime::SharedLibrary::open(library);
    if (!binder) return std::unexpected(binder.error());
    binder->bind(g.video_info_from_caps, "gst_video_info_from_caps");
    binder->bind(g.video_info_set_format, "gst_video_info_set_format");
    binder->bind(g.video_info_set_interlaced_format, "gst_video_info_set_interlaced_format");
    binder->bind(g.video_info_is_equal, "gst_video_info_is_equal");
    binder->bind(g.video_frame_map, "gst_video_frame_map");
    binder->bind(g.video_frame_unmap, "gst_video_frame_unmap");
    binder->bind(g.video_converter_new, "gst_video_converter_new");
    binder->bind(g.video_converter_frame, "gst_video_converter_frame");
    binder->bind(g.video_converter_free, "gst_video_converter_free");
    binder->bind(g.video_resampler_method_get_type, "gst_video_resampler_method_get_type");
    binder->bind(g.video_dither_method_get_type, "gst_video_dither_method_get_type");
    return binder->finish();
}

} // namespace

std::expected<GstLibrary, std::string> load_gstreamer(const GstLibraryNames& names)
{
    GstLibrary g{};
    if (auto bound = bind_core(g, names.core); !bound) return std::unexpected(bound.error());
    if (auto bound = bind_app(g, names.app); !bound) return std::unexpected(bound.error());
    if (auto bound = bind_video(g, names.video); !bound) return std::unexpected(bound.error());
    return g;
}

} // namespace kesto_player::engine
