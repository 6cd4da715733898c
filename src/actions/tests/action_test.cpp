/*
 * Tests the small pure helpers around actions: comment keys, reply ids, thumbnail addresses, the
 * collaborative flag and debug text. Most cases compare with literal strings, and the reply id is
 * also recomputed by a hash loop written out in the test.
 */
#include "actions/action.hpp"
#include "library/model.hpp"
#include "library/service_endpoints.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace ambro {
namespace {

TEST(ActionKeysTest, CommentKeyAndReplyId)
{
    EXPECT_EQ(comment_key("abc", 3), "abc#3");
    EXPECT_EQ(comment_key("abc", UINT64_MAX), "abc#18446744073709551615");

    std::string with_separator = reply_id_for("abc#0", "");
    // Six characters of "reply-" plus 16 hex digits, zero-padded so that the length never varies.
    EXPECT_EQ(with_separator.size(), 22u);
    EXPECT_TRUE(with_separator.starts_with("reply-"));
    // FNV-1a 64 of "abc#0" followed by the byte 0xFF, computed independently.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    // The bytes must be unsigned: a signed 0xFF would widen to all ones and flip the upper bits of
    // the hash.
    for (unsigned char byte : std::string("abc#0\xff")) {
        hash ^= byte;
        hash *= 0x100000001b3ull;
    }
    EXPECT_EQ(with_separator, fmt::format("reply-{:016x}", hash));
    // Joined directly, both pairs would read "abc#0hi" and share one id.
    EXPECT_NE(reply_id_for("abc#0", "hi"), reply_id_for("abc#0h", "i")) << "the separator keeps key and text apart";
    EXPECT_EQ(reply_id_for("k", "same"), reply_id_for("k", "same"));
}

TEST(ActionKeysTest, DefaultThumbnailUrl)
{
    // An empty id gives no address at all, rather than one with a gap in its path.
    EXPECT_EQ(default_thumbnail_url(""), "");
    EXPECT_EQ(default_thumbnail_url("abc"), "https://i.ytimg.com/vi/abc/hqdefault.jpg");
    ServiceEndpoints loopback;
    loopback.image_origin = "http://127.0.0.1:9";
    EXPECT_EQ(default_thumbnail_url("abc", loopback), "http://127.0.0.1:9/vi/abc/hqdefault.jpg");
    EXPECT_EQ(canonical_link_prefix(ServiceEndpoints{}), "https://youtube.com/");
}

TEST(ActionKeysTest, CollaborativeVariants)
{
    EXPECT_TRUE(is_collaborative(action::AddToQueue{"v"}));
    EXPECT_TRUE(is_collaborative(action::SetQueueMembership{"v", false}));
    EXPECT_TRUE(is_collaborative(action::ReplyToComment{}));
    EXPECT_TRUE(is_collaborative(action::SetCommentReply{}));
    EXPECT_FALSE(is_collaborative(action::SetVideoLiked{"v", true}));
    EXPECT_FALSE(is_collaborative(action::CyclePreferredQuality{}));
}

TEST(ActionKeysTest, DebugText)
{
    EXPECT_EQ(debug_text(AmbroAction{action::CyclePreferredQuality{}}), "CyclePreferredQuality");
    EXPECT_EQ(debug_text(AmbroAction{action::SetVideoLiked{"a\"b", true}}),
              R"(SetVideoLiked { video_id: "a\"b", liked: true })");
    EXPECT_EQ(debug_text(AmbroAction{action::SetSponsorCategory{SponsorCategory::MusicOfftopic, SponsorMode::Show}}),
              "SetSponsorCategory { category: MusicOfftopic, mode: Show }");
    EXPECT_EQ(debug_text(AmbroOperation{operation::Navigate{route::Search{"q"}}}),
              R"(Navigate { route: Search("q") })");
    EXPECT_EQ(debug_text(AmbroOperation{operation::Navigate{route::Queue{}}}), "Navigate { route: Queue }");
    // An invite is a secret, so its text must not reach debug output.
    EXPECT_EQ(debug_text(AmbroOperation{operation::PairDevice{"secret-invite"}}), "PairDevice { invite: <redacted> }");
}

} // namespace
} // namespace ambro
