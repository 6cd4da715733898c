#include "library/channel_reference.hpp"
#include "library/model.hpp"
#include "library/subscription_entries.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace ambro {
namespace {

const std::string id = "UCaaaaaaaaaaaaaaaaaaaaaa";

struct KeyCase {
    std::string text;
    std::optional<std::string> link_key;  // `channel_link_key`: what device sync keys a link by
    std::optional<std::string> stored;    // `canonical_share_link`: how a pulled link is stored
    std::optional<std::string> entry_key; // `channel_reference_key`: what an entry or link names
};

// Every form either side writes of one channel meets in one key; bare ids name their channel as
// entries, not as links; handles are one channel whatever their case; other sites, pages and junk
// name none, and any other bare word is taken for an id. Pulled links are stored only in the strict
// https form, their rest as the phone wrote it.
TEST(ChannelReference, FormsAndTheirKeys)
{
    const std::string long_rest(233, 'a');
    const KeyCase cases[] = {
        {"https://www.youtube.com/channel/" + id, "channel/" + id, "https://youtube.com/channel/" + id,
         "channel/" + id},
        {"https://youtube.com/channel/" + id + "/", "channel/" + id, "https://youtube.com/channel/" + id + "/",
         "channel/" + id},
        {"http://m.youtube.com/channel/" + id + "/videos?x=1", "channel/" + id, std::nullopt, "channel/" + id},
        {"https://youtube.com//channel/" + id + "#top", "channel/" + id, "https://youtube.com//channel/" + id + "#top",
         "channel/" + id},
        {id, std::nullopt, std::nullopt, "channel/" + id},
        {"UCshort", std::nullopt, std::nullopt, "channel/UCshort"},
        {" https://WWW.YouTube.com/@Alpha\n", "@alpha", std::nullopt, "@alpha"},
        {" https://www.youtube.com/@Alpha\n", "@alpha", "https://youtube.com/@Alpha", "@alpha"},
        {"https://m.youtube.com/@alpha#top", "@alpha", "https://youtube.com/@alpha#top", "@alpha"},
        {"@Alpha", std::nullopt, std::nullopt, "@alpha"},
        {"/c/Alpha", std::nullopt, std::nullopt, "c/Alpha"},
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
        {"https://youtube.com/@a?" + long_rest, "@a", std::nullopt, "@a"},
        {"https://youtube.com/" + std::string(232, 'a'), std::nullopt, "https://youtube.com/" + std::string(232, 'a'),
         std::nullopt},
        {"https://youtube.com/@" + std::string(232, 'a'), std::nullopt, std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt, std::nullopt},
        {"   ", std::nullopt, std::nullopt, std::nullopt},
        {"not a channel", std::nullopt, std::nullopt, "channel/not a channel"},
    };
    const ServiceEndpoints endpoints;
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(channel_link_key(c.text), c.link_key);
        EXPECT_EQ(canonical_share_link(c.text, endpoints), c.stored);
        EXPECT_EQ(channel_reference_key(c.text, endpoints), c.entry_key);
    }
}

// The configured web hosts name channels besides the service's public ones, under which phones
// name them whatever this program is pointed at; a pulled link is stored under the configured one.
TEST(ChannelReference, ConfiguredHosts)
{
    ServiceEndpoints endpoints;
    endpoints.web_host = "video.example";
    endpoints.web_host_www = "www.video.example";
    endpoints.web_host_mobile = "m.video.example";
    EXPECT_EQ(channel_link_key("https://www.video.example/@Alpha", endpoints), "@alpha");
    EXPECT_EQ(channel_link_key("https://www.youtube.com/@Alpha", endpoints), "@alpha");
    EXPECT_EQ(channel_link_key("https://www.video.example/@Alpha"), std::nullopt);
    EXPECT_EQ(canonical_share_link("https://m.video.example/@Alpha", endpoints), "https://video.example/@Alpha");
    EXPECT_EQ(channel_reference_key("https://video.example/channel/" + id, endpoints), "channel/" + id);
    EXPECT_EQ(channel_reference_key("https://youtube.com/channel/" + id, endpoints), "channel/" + id);
}

struct MatchCase {
    std::string entry;
    std::string channel_id;
    bool names; // the model shows the channel subscribed through this entry, and a click removes it
};

