/*
 * Checks the texts exchanged with the phone: pasted invites, state exchanges, subscription
 * packages and watch history. Invites pass through two stages, where reading settles the shape and
 * validate_device_info then judges the values. Outgoing subscriptions go from a SyncSnapshot to a
 * package and then to JSON, split into several texts when a size bound demands it. Incoming bytes
 * take the opposite way, into links and watch dates. Expected JSON is compared as exact text, so
 * member order and spacing matter here.
 */
#include "grayjay_transport.hpp"
#include "payload_records.hpp"

#include "base/base64.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace ambro::sync {
namespace {

// Encodes 32 bytes, the key length that validation accepts; a 33-byte key is refused further down.
const std::string key_text = encode_base64(base::Bytes(32, 7));

// The addresses are spliced in as raw JSON, so the caller supplies brackets and quotes and can
// pass malformed lists. The port is a plain int so that 65536 can be written as well.
std::string invite_json(std::string_view addresses = "[\"192.0.2.1\"]", int port = 12315)
{
    return "{\"publicKey\":\"" + key_text + "\",\"addresses\":" + std::string(addresses) +
           ",\"port\":" + std::to_string(port) + ",\"pairingCode\":\"271828\"}";
}

// The same invite is read as plain JSON, as bare base64 in the standard and the unpadded URL-safe
// alphabet, and as base64 behind either prefix. Each form has to give the same key, port and code.
TEST(SyncRecords, InvitesAreReadInEveryPastedForm)
{
    std::string json = invite_json();
    std::string blob = base::base64::encode(base::as_bytes(json), base::base64::Variant::Standard);
    std::string url_blob = base::base64::encode(base::as_bytes(json), base::base64::Variant::UrlSafeNoPadding);
    for (std::string text :
         {json, blob, url_blob, "grayjay://sync/" + blob, "grayjay://sync/" + url_blob, "pair:" + url_blob}) {
        SCOPED_TRACE(text);
        auto info = read_invite(text);
        ASSERT_TRUE(info) << info.error().text();
        EXPECT_EQ(info->public_key, key_text);
        EXPECT_EQ(info->port, 12315);
        EXPECT_EQ(info->pairing_code, "271828");
    }
}

TEST(SyncRecords, BadInvitesAreRefusedWithoutQuotingThem)
{
    auto no_port = read_device_info("{\"publicKey\":\"k\",\"addresses\":[]}");
    ASSERT_FALSE(no_port);
    EXPECT_EQ(no_port.error().detail, "missing field `port`");
    // With the port present the record reads, even though its address list is empty. Refusing that
    // list is left to validate_device_info, as the "[]" case below shows.
    EXPECT_TRUE(read_device_info("{\"publicKey\":\"k\",\"addresses\":[],\"port\":1}"));

    // A code given as a number must not reach the status text.
    std::string leaky = "{\"publicKey\":\"" + key_text + "\",\"addresses\":[\"a\"],\"port\":1,\"pairingCode\":987654}";
    auto refused = read_invite("grayjay://sync/" + base::base64::encode(base::as_bytes(leaky)));
    ASSERT_FALSE(refused);
    // The text is compared whole: it names the kind of failure and carries nothing from the parser
    // or the input.
    EXPECT_EQ(refused.error().text(), "pairing failed: unrecognized pairing blob: not a pairing record");
    EXPECT_EQ(refused.error().text().find("987654"), std::string::npos);

    std::string many;
    for (int i = 0; i < 33; ++i) many += std::string(i ? "," : "") + "\"10.0.0." + std::to_string(i) + "\"";
    std::string thirty_two = many.substr(0, many.rfind(','));
    // Each refused row breaks one bound: 33 addresses, none at all, an empty one, one of 256
    // characters, and ports 0 and 65536, which lie just outside 1 to 65535.
    const std::pair<std::string, bool> cases[] = {
        {invite_json("[" + thirty_two + "]"), true},
        {invite_json("[" + many + "]"), false},
        {invite_json("[]"), false},
        {invite_json("[\"\"]"), false},
        {invite_json("[\"" + std::string(256, 'h') + "\"]"), false},
        {invite_json("[\"a\"]", 0), false},
        {invite_json("[\"a\"]", 65536), false},
    };
    for (const auto& [text, valid] : cases) {
        // Taking the value directly requires the read to succeed for the bad rows too. Port 65536
        // must therefore fit the record, so that validation is what refuses it.
        auto info = read_device_info(text).value();
        auto checked = validate_device_info(info);
        EXPECT_EQ(checked.has_value(), valid) << text;
        if (!valid) {
            EXPECT_EQ(checked.error().text(), "pairing failed: pairing metadata is malformed or exceeds its bounds");
        }
    }
    // Valid base64 of 33 bytes, so the decoded length is what is wrong, not the encoding.
    SyncDeviceInfo long_key{encode_base64(base::Bytes(33, 1)), {"a"}, 1, std::nullopt};
    EXPECT_FALSE(validate_device_info(long_key));
}

// Pins the exact JSON sent out, including members that hold only a null, a zero or an empty
// object.
TEST(SyncRecords, WrittenRecordsKeepEveryField)
{
    EXPECT_EQ(write_state_exchange({"KEY=", -1, -1}),
              "{\"publicKey\":\"KEY=\",\"lastHistory\":-1,\"lastSubscription\":-1}");
    // The phone's own form: its URL, the other forms as alternatives, the name when known.
    SyncSnapshot offered;
    offered.subscriptions = {"https://youtube.com/channel/UCaaaaaaaaaaaaaaaaaaaaaa"};
    // Keyed by the same URL as the subscription, which is how the name and the handle's URL are
    // found for it.
    offered.channels["https://youtube.com/channel/UCaaaaaaaaaaaaaaaaaaaaaa"] = {"Alpha",
                                                                                {"https://youtube.com/@Alpha"}};
    offered.removed_subscriptions = {{"https://m.youtube.com/@gone/", 1700000100}};
    // The www form becomes both id value and url. The alternatives list the channel's two other
    // hosts first, then the handle on all three hosts in lower case, so "@Alpha" turns into
    // "@alpha". The second argument of subscriptions_package_from appears as creationTime.
    EXPECT_EQ(write_subscriptions_package(subscriptions_package_from(offered, 1700000000)),
              "{\"subscriptions\":[{\"channel\":{\"id\":{\"platform\":\"YouTube\",\"value\":"
              "\"https://www.youtube.com/channel/UCaaaaaaaaaaaaaaaaaaaaaa\",\"pluginId\":null,\"claimType\":0,"
              "\"claimFieldType\":-1},\"name\":\"Alpha\",\"thumbnail\":null,\"banner\":null,\"subscribers\":0,"
              "\"description\":null,\"url\":\"https://www.youtube.com/channel/UCaaaaaaaaaaaaaaaaaaaaaa\",\"links\":{},"
              "\"urlAlternatives\":[\"https://youtube.com/channel/UCaaaaaaaaaaaaaaaaaaaaaa\","
              "\"https://m.youtube.com/channel/UCaaaaaaaaaaaaaaaaaaaaaa\",\"https://www.youtube.com/@alpha\","
              "\"https://youtube.com/@alpha\",\"https://m.youtube.com/@alpha\"]},\"creationTime\":1700000000}],"
              "\"subscriptionRemovals\":{\"https://www.youtube.com/@gone\":1700000100}}");
    // Empty collections are written out, not omitted.
    EXPECT_EQ(write_subscriptions_package({}), "{\"subscriptions\":[],\"subscriptionRemovals\":{}}");
}

// Received data may lack members, which then take defaults or cost one item, but a member of the
// wrong type fails the whole read.
TEST(SyncRecords, ReceivedPackagesAndHistory)
{
    // Leaves out subscribers, creationTime and the id's value; the package still reads, and
    // subscribers comes out as 0.
    auto package = read_subscriptions_package(base::as_bytes(
        "{\"subscriptions\":[{\"channel\":{\"id\":{\"platform\":\"YouTube\"},\"name\":\"n\",\"url\":\"u1\"}}],"
        "\"subscriptionRemovals\":{\"gone\":5}}"));
    ASSERT_TRUE(package) << package.error().text();
    EXPECT_EQ(channel_links_from_package(*package), std::vector<std::string>{"u1"});
    EXPECT_EQ(package->subscriptions[0].channel.subscribers, 0);
    EXPECT_EQ(package->subscription_removals.at("gone"), 5);

    // The second item has no video and the third has a video without a url. Both are passed over,
    // leaving v1 and v2 in order.
    auto history =
        read_history(base::as_bytes("[{\"video\":{\"url\":\"v1\"}},{},{\"video\":{}},{\"video\":{\"url\":\"v2\"}}]"));
    ASSERT_TRUE(history);
    EXPECT_EQ(history_links_from_items(*history), (std::vector<std::string>{"v1", "v2"}));
    // Three wrong types, each fatal: an object in place of the list, a number in place of an item,
    // and a number in place of a video.
    EXPECT_FALSE(read_history(base::as_bytes("{\"video\":{}}")));
    EXPECT_FALSE(read_history(base::as_bytes("[1]")));
    EXPECT_FALSE(read_history(base::as_bytes("[{\"video\":3}]")));
    // Nesting is bounded by the reader: deep input fails instead of recursing without end.
    std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    EXPECT_FALSE(read_history(base::as_bytes(deep)));
}

// A list too long for one payload goes as several packages that each fit, in order, and read
// back to the whole; the removals go once, with the first.
TEST(SyncRecords, ALongListGoesAsSeveralPackagesThatEachFit)
{
    SyncSnapshot snapshot;
    // Links are already in the www form that the package uses for its url, so those read back can
    // be compared with the snapshot unchanged. The zero-padded numbers give entries of equal
    // length, UC000 to UC036.
    for (int i = 0; i < 37; ++i)
        snapshot.subscriptions.push_back(fmt::format("https://www.youtube.com/channel/UC{:03}", i));
    snapshot.removed_subscriptions["https://youtube.com/channel/UCgone"] = 7;
    SyncSubscriptionsPackage whole = subscriptions_package_from(snapshot, 1700000000);
    // Its length sets the bounds below, so they follow any change in the written form.
    const std::string one = write_subscriptions_package(whole);
    struct Case {
        const char* name;
        std::size_t bound;
        std::size_t parts; // 0: as many as the halving takes, at least four
    };
    // The bound is inclusive: the exact size stays one package, and one byte less halves it into
    // two. At a quarter of the size, fewer than four packages could not hold everything. At 10
    // bytes no subscription fits, and splitting stops at one per package, which gives 37.
    const Case cases[] = {
        {"fits", one.size(), 1},
        {"a byte over", one.size() - 1, 2},
        {"a quarter", one.size() / 4, 0},
        {"below one subscription", 10, 37},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        auto parts = write_subscriptions_packages(whole, each.bound);
        if (each.parts)
            ASSERT_EQ(parts.size(), each.parts);
        else
            ASSERT_GE(parts.size(), 4u);
        if (each.parts == 1) {
            EXPECT_EQ(parts[0], one);
        }
        std::vector<std::string> links;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            // Packages of a single subscription cannot be split further and exceed the bound of
            // 10, so that case skips the size check.
            if (each.bound >= 100) {
                EXPECT_LE(parts[i].size(), each.bound);
            }
            auto read = read_subscriptions_package(base::as_bytes(parts[i]));
            ASSERT_TRUE(read) << read.error().text();
            EXPECT_FALSE(read->subscriptions.empty()) << "the phone refuses a package without subscriptions";
            // One removal was put in, so the first package holds one and the later ones none.
            EXPECT_EQ(read->subscription_removals.size(), i == 0 ? 1u : 0u);
            for (const std::string& link : channel_links_from_package(*read)) links.push_back(link);
        }
        // Equality with the source list shows that splitting loses, repeats and reorders nothing.
        EXPECT_EQ(links, snapshot.subscriptions);
    }
}

