// GStreamer is opened when the engine starts rather than with the program: a library that is missing
// or lacks an entry point is refused with its name, and the engine then fails each source with it.
#include "engine_backend.hpp"
#include "gst_library.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kesto_player::engine {
namespace {

// Each row replaces one library name and leaves the others at their defaults, so the first row
// needs the real libraries on the machine and each later row has a single cause of failure.
TEST(GstLibrary, OpensEveryEntryPointOrSaysWhatIsWrong)
{
    struct Case {
        GstLibraryNames names;
        std::string error; // empty when the libraries open
    };
    const Case cases[] = {
        {{}, ""},
        {{.core = "libgstreamer-absent.so.0"}, "libgstreamer-absent.so.0 could not be loaded: "},
        {{.video = "libgstvideo-absent.so.0"}, "libgstvideo-absent.so.0 could not be loaded: "},
        // A real library without GStreamer's functions.
        {{.app = "libz.so.1"}, "libz.so.1 lacks gst_app_sink_get_type, gst_app_sink_set_callbacks"},
        {{.swscale = "libswscale-absent.so.6"}, "libswscale-absent.so.6 could not be loaded: "},
        {{.swscale = "libz.so.1"}, "libz.so.1 lacks sws_getCachedContext, sws_setColorspaceDetails"},
    };
    for (const Case& c : cases) {
        auto gst = load_gstreamer(c.names);
        // This has to be fatal: if a load fails or succeeds against the row, the branch below
        // would compare against an error text that is empty or absent.
        ASSERT_EQ(gst.has_value(), c.error.empty())
            << c.names.core << " " << c.names.app << " " << c.names.video << " " << c.names.swscale;
        if (gst) {
            // The slot is a generic parameter because entry points have different function pointer
            // types; the symbol name tells which one stayed unbound.
            auto bound = [](auto& slot, const char* symbol) { EXPECT_NE(slot, nullptr) << symbol; };
            static_cast<GstCoreLibrary&>(*gst).for_each_entry_point(bound);
            static_cast<GstAppLibrary&>(*gst).for_each_entry_point(bound);
            static_cast<GstVideoLibrary&>(*gst).for_each_entry_point(bound);
            static_cast<SwscaleLibrary&>(*gst).for_each_entry_point(bound);
        } else {
            // rfind with position 0 matches at the start alone, which makes this a prefix test.
            // What follows, such as the loader's own reason or further missing functions, is left
            // open.
            EXPECT_EQ(gst.error().rfind(c.error, 0), 0u) << gst.error();
        }
    }
}

TEST(GstLibrary, WithoutGStreamerEverySourceFailsWithTheReason)
{
    auto backend = make_starting_backend({}, {.core = "libgstreamer-absent.so.0"});
    EXPECT_EQ(backend->state(), PlaybackState::Idle);
    // Both sources go through the same backend, so the second pass shows that the reason is given
    // again on a later open and not just once.
    for (const auto& source : {MediaSource::file("/tmp/clip.mp4"), MediaSource::url("https://media.kesto.invalid/a")}) {
        backend->open(source);
        backend->play();
        // There is a single poll and no waiting: the error has to be there as soon as open and
        // play have returned.
        auto events = backend->poll_events();
        ASSERT_FALSE(events.empty());
        auto* error = std::get_if<EngineError>(&events.back());
        ASSERT_TRUE(error);
        EXPECT_EQ(error->text.rfind("playback unavailable: libgstreamer-absent.so.0 could not be loaded: ", 0), 0u)
            << error->text;
        EXPECT_EQ(backend->state(), PlaybackState::Failed);
        EXPECT_FALSE(backend->current_frame());
    }
    EXPECT_FALSE(backend->is_synthesized()) << "no made-up picture stands in for the stream";
}

} // namespace
} // namespace kesto_player::engine