// The model's matcher against the sync worker's key, over every form either side meets: an
// entry names a channel exactly when its key is that of the channel's id or handle. A link the
// worker keys to a channel names that channel to the model, whatever host form, scheme, case or
// tail it has; ids keep their case, handles do not; a handle of an odd form names only its own
// channel; other sites, odd bytes and overlong keys name none.
TEST(ChannelReference, TheModelMatchesEntriesAsTheSyncWorkerKeysThem)
{
    const std::string a = "UCaaaaaaaaaaaaaaaaaaaaaa"; // handle "@Alpha"
    const std::string b = "UCbbbbbbbbbbbbbbbbbbbbbb"; // a stub: its handle is its id
    const std::string g = "UCgggggggggggggggggggggg"; // handle given as a link
    const std::string d = "UCdddddddddddddddddddddd"; // handle given as a legacy path
    const std::string u = "UCuuuuuuuuuuuuuuuuuuuuuu"; // no record
    const std::string lower_a = "ucaaaaaaaaaaaaaaaaaaaaaa";
    const std::string lower_b = "ucbbbbbbbbbbbbbbbbbbbbbb";
    const MatchCase cases[] = {
        // Ids, bare or in a link, in any host form.
        {a, a, true},
        {" " + a + " ", a, true},
        {lower_a, a, false},
        {lower_b, b, false},
        {u, u, true},
        {"https://youtube.com/channel/" + a, a, true},
        {"https://www.youtube.com/channel/" + a + "/videos?x=1", a, true},
        {"http://m.youtube.com//channel/" + u + "#top", u, true},
        {"https://youtube.com/channel/" + a + "x", a, false},
        {"https://youtube.com/channel/", a, false},
        // Handles, bare or in a link.
        {"@alpha", a, true},
        {"@ALPHA", a, true},
        {"https://youtube.com/@Alpha/", a, true},
        {"https://www.youtube.com/@alpha", a, true},
        {"https://M.YouTube.com/@alpha?si=share", a, true},
        {"HTTP://youtube.com/@alpha", a, true},
        {"  https://youtube.com/@alpha ", a, true},
        {"https://youtube.com/@alpha?" + std::string(300, 'q'), a, true},
        {"https://youtube.com/@alphabet", a, false},
        {"https://youtube.com/user/alpha", a, false},
        {"https://youtube.com/alpha", a, false},
        {"@al pha", a, false},
        {"https://youtube.com/@" + std::string(240, 'a'), a, false},
        // Other sites and schemes.
        {"https://example.com/@alpha", a, false},
        {"https://youtube.com.evil/@alpha", a, false},
        {"ftp://youtube.com/@alpha", a, false},
        {"youtube.com/@alpha", a, false},
        // A handle given as a link names its channel, not every link.
        {"https://youtube.com/@gamma", g, true},
        {"https://youtube.com/@other", g, false},
        {"https://youtube.com/watch?v=x", g, false},
        // A legacy path names its channel, case kept as the service's paths are; not every path.
        {"https://youtube.com/c/Delta", d, true},
        {"/c/Delta", d, true},
        {"https://youtube.com/c/delta", d, false},
        {"/anything", d, false},
        {"", a, false},
        {"   ", a, false},
    };
    AmbroModel model = empty_model();
    Channel alpha{.id = a, .name = "Alpha", .handle = "@Alpha"};
    Channel stub{.id = b, .name = "Beta", .handle = b};
    Channel gamma{.id = g, .name = "Gamma", .handle = "https://www.youtube.com/@Gamma"};
    Channel delta{.id = d, .name = "Delta", .handle = "/c/Delta"};
    model.fetched.channels = {alpha, stub, gamma, delta};
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.entry + " / " + c.channel_id);
        model.library.subscriptions = {"other", c.entry};
        EXPECT_EQ(is_subscribed(model.library, model.fetched, c.channel_id), c.names);
        EXPECT_EQ(subscription_entry_for(model.library, model.fetched, c.channel_id),
                  c.names ? std::optional<std::string_view>(c.entry) : std::nullopt);
        EXPECT_EQ(SubscriptionIndex(model.library, model.fetched).is_subscribed(c.channel_id), c.names);
        if (c.names) {
            EXPECT_EQ(subscribed_channel_id(model.library, model.fetched, c.entry), c.channel_id);
            EXPECT_EQ(SubscriptionIndex(model.library, model.fetched).channel_of(c.entry), c.channel_id);
        }
        // What the sync worker keys a link by names the same channel.
        if (c.entry.contains("://")) {
            const Channel* channel = model.fetched.channel_by_id(c.channel_id);
            std::vector<std::optional<std::string>> keys{"channel/" + c.channel_id};
            if (channel) keys.push_back(channel_link_key("https://youtube.com/" + channel->handle));
            if (channel && channel->handle.contains("://")) keys.push_back(channel_link_key(channel->handle));
            auto key = channel_link_key(c.entry);
            EXPECT_EQ(key && std::ranges::find(keys, key) != keys.end(), c.names) << key.value_or("no key");
        }
    }
}

} // namespace
} // namespace ambro
