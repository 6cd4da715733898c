/*
 * Checks the hasher against reference digests of one repeating input pattern. The same table
 * drives the one-call test and the piecewise test, so both paths must give equal results at block,
 * chunk and subtree edges. A third test asks for more than 32 bytes of output.
 */
#include "blake3/blake3.hpp"

#include "base/hex.hpp"

#include <gtest/gtest.h>

namespace blake3 {
namespace {

// Input i % 251 for i in [0, length); digests made with Debian's b3sum 1.2.0.
base::Bytes pattern(std::size_t length)
{
    base::Bytes input(length);
    // 251 is prime, so the pattern does not line up with 64-byte blocks or 1024-byte chunks, and
    // mixing up their order would show in the digest.
    for (std::size_t i = 0; i < length; ++i) input[i] = static_cast<std::uint8_t>(i % 251);
    return input;
}

struct Vector {
    std::size_t length;
    std::string_view digest;
};

// 63 to 65 surround a full block and 1023 to 1025 a full chunk. 31744 bytes are 31 chunks; one
// more byte closes the 31st and leaves five entries on the stack, one for each set bit of 31.
constexpr Vector vectors[] = {
    {0, "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262"},
    {1, "2d3adedff11b61f14c886e35afa036736dcd87a74d27b5c1510225d0f592e213"},
    {63, "e9bc37a594daad83be9470df7f7b3798297c3d834ce80ba85d6e207627b7db7b"},
    {64, "4eed7141ea4a5cd4b788606bd23f46e212af9cacebacdc7d1f4c6dc7f2511b98"},
    {65, "de1e5fa0be70df6d2be8fffd0e99ceaa8eb6e8c93a63f2d8d1c30ecb6b263dee"},
    {1023, "10108970eeda3eb932baac1428c7a2163b0e924c9a9e25b35bba72b28f70bd11"},
    {1024, "42214739f095a406f3fc83deb889744ac00df831c10daa55189b5d121c855af7"},
    {1025, "d00278ae47eb27b34faecf67b4fe263f82d5412916c1ffd97c8cb7fb814b8444"},
    {2048, "e776b6028c7cd22a4d0ba182a8bf62205d2ef576467e838ed6f2529b85fba24a"},
    {2049, "5f4d72f40d7a5f82b15ca2b2e44b1de3c2ef86c426c95c1af0b6879522563030"},
    {3072, "b98cb0ff3623be03326b373de6b9095218513e64f1ee2edd2525c7ad1e5cffd2"},
    {3073, "7124b49501012f81cc7f11ca069ec9226cecb8a2c850cfe644e327d22d3e1cd3"},
    {4096, "015094013f57a5277b59d8475c0501042c0b642e531b0a1c8f58d2163229e969"},
    {4097, "9b4052b38f1c5fc8b1f9ff7ac7b27cd242487b3d890d15c96a1c25b8aa0fb995"},
    {8192, "aae792484c8efe4f19e2ca7d371d8c467ffb10748d8a5a1ae579948f718a2a63"},
    {8193, "bab6c09cb8ce8cf459261398d2e7aef35700bf488116ceb94a36d0f5f1b7bc3b"},
    {16384, "f875d6646de28985646f34ee13be9a576fd515f76b5b0a26bb324735041ddde4"},
    {31744, "62b6960e1a44bcc1eb1a611a8d6235b6b4b78f32e7abc4fb4c6cdcce94895c47"},
    {31745, "5c80ce0c3bbe9a6f432a1c6c2ccbde45923d23249386988a30f512d23919eb98"},
    {102400, "bc3e3d41a1146b069abffad3c0d44860cf664390afce4d9661f7902e7943e085"},
};

TEST(Blake3, MatchesReferenceDigestsAcrossChunkBoundaries)
{
    for (const auto& v : vectors) {
        EXPECT_EQ(hash_hex(pattern(v.length)), v.digest) << "length " << v.length;
    }
}

TEST(Blake3, IncrementalUpdatesInOddPiecesGiveTheSameDigest)
{
    for (const auto& v : vectors) {
        base::Bytes input = pattern(v.length);
        Hasher hasher;
        std::size_t pos = 0;
        // Steps run 1, 4, 13, 40, 121, 364, so early pieces end inside a block and later ones span
        // whole chunks. Length 0 skips the loop and finalizes a hasher that was never updated.
        for (std::size_t step = 1; pos < input.size(); step = step * 3 + 1) {
            std::size_t take = std::min(step, input.size() - pos);
            hasher.update(base::ByteView(input).subspan(pos, take));
            pos += take;
        }
        EXPECT_EQ(base::to_hex(hasher.finalize()), v.digest) << "length " << v.length;
    }
}

TEST(Blake3, ExtendedOutputMatchesReference)
{
    Hasher hasher;
    hasher.update(pattern(1025));
    // Two full 64-byte output blocks and 3 bytes, which tests the output counter and a cut last
    // block. The first 32 bytes equal the table's digest for 1025, since longer output extends the
    // shorter.
    base::Bytes out(131);
    hasher.finalize(out);
    EXPECT_EQ(base::to_hex(out),
              "d00278ae47eb27b34faecf67b4fe263f82d5412916c1ffd97c8cb7fb814b8444f4c4a22b4b399155358a994e52bf255de6003574"
              "2ec71bd08ac275a1b51cc6bfe332b0ef84b409108cda080e6269ed4b3e2c3f7d722aa4cdc98d16deb554e5627be8f955c98e1d5f"
              "9565a9194cad0c4285f93700062d9595adb992ae68ff12800ab67a");
}

} // namespace
} // namespace blake3
