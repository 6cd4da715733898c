#include "library/channel_reference.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ambro {
namespace {

const std::string id = "UCaaaaaaaaaaaaaaaaaaaaaa";

struct KeyCase {
    std::string text;
    std::optional<std::string> link_key;  // `channel_link_key`: what device sync keys a link by
    std::optional<std::string> stored;    // `canonical_share_link`: how a pulled link is stored
    std::optional<std::string> entry_key; // `subscription_entry_key`: what a stored entry names
};

// Every form either side writes of one channel meets in one key; bare ids name their channel as
// entries, not as links; handles are one channel whatever their case; other sites, pages and junk
// name none. Pulled links are stored only in the strict https form, their rest as the phone wrote it.
TEST(ChannelReference, FormsAndTheirKeys)
{
    const std::string long_rest(233, 'a');
    const KeyCase cases[] = {
        {"https://www.youtube.com/channel/" + id, "channel/" + id, "https://youtube.com/channel/" + id,
         "channel/" + id},
        {"https://youtube.com/channel/" + id + "/", "channel/" + id, "https://youtube.com/channel/" + id + "/",
         "channel/" + id},
        {"http://m.youtube.com/channel/" + id + "/videos?x=1", "channel/" + id, std::nullopt, std::nullopt},
        {"https://youtube.com//channel/" + id + "#top", "channel/" + id, "https://youtube.com//channel/" + id + "#top",
         "channel/" + id},
        {id, std::nullopt, std::nullopt, "channel/" + id},
        {"UCshort", std::nullopt, std::nullopt, std::nullopt},
        {" https://WWW.YouTube.com/@Alpha\n", "@alpha", std::nullopt, std::nullopt},
        {" https://www.youtube.com/@Alpha\n", "@alpha", "https://youtube.com/@Alpha", "@alpha"},
        {"https://m.youtube.com/@alpha#top", "@alpha", "https://youtube.com/@alpha#top", "@alpha"},
        {"@Alpha", std::nullopt, std::nullopt, std::nullopt},
        {"https://youtube.com/c/Alpha", "c/Alpha", "https://youtube.com/c/Alpha", "c/Alpha"},
        {"https://youtube.com/user/alpha", "user/alpha", "https://youtube.com/user/alpha", "user/alpha"},
        {"https://example.com/@alpha", std::nullopt, std::nullopt, std::nullopt},
        {"https://youtube.com.evil/@a", std::nullopt, std::nullopt, std::nullopt},
        {"https://youtube.com/watch?v=abc", std::nullopt, "https://youtube.com/watch?v=abc", std::nullopt},
        {"https://youtube.com/@", std::nullopt, "https://youtube.com/@", std::nullopt},
        {"https://youtube.com/channel/", std::nullopt, "https://youtube.com/channel/", std::nullopt},
        {"https://youtube.com/", std::nullopt, std::nullopt, std::nullopt},
        {"youtube.com/@alpha", std::nullopt, std::nullopt, std::nullopt},
        {"https://youtube.com/@a\x01", std::nullopt, std::nullopt, std::nullopt},
        {"https://youtube.com/@a?" + long_rest, "@a", std::nullopt, std::nullopt},
        {"https://youtube.com/" + std::string(232, 'a'), std::nullopt, "https://youtube.com/" + std::string(232, 'a'),
         std::nullopt},
        {"https://youtube.com/@" + std::string(232, 'a'), std::nullopt, std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt, std::nullopt},
        {"not a channel", std::nullopt, std::nullopt, std::nullopt},
    };
    const ServiceEndpoints endpoints;
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(channel_link_key(c.text), c.link_key);
        EXPECT_EQ(canonical_share_link(c.text, endpoints), c.stored);
        EXPECT_EQ(subscription_entry_key(c.text, endpoints), c.entry_key);
    }
}

// The configured web hosts take the place of the service's public ones.
TEST(ChannelReference, ConfiguredHosts)
{
    ServiceEndpoints endpoints;
    endpoints.web_host = "video.example";
    endpoints.web_host_www = "www.video.example";
    endpoints.web_host_mobile = "m.video.example";
    EXPECT_EQ(channel_link_key("https://www.video.example/@Alpha", endpoints), "@alpha");
    EXPECT_EQ(channel_link_key("https://www.youtube.com/@Alpha", endpoints), std::nullopt);
    EXPECT_EQ(canonical_share_link("https://m.video.example/@Alpha", endpoints), "https://video.example/@Alpha");
    EXPECT_EQ(subscription_entry_key("https://video.example/channel/" + id, endpoints), "channel/" + id);
    EXPECT_EQ(subscription_entry_key("https://youtube.com/channel/" + id, endpoints), std::nullopt);
}

} // namespace
} // namespace ambro
