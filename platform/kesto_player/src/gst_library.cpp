/*
 * Opens the four libraries in turn and stops at the first that fails, passing its error on; the
 * tables are copied into one `GstLibrary` only once all four are bound, so callers never get a
 * partly filled one.
 */
#include "gst_library.hpp"

namespace kesto_player::engine {

std::expected<GstLibrary, std::string> load_gstreamer(const GstLibraryNames& names)
{
    using kesto_runtime::SharedLibrary;
    auto core = SharedLibrary::load<GstCoreLibrary>(names.core);
    if (!core) return std::unexpected(core.error());
    auto app = SharedLibrary::load<GstAppLibrary>(names.app);
    if (!app) return std::unexpected(app.error());
    auto video = SharedLibrary::load<GstVideoLibrary>(names.video);
    if (!video) return std::unexpected(video.error());
    auto swscale = SharedLibrary::load<SwscaleLibrary>(names.swscale);
    if (!swscale) return std::unexpected(swscale.error());
    return GstLibrary{*core, *app, *video, *swscale};
}

} // namespace kesto_player::engine
