#include "peer_store.hpp"

#include "kesto_safewrite/safewrite.hpp"
#include "test_support/files.hpp"
#include "test_support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

namespace ambro::sync {
namespace {

PeerRecord record(std::string id, std::vector<std::string> addresses = {"192.0.2.1"})
{
    PeerRecord peer;
    peer.id = id;
    peer.name = "Grayjay " + id.substr(0, 8);
    peer.descriptor = PeerDescriptor{id, std::move(addresses), 12315};
    peer.approved_at = 1700000000;
    return peer;
}

std::string file_with(std::size_t count, std::vector<std::string> addresses = {"192.0.2.1"})
{
    std::vector<PeerRecord> peers;
    for (std::size_t i = 0; i < count; ++i) peers.push_back(record("peer-" + std::to_string(i), addresses));
    return peer_store_text(peers);
}

TEST(PeerStore, LoadRefusesWhatItCannotTrust)
{
    test_support::TempDir dir;
    std::vector<std::string> thirty_three(33, "10.0.0.1");
    const std::pair<std::string, std::string> cases[] = {
        {"{\"version\":2,\"peers\":[]}", "peer store error: unsupported peer store version"},
        {file_with(65), "peer store error: peer store exceeds its structural bounds"},
        {file_with(1, thirty_three), "peer store error: peer store exceeds its structural bounds"},
        {file_with(1, {""}), "peer store error: peer store exceeds its structural bounds"},
        {"{\"version\":1}", "peer store error: missing field `peers`"},
        {"[1,[{\"id\":5}]]", "peer store error: invalid type: integer `5`, expected a string"},
        {"{\"version\":1,\"peers\":7}", "peer store error: invalid type: integer `7`, expected a sequence"},
    };
    for (const auto& [content, error] : cases) {
        test_support::write_file(dir / "peers.json", content);
        auto loaded = load_peer_store(dir / "peers.json");
        ASSERT_FALSE(loaded) << content.substr(0, 80);
        EXPECT_EQ(loaded.error().text().substr(0, error.size()), error);
    }
    EXPECT_TRUE(load_peer_store(dir / "absent.json").value().empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "absent.json"));
    EXPECT_EQ(load_peer_store(dir.path()).error().text(), "peer store error: invalid peer store");
    // 32 addresses and 64 records are within bounds.
    test_support::write_file(dir / "peers.json", file_with(64, std::vector<std::string>(32, "10.0.0.1")));
    EXPECT_EQ(load_peer_store(dir / "peers.json").value().size(), 64u);
}

TEST(PeerStore, SizeLimitIsCheckedBeforeReading)
{
    test_support::TempDir dir;
    std::string text = "{\"version\":1,\"peers\":[]}";
    text.resize(max_peer_store_bytes, ' ');
    test_support::write_file(dir / "peers.json", text);
    EXPECT_TRUE(load_peer_store(dir / "peers.json").value().empty());
    text.push_back(' ');
    test_support::write_file(dir / "peers.json", text);
    EXPECT_EQ(load_peer_store(dir / "peers.json").error().text(), "peer store error: invalid peer store");
}

TEST(PeerStore, RecordsRoundTripWithDefaultsAndNulls)
{
    test_support::TempDir dir;
    auto path = dir / "state" / "kesto-ambro" / "grayjay-peers.json";
    ASSERT_TRUE(save_peer_store(path, {}));
    EXPECT_EQ(test_support::read_file(path), "{\n  \"version\": 1,\n  \"peers\": []\n}");
    EXPECT_EQ(test_support::mode_of(path.parent_path()) & 0777, 0700u);
    EXPECT_EQ(test_support::mode_of(path) & 0777, 0600u);

    PeerRecord full = record("abc");
    full.pending_approval = true;
    full.revoked_at = 5;
    full.last_sync_at = 6;
    full.last_error = "transport error: io: x";
    std::vector<PeerRecord> peers{record("first"), full};
    ASSERT_TRUE(save_peer_store(path, peers));
    std::string text = test_support::read_file(path);
    EXPECT_NE(text.find("\"revoked_at\": null,\n      \"last_sync_at\": null,\n      \"last_error\": null"), std::string::npos);
    EXPECT_EQ(load_peer_store(path).value(), peers);

    test_support::write_file(path, "{\"version\":1,\"peers\":[{\"id\":\"i\",\"name\":\"n\",\"descriptor\":{\"public_key\":"
                                   "\"i\",\"addresses\":[],\"port\":1},\"approved_at\":3}]}");
    PeerRecord minimal = load_peer_store(path).value().at(0);
    EXPECT_FALSE(minimal.pending_approval);
    EXPECT_FALSE(minimal.revoked_at || minimal.last_sync_at || minimal.last_error);

    // A non-empty folder where the file should be makes the final rename fail.
    auto blocked = dir / "blocked" / "grayjay-peers.json";
    std::filesystem::create_directories(blocked / "inside");
    auto failed = save_peer_store(blocked, peers);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().text().rfind("peer store error: ", 0), 0u);
}

} // namespace
} // namespace ambro::sync
