/*
 * Checks how the paired-device file is loaded, saved and merged, through load_peer_store,
 * save_peer_store and merge_peer_records. The load and save tests work on real files in a
 * temporary folder, placed there by a save or written as raw text when the saver would not produce
 * them. A load reports trouble at two levels: a failed result, or a loaded store whose damage
 * field is set. What the reader does not understand travels in the store's rest member, which has
 * to be handed back to the save to survive.
 */
#include "peer_store.hpp"

#include "kesto_safewrite/safewrite.hpp"
#include "test_support/files.hpp"
#include "test_support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

namespace ambro::sync {
namespace {

// The id also serves as the descriptor's key and supplies the name, so it is copied rather than
// moved. Only eight characters of it enter the name: "peer-0" gives "Grayjay peer-0" whole. The
// merge test relies on the fixed approval time when it picks a later revocation.
PeerRecord record(std::string id, std::vector<std::string> addresses = {"192.0.2.1"})
{
    PeerRecord peer;
    peer.id = id;
    peer.name = "Grayjay " + id.substr(0, 8);
    peer.descriptor = PeerDescriptor{id, std::move(addresses), 12315};
    peer.approved_at = 1700000000;
    return peer;
}

// Renders the text without saving it, so a test can put a file on disk that breaks the reader's
// limits. The numbered ids keep the records distinct, which leaves the count or the addresses as
// the reason for one being set aside.
std::string file_with(std::size_t count, std::vector<std::string> addresses = {"192.0.2.1"})
{
    std::vector<PeerRecord> peers;
    for (std::size_t i = 0; i < count; ++i) peers.push_back(record("peer-" + std::to_string(i), addresses));
    return peer_store_text(peers);
}

struct LoadCase {
    std::string content;
    std::size_t peers;    // records read
    std::size_t left_out; // records set aside as unreadable
    // Start of the expected damage text; empty when the file must load without damage.
    std::optional<std::string> damage;
    std::optional<std::uint64_t> newer_version = std::nullopt;
};

// What a load takes from each kind of file: records that read are used and the rest set aside,
// a file that is no peers file is damage, a newer version's is read as far as it can be.
TEST(PeerStore, LoadTakesWhatItCanTrust)
{
    test_support::TempDir dir;
    // One address more than the 32 that a row below accepts.
    std::vector<std::string> thirty_three(33, "10.0.0.1");
    // The rows sit on both sides of each limit: of 65 records 64 are read and one is set aside,
    // and 32 addresses pass where 33 cost the record. In the row with 5 and {"id":"x"} neither
    // entry is a full record, so both are left out, yet the file itself is not damaged.
    const LoadCase cases[] = {
        {"{\"version\":2,\"peers\":[]}", 0, 0, std::nullopt, 2},
        {file_with(65), 64, 1, std::nullopt},
        {file_with(1, thirty_three), 0, 1, std::nullopt},
        {file_with(1, {""}), 0, 1, std::nullopt},
        {file_with(64, std::vector<std::string>(32, "10.0.0.1")), 64, 0, std::nullopt},
        {"{\"version\":1,\"peers\":[5,{\"id\":\"x\"}]}", 0, 2, std::nullopt},
        {"{\"version\":1}", 0, 0, "peer store error: missing field `peers`"},
        {"[1,[{\"id\":5}]]", 0, 0, "peer store error: not a list of paired devices"},
        {"{\"version\":1,\"peers\":7}", 0, 0, "peer store error: the list of devices is not a list"},
        {"{\"version\":0,\"peers\":[]}", 0, 0, "peer store error: unsupported peer store version"},
        {"{\"version\":1,\"peers\":[", 0, 0, "peer store error: "},
    };
    for (const LoadCase& each : cases) {
        SCOPED_TRACE(each.content.substr(0, 80));
        test_support::write_file(dir / "peers.json", each.content);
        auto loaded = load_peer_store(dir / "peers.json");
        ASSERT_TRUE(loaded) << loaded.error().text();
        EXPECT_EQ(loaded->peers.size(), each.peers);
        EXPECT_EQ(loaded->left_out, each.left_out);
        // The records set aside are kept, not just counted, so a later save can write them back.
        EXPECT_EQ(loaded->rest.unreadable.size(), each.left_out);
        EXPECT_EQ(loaded->newer_version, each.newer_version);
        // Stops the test on a mismatch, because the next line dereferences the damage.
        ASSERT_EQ(loaded->damage.has_value(), each.damage.has_value());
        if (each.damage) EXPECT_TRUE(loaded->damage->text().starts_with(*each.damage)) << loaded->damage->text();
        // Nothing was saved in this folder, so there is no earlier copy to fall back to, even for
        // the damaged rows.
        EXPECT_FALSE(loaded->from_previous);
    }
    EXPECT_TRUE(load_peer_store(dir / "absent.json").value().peers.empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "absent.json"));
    // A folder at the path fails the load itself, unlike unreadable content, which loads with
    // damage set.
    EXPECT_EQ(load_peer_store(dir.path()).error().text(), "peer store error: invalid peer store");
}

// A file cut short reads as the copy kept before its last write.
TEST(PeerStore, ACutFileFallsBackToItsPreviousCopy)
{
    test_support::TempDir dir;
    auto path = dir / "peers.json";
    ASSERT_TRUE(save_peer_store(path, {record("first")}));
    // The second save turns the first one's content into the previous copy, which is why only
    // "first" comes back below.
    ASSERT_TRUE(save_peer_store(path, {record("first"), record("second")}));
    std::string text = test_support::read_file(path);
    // Losing the last ten bytes removes the closing brace, so the text no longer parses.
    test_support::write_file(path, text.substr(0, text.size() - 10));
    auto loaded = load_peer_store(path).value();
    // Damage stays reported even though the fallback supplied the records.
    EXPECT_TRUE(loaded.damage);
    EXPECT_TRUE(loaded.from_previous);
    ASSERT_EQ(loaded.peers.size(), 1u);
    EXPECT_EQ(loaded.peers[0].id, "first");
}

// The limit is inclusive: a file of exactly max_peer_store_bytes loads, and one byte more is
// damage.
TEST(PeerStore, SizeLimitIsCheckedBeforeReading)
{
    test_support::TempDir dir;
    std::string text = "{\"version\":1,\"peers\":[]}";
    // Trailing spaces are valid JSON whitespace, so the padding changes the size and nothing else.
    text.resize(max_peer_store_bytes, ' ');
    test_support::write_file(dir / "peers.json", text);
    auto exact = load_peer_store(dir / "peers.json").value();
    EXPECT_TRUE(exact.peers.empty());
    EXPECT_FALSE(exact.damage);
    text.push_back(' ');
    test_support::write_file(dir / "peers.json", text);
    EXPECT_EQ(load_peer_store(dir / "peers.json").value().damage->text(), "peer store error: invalid peer store");
}

TEST(PeerStore, RecordsRoundTripWithDefaultsAndNulls)
{
    test_support::TempDir dir;
    // Neither folder level exists yet; the save has to create both.
    auto path = dir / "state" / "kesto-ambro" / "grayjay-peers.json";
    ASSERT_TRUE(save_peer_store(path, {}));
    EXPECT_EQ(test_support::read_file(path), "{\n  \"version\": 1,\n  \"peers\": []\n}");
    // The mask keeps the permission bits and drops the file type that a mode can also carry.
    EXPECT_EQ(test_support::mode_of(path.parent_path()) & 0777, 0700u);
    EXPECT_EQ(test_support::mode_of(path) & 0777, 0600u);

    // Sets each optional field, while record("first") leaves them unset, so one round trip covers
    // both forms.
    PeerRecord full = record("abc");
    full.pending_approval = true;
    full.revoked_at = 5;
    full.last_sync_at = 6;
    full.last_error = "transport error: io: x";
    std::vector<PeerRecord> peers{record("first"), full};
    ASSERT_TRUE(save_peer_store(path, peers));
    std::string text = test_support::read_file(path);
    // Unset values are written as explicit nulls rather than omitted.
    EXPECT_NE(text.find("\"revoked_at\": null,\n      \"last_sync_at\": null,\n      \"last_error\": null"),
              std::string::npos);
    EXPECT_EQ(load_peer_store(path).value().peers, peers);

    // Leaves out the optional members to show that they are not required. The empty address list
    // is accepted too, although the table above sets aside a record whose single address is empty.
    test_support::write_file(path,
                             "{\"version\":1,\"peers\":[{\"id\":\"i\",\"name\":\"n\",\"descriptor\":{\"public_key\":"
                             "\"i\",\"addresses\":[],\"port\":1},\"approved_at\":3}]}");
    PeerRecord minimal = load_peer_store(path).value().peers.at(0);
    EXPECT_FALSE(minimal.pending_approval);
    EXPECT_FALSE(minimal.revoked_at || minimal.last_sync_at || minimal.last_error);

    // A non-empty folder where the file should be makes the final rename fail.
    auto blocked = dir / "blocked" / "grayjay-peers.json";
    std::filesystem::create_directories(blocked / "inside");
    auto failed = save_peer_store(blocked, peers);
    ASSERT_FALSE(failed);
    // Searching backwards from position 0 can only match at the start, so this tests for the
    // prefix.
    EXPECT_EQ(failed.error().text().rfind("peer store error: ", 0), 0u);
}

// What a newer writer added is written back as it was read, digit for digit: a number too long
// for a double keeps every digit, wherever it stands.
TEST(PeerStore, UnknownMembersKeepTheirText)
{
    test_support::TempDir dir;
    auto path = dir / "grayjay-peers.json";
    // Thirty digits, more than a double or a 64-bit integer can hold exactly.
    const std::string big = "123456789012345678901234567890";
    // Puts unknown members at each level: in the descriptor, in the record and at the top. The
    // second entry has a number as its id, so it is kept whole as an unreadable record.
    test_support::write_file(path, R"({"version":1,"peers":[{"id":"a","name":"A","descriptor":{"public_key":"a",)"
                                   R"("addresses":["192.0.2.1"],"port":1,"weight":)" +
                                       big + R"(},"approved_at":1,"score":1.50,"tags":[)" + big +
                                       R"(,"x\"y"]},{"id":7,"serial":)" + big + R"(}],"epoch":)" + big + "}");
    auto loaded = load_peer_store(path);
    ASSERT_TRUE(loaded);
    // Passing rest is what carries the unknown members and the unreadable record into the new
    // file.
    ASSERT_TRUE(save_peer_store(path, loaded->peers, loaded->rest));
    std::string text = test_support::read_file(path);
    // The writer sets its own space after a member's name, but the value keeps its source text:
    // 1.50 keeps its trailing zero, and the array and the unreadable record gain no spaces.
    for (const std::string& kept :
         std::vector<std::string>{R"("weight": )" + big, R"("score": 1.50)", R"("tags": [)" + big + R"(,"x\"y"])",
                                  R"({"id":7,"serial":)" + big + "}", R"("epoch": )" + big})
        EXPECT_NE(text.find(kept), std::string::npos) << kept << "\n" << text;
    auto again = load_peer_store(path);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->rest, loaded->rest) << "and read back the same";
}

