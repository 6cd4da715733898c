/*
 * Checks the digest and text-encoding helpers against fixed expected values: SHA-256, FNV-1a,
 * Base64 and hex. The SHA-256 test runs its cases in one call, in uneven pieces and on a hasher
 * that has already finished, so the incremental path must agree with the one-shot one. UUIDs are
 * random, so their test looks at shape and distinctness instead of values.
 */
#include "base/base64.hpp"
#include "base/fnv.hpp"
#include "base/hex.hpp"
#include "base/sha256.hpp"
#include "base/uuid.hpp"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

namespace base {
namespace {

TEST(Digest, Sha256KnownVectors)
{
    const std::pair<std::string, std::string_view> cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // 56 bytes: the length no longer fits the block it ends in.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqr"
         "stu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& [text, digest] : cases) {
        EXPECT_EQ(to_hex(sha256(text)), digest) << text.size();
        // Fed in uneven pieces, across block boundaries.
        Sha256 pieces;
        // The step runs 1, 8, 57, 7, 50, 89 and stays within 1 to 131, so the loop moves on each
        // time. `at` advances before the step changes, and substr clips the last piece.
        for (std::size_t at = 0, step = 1; at < text.size(); at += step, step = step * 7 % 131 + 1)
            pieces.update(as_bytes(std::string_view(text).substr(at, step)));
        EXPECT_EQ(to_hex(pieces.finish()), digest) << text.size();
        // A finished hasher starts again empty.
        pieces.update(as_bytes(text));
        EXPECT_EQ(to_hex(pieces.finish()), digest) << text.size();
    }
}

TEST(Digest, FnvKnownVectors)
{
    // Also proves that the hash works in constant expressions; empty input gives the FNV-1a offset
    // basis.
    static_assert(fnv1a_64("") == 0xcbf29ce484222325ull);
    EXPECT_EQ(fnv1a_64("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(fnv1a_32("a"), 0xe40c292cu);
    EXPECT_EQ(fnv1a_64("foobar"), 0x85944171f73967e8ull);
}

TEST(Digest, Base64Variants)
{
    // The first two 6-bit groups are 62 and 63, where the alphabets differ, and the one byte left
    // over after three needs two padding characters.
    const Bytes data{0xfb, 0xff, 0x00, 0x61};
    const std::pair<base64::Variant, std::string_view> cases[] = {
        {base64::Variant::Standard, "+/8AYQ=="},
        {base64::Variant::StandardNoPadding, "+/8AYQ"},
        {base64::Variant::UrlSafe, "-_8AYQ=="},
        {base64::Variant::UrlSafeNoPadding, "-_8AYQ"},
    };
    for (const auto& [variant, text] : cases) {
        EXPECT_EQ(base64::encode(data, variant), text);
        auto decoded = base64::decode(text, variant);
        // Ends the test on failure, since the next line dereferences the result.
        ASSERT_TRUE(decoded.has_value()) << text;
        EXPECT_EQ(*decoded, data);
    }
    EXPECT_FALSE(base64::decode("+/8AYQ", base64::Variant::Standard).has_value());
    EXPECT_FALSE(base64::decode("-_8AYQ==", base64::Variant::Standard).has_value());
    EXPECT_FALSE(base64::decode("ab$c", base64::Variant::StandardNoPadding).has_value());
}

TEST(Digest, HexRoundTripAndErrors)
{
    EXPECT_EQ(from_hex("00ffA1").value(), (Bytes{0x00, 0xff, 0xa1}));
    // Odd length fails even when the digits are good.
    EXPECT_FALSE(from_hex("abc").has_value());
    EXPECT_FALSE(from_hex("zz").has_value());
}

TEST(Digest, UuidV4Forms)
{
    std::set<std::string> seen;
    for (int i = 0; i < 16; ++i) {
        std::string simple = uuid::v4_simple();
        ASSERT_EQ(simple.size(), 32u);
        // The high half of byte 6 is the version digit; two hyphens before it move it to index 14
        // in the long form.
        EXPECT_EQ(simple[12], '4');
        EXPECT_TRUE(from_hex(simple).has_value());
        seen.insert(simple);
    }
    EXPECT_EQ(seen.size(), 16u);
    std::string hyphenated = uuid::v4();
    ASSERT_EQ(hyphenated.size(), 36u);
    EXPECT_EQ(hyphenated[8], '-');
    EXPECT_EQ(hyphenated[14], '4');
}

} // namespace
} // namespace base