// The phone's history items carry the date of watching; a date in a form other than whole
// seconds is dropped without costing the item or the list.
TEST(SyncRecords, PulledHistoryKeepsTheDatesOfWatching)
{
    // Only v1 has usable dates. The others hold a string, a number in exponent form, a value
    // beyond the signed 64-bit maximum of about 9.2e18, and no date at all. The last item has a
    // date but no video, so it yields no link.
    auto history = read_history(base::as_bytes(R"([{"video":{"url":"v1"},"position":30,"date":1700000300},)"
                                               R"({"video":{"url":"v2"},"date":"2023-11-14"},)"
                                               R"({"video":{"url":"v3"},"date":1.5e9},)"
                                               R"({"video":{"url":"v4"},"date":99999999999999999999},)"
                                               R"({"video":{"url":"v5"}},)"
                                               R"({"video":{"url":"v1"},"date":1600000000},)"
                                               R"({"date":1700000000}])"));
    ASSERT_TRUE(history) << history.error().text();
    SyncSnapshot pulled;
    // An entry left from earlier, which must be gone afterwards: the pulled history replaces the
    // map instead of adding to it.
    pulled.watched_at["stale"] = 1;
    set_pulled_history(pulled, *history);
    // Repeated viewings stay in the list, so v1 appears twice, in the order received.
    EXPECT_EQ(pulled.history, (std::vector<std::string>{"v1", "v2", "v3", "v4", "v5", "v1"}));
    // Of v1's two dates 1700000300 stands; the older 1600000000, though listed later, does not
    // overwrite it.
    EXPECT_EQ(pulled.watched_at, (std::map<std::string, std::int64_t>{{"v1", 1700000300}}));
}

} // namespace
} // namespace ambro::sync