// Two windows on one peers file: records only the other saved are added, and of a record both
// hold the later approval or revocation stands, with the later of the two last syncs.
TEST(PeerStore, AMergeKeepsBothWindowsDecisions)
{
    PeerRecord revoked_there = record("shared");
    // A hundred seconds after the approval time that record() gives to both copies.
    revoked_there.revoked_at = 1700000100;
    revoked_there.last_sync_at = 1700000050;
    PeerRecord synced_here = record("shared");
    synced_here.last_sync_at = 1700000200;
    PeerRecord paired_there = record("other");
    LoadedPeerStore saved;
    saved.peers = {revoked_there, paired_there};
    // Unknown fields are filed under the record's id, so adding "other" has to bring its entry
    // along.
    saved.rest.record_fields["other"] = {{"colour", R"("blue")"}};
    std::vector<PeerRecord> mine{synced_here, record("mine")};
    PeerFileRest rest;
    // Changes mine and rest in place; saved is the other window's side.
    merge_peer_records(mine, rest, saved);
    // Guards the indexing below. The records already held keep their order, and the added one
    // follows them.
    ASSERT_EQ(mine.size(), 3u);
    EXPECT_EQ(mine[0].revoked_at, 1700000100) << "the revocation there is newer than the approval here";
    EXPECT_EQ(mine[0].last_sync_at, 1700000200);
    EXPECT_EQ(mine[1].id, "mine");
    EXPECT_EQ(mine[2].id, "other");
    EXPECT_EQ(rest.record_fields.at("other").at("colour"), R"("blue")");
}

} // namespace
} // namespace ambro::sync
