#include "probes/short_url.hpp"

#include <gtest/gtest.h>

namespace ambro::probes {
namespace {

TEST(ShortUrl, DropsTheQueryAndCutsAt72Bytes)
{
    const std::string base = "https://i.example.test/";                 // 23 bytes
    const std::string to72 = base + std::string(72 - base.size(), 'a'); // exactly 72
    struct Case {
        std::string url;
        std::string expected;
    };
    const Case cases[] = {
        {"", "<none>"},
        {"?only=query", ""},
        {"https://i.example.test/a.jpg?sqp=x&rs=y", "https://i.example.test/a.jpg"},
        {to72, to72},
        {to72 + "?q=1", to72},
        {to72 + "b", to72 + "…"},
        {to72 + "bcd?x=" + std::string(100, 'z'), to72 + "…"},
        // A character that ends exactly at byte 72 is kept whole and the cut is clean.
        {base + std::string(72 - base.size() - 2, 'a') + "é" + "tail",
         base + std::string(72 - base.size() - 2, 'a') + "é…"},
        // Byte 72 inside a character: the whole part stays.
        {base + std::string(72 - base.size() - 1, 'a') + "é" + "tail?x",
         base + std::string(72 - base.size() - 1, 'a') + "étail…"},
        {base + std::string(72 - base.size() - 2, 'a') + "€" + "t",
         base + std::string(72 - base.size() - 2, 'a') + "€t…"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(short_url(c.url), c.expected);
    }
}

} // namespace
} // namespace ambro::probes
