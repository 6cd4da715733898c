/*
 * Runs check_source over web addresses and file paths and looks at whether each is accepted, not
 * at the reason for a refusal. Addresses are judged by their text, with no server started, while
 * paths are judged against a real temporary directory.
 */
#include "kesto_player/media_source.hpp"

#include <test_support/files.hpp>
#include <test_support/temp_dir.hpp>

#include <gtest/gtest.h>

namespace kesto_player::engine {
namespace {

TEST(MediaSourceTest, OnlyWebUrlsWithAHostOpen)
{
    struct Case {
        const char* url;
        bool opens;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080/clip.mp4", true},
        {"HTTPS://media.example/v?id=1", true},
        {"https://user@host/x", true},
        {"file:///etc/passwd", false},
        {"ftp://host/clip.mp4", false},
        {"rtsp://host/stream", false},
        {"javascript:alert(1)", false},
        {"/tmp/clip.mp4", false},
        {"", false},
        {"http://", false},
        {"https:///path", false},
        {"http://host/a b", false},
        {"http://host/a\r\nX-Injected: 1", false},
        {"httpx://host/", false},
    };
    for (const auto& c : cases) {
        // A failed expectation does not stop the loop, so one run lists every address that is
        // judged wrongly.
        EXPECT_EQ(check_source(MediaSource::url(c.url)).has_value(), c.opens) << c.url;
    }
}

TEST(MediaSourceTest, FilesMustBeAbsoluteAndRegular)
{
    test_support::TempDir dir;
    // The content is plain text on purpose: acceptance must not depend on the file being playable.
    test_support::write_file(dir / "clip.mp4", "not really a clip");
    EXPECT_TRUE(check_source(MediaSource::file((dir / "clip.mp4").string())));
    EXPECT_FALSE(check_source(MediaSource::file("clip.mp4")));
    // The directory exists and its path is absolute, so this is the case for the regular-file
    // rule.
    EXPECT_FALSE(check_source(MediaSource::file(dir.path().string())));
    EXPECT_FALSE(check_source(MediaSource::file((dir / "missing.mp4").string())));
    EXPECT_FALSE(check_source(MediaSource::file("")));
}

} // namespace
} // namespace kesto_player::engine
