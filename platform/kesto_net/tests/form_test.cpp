/*
 * Pins the form encoding byte by byte: letters, digits and "-._*" stay, a space becomes "+", other
 * bytes become "%XX" in upper case.
 */
#include "kesto_net/http/form.hpp"

#include <gtest/gtest.h>

namespace kesto_net::http {
namespace {

TEST(HttpForm, EncodesLikeAnHtmlForm)
{
    struct Case {
        std::string_view in;
        std::string_view out;
    };
    // The explicit length 3 keeps the leading zero byte; without it the view would be empty.
    for (auto [in, out] : {Case{"", ""}, Case{"Az09-._*", "Az09-._*"}, Case{"a b", "a+b"},
                           Case{"&=+/?#%", "%26%3D%2B%2F%3F%23%25"}, Case{"~'!", "%7E%27%21"},
                           Case{"caf\xC3\xA9", "caf%C3%A9"}, Case{std::string_view("\0\n\xFF", 3), "%00%0A%FF"},
                           Case{"[\"sponsor\",\"intro\"]", "%5B%22sponsor%22%2C%22intro%22%5D"}}) {
        EXPECT_EQ(form_encode(in), out) << in;
    }
    EXPECT_EQ(form_encode_pairs({{"videoID", "abc"}, {"a b", "c&d"}}), "videoID=abc&a+b=c%26d");
    EXPECT_EQ(form_encode_pairs({}), "");
}

} // namespace
} // namespace kesto_net::http
