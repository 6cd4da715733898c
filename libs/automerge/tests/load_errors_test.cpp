/*
 * Feeds altered and hand-written chunks to Document::load and load_incremental, and pins the error
 * code for each kind of bad input along with what a refusal must leave untouched. The inputs come
 * from sample_document, which builds a chunk with this library, or from hex constants. Where a
 * test has to reach a check that lies behind the checksum, it changes the contents and then calls
 * fix_checksum. Several tests go from load through save to a second load, to show that accepted
 * bytes come back as they were. The expected codes also pin the order of the checks, since some
 * inputs break more than one rule.
 */
#include "automerge/document.hpp"
#include "automerge/transaction.hpp"

#include "byte_reader.hpp"
#include "chunk.hpp"

#include "base/hex.hpp"
#include "base/sha256.hpp"

#include <gtest/gtest.h>

namespace automerge {
namespace {

// Made by the reference library: a document and a change holding a list [1, 2] under "x".
constexpr const char* list_document =
    "856f4a8341fc33440081010102aaaa01b4f4a1c5e94a0643d3462f781c4c3683517bc7137f1bdc0ec546da6acd167b81060102030213"
    "022302400256020c010402041104130515052102230234024204560457028001027f007f017f037f007f007f07000102000001020100"
    "027f0000017e00027f017800020300030101027f0202017f0002140102030000";
constexpr const char* counter_change =
    "856f4a838af36f1f01210002aaaa0101000000061503340142025602570170027f0178017f017f18037f00";

// The two-byte actor matters: the tests that alter a head count on an actor list of exactly four
// bytes (count, length, two actor bytes). A longer actor would move the head and need another
// offset there.
base::Bytes sample_document()
{
    Document document(*ActorId::from_hex("aaaa"));
    auto tx = document.transaction();
    auto map = tx.put_object(ObjId::root(), "owner_history", ObjType::Map).value();
    (void)tx.put(map, "entries", std::string("{\"present\":true}"));
    (void)tx.put(ObjId::root(), "flag", true);
    (void)tx.commit({"saved", 0});
    return document.save();
}

// A chunk starts with four magic bytes, four checksum bytes and a type byte, nine in all, then the
// length of its contents as a ULEB128 number of varying size. That number has to be read to find
// where the contents begin: a length of 44 takes one byte and gives 10, a length of 200 takes two
// and gives 11. The chunk must have its whole header.
std::size_t contents_offset(const base::Bytes& chunk)
{
    detail::ByteReader reader(base::ByteView(chunk).subspan(9));
    (void)reader.uleb();
    return 9 + reader.position();
}

// Rewrites a chunk's checksum to match its (changed) contents.
void fix_checksum(base::Bytes& chunk)
{
    std::size_t header = contents_offset(chunk);
    std::size_t length = chunk.size() - header;
    // The hash covers the type byte, the length and the contents, but not the magic or the
    // checksum itself. The length is taken from the buffer's size, so the buffer must hold exactly
    // one chunk with nothing after it.
    base::Bytes hashed{chunk[8]};
    detail::write_uleb(hashed, length);
    hashed.insert(hashed.end(), chunk.begin() + static_cast<std::ptrdiff_t>(header), chunk.end());
    auto digest = base::sha256(hashed);
    // Just the first four bytes of the digest are stored, at offsets 4 to 7.
    std::copy(digest.begin(), digest.begin() + 4, chunk.begin() + 4);
}

TEST(AutomergeLoadErrors, BadInputIsRefusedWithAClearError)
{
    base::Bytes valid = sample_document();
    base::Bytes bad_checksum = valid;
    bad_checksum[5] ^= 0x01;
    base::Bytes bad_contents = valid;
    // The stored checksum stays as it was, so the checksum has to report this, whatever the
    // altered byte would mean when parsed.
    bad_contents[bad_contents.size() - 3] ^= 0x40;
    base::Bytes wrong_heads = valid;
    // The first head follows the actor list "01 02 aaaa" and the head count.
    wrong_heads[contents_offset(valid) + 4 + 1] ^= 0x01;
    fix_checksum(wrong_heads);
    base::Bytes trailing = valid;
    // Input may hold several chunks in a row, so a byte after a complete chunk has to begin
    // another magic. Zero does not, hence NotAutomerge.
    trailing.push_back(0x00);
    base::Bytes unknown_type = valid;
    // The checksum covers the type byte and is not recomputed here, so getting Malformed instead
    // of ChecksumMismatch shows that the type is checked first.
    unknown_type[8] = 7;

    struct Case {
        const char* name;
        base::Bytes bytes;
        ErrorCode code;
    };
    // Empty input counts as not being a document, while the bare magic is recognised and then
    // found too short. The truncated row lacks just its last byte: its checksum could not match
    // either, so Truncated shows that the length is checked before the checksum.
    const std::vector<Case> cases{
        {"empty", {}, ErrorCode::NotAutomerge},
        {"garbage", base::Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, ErrorCode::NotAutomerge},
        {"magic only", base::Bytes{0x85, 0x6f, 0x4a, 0x83}, ErrorCode::Truncated},
        {"truncated", base::Bytes(valid.begin(), valid.end() - 1), ErrorCode::Truncated},
        {"checksum", bad_checksum, ErrorCode::ChecksumMismatch},
        {"contents", bad_contents, ErrorCode::ChecksumMismatch},
        {"heads", wrong_heads, ErrorCode::HeadsMismatch},
        {"trailing byte", trailing, ErrorCode::NotAutomerge},
        {"chunk type", unknown_type, ErrorCode::Malformed},
        {"counter change", *base::from_hex(counter_change), ErrorCode::Unsupported},
    };
    for (const auto& c : cases) {
        auto loaded = Document::load(c.bytes);
        // Reading error() below needs a failed result, so an input that loads ends the test here.
        ASSERT_FALSE(loaded) << c.name;
        EXPECT_EQ(loaded.error().code, c.code) << c.name << ": " << loaded.error().message;
        EXPECT_FALSE(loaded.error().message.empty());
    }
}

TEST(AutomergeLoadErrors, AListDocumentIsReadAsFarAsItsMapsAndCarriedUnchanged)
{
    const base::Bytes written = *base::from_hex(list_document);
    auto loaded = Document::load(written);
    ASSERT_TRUE(loaded) << loaded.error().message;
    EXPECT_EQ(loaded->keys(ObjId::root()).value(), std::vector<std::string>{"x"});
    auto x = loaded->get(ObjId::root(), "x").value();
    ASSERT_TRUE(x && std::holds_alternative<ObjectRef>(*x));
    const ObjectRef& list = std::get<ObjectRef>(*x);
    EXPECT_EQ(list.type, ObjType::List);
    // The list is visible as an object with its type, but reading inside it is refused instead of
    // giving an empty answer.
    EXPECT_EQ(loaded->get(list.id, "0").error().code, ErrorCode::InvalidObject);
    EXPECT_EQ(loaded->save(), written);

    // A change made here follows the chunk as it was written, and loads again with it.
    {
        auto tx = loaded->transaction();
        auto map = tx.put_object(ObjId::root(), "owner_history", ObjType::Map).value();
        ASSERT_TRUE(tx.put(map, "entries", std::string("{}")));
        // The refused list does not spoil the transaction: the map and its entry still commit, and
        // the commit gives a hash.
        EXPECT_EQ(tx.put_object(ObjId::root(), "y", ObjType::List).error().code, ErrorCode::Unsupported);
        ASSERT_TRUE(tx.commit().value());
    }
    auto saved = loaded->save();
    // The strict size check shows that something was added, and it also keeps the three-argument
    // std::equal below from reading past the end of saved.
    ASSERT_GT(saved.size(), written.size());
    EXPECT_TRUE(std::equal(written.begin(), written.end(), saved.begin()));
    auto again = Document::load(saved);
    ASSERT_TRUE(again) << again.error().message;
    EXPECT_EQ(again->keys(ObjId::root()).value(), (std::vector<std::string>{"owner_history", "x"}));
    EXPECT_EQ(again->heads(), loaded->heads());
    EXPECT_EQ(again->save(), saved);

    // Others' changes to it cannot be taken in: only the first chunk of a document is carried.
    Document other;
    EXPECT_FALSE(other.merge(*again));
    // Even an identical second copy is refused; it is not passed over as a duplicate.
    base::Bytes twice = written;
    twice.insert(twice.end(), written.begin(), written.end());
    EXPECT_EQ(Document::load(twice).error().code, ErrorCode::Unsupported);
}

// Made by the reference library: a document with "ambro" {queue {vid_donut: true}} and a list
// "pinned" [1]; a change pushing 2 onto the list; after it, a change queueing vid_after.
constexpr const char* queue_document =
    "856f4a83154d440700a1010102cccc01cef4e3e0ea5ee0d9c1ac03ccc31ccbc5b24a608689fdccb840bb2b3565276896060102030213022306"
    "400256020b01040206130615212102230234034206560557018001027f007f017f057f97ac90d9067f007f070002030000027d01020300037f"
    "0000017d05616d62726f0670696e6e656405717565756500017f097669645f646f6e7574050005010301017d000200020103007e1402010500"
    "00";
// Sequence number 2 of actor cccc. Its one dependency, cef4e3e0..., is the head listed in
// queue_document.
constexpr const char* list_push_change =
    "856f4a834e594a59015101cef4e3e0ea5ee0d9c1ac03ccc31ccbc5b24a608689fdccb840bb2b356527689602cccc020697ac90d90600000901"
    "02020211021302340242025602570170027f007f027f007f0400017f017f14027f00";
// Depends on 4e594a59..., the hash of the push. A chunk's checksum is the start of its hash, so
// the link can be seen by comparing this with bytes 4 to 7 of list_push_change.
constexpr const char* queue_change_after_the_push =
    "856f4a83e40891d80152014e594a59f31bfe98a1877349c951a8fec53e213c2154526baaa103b47671219902cccc030797ac90d90600000701"
    "020202150b34014202560270027f007f037f097669645f6166746572017f017f027f00";

TEST(AutomergeLoadErrors, WhatCannotBeReadIsLeftOutWhenAskedWithWhatDependsOnIt)
{
    const std::string written =
        std::string(queue_document) + list_push_change + queue_change_after_the_push + counter_change;
    const base::Bytes bytes = *base::from_hex(written);
    EXPECT_EQ(Document::load(bytes).error().code, ErrorCode::Unsupported);

    // The push is left out for its list operation. The next change is a plain map edit but depends
    // on the push, so it goes too. The counter change names no dependencies and is left out on its
    // own account.
    auto loaded = Document::load(bytes, {.leave_out_unreadable = true});
    ASSERT_TRUE(loaded) << loaded.error().message;
    // The push, the change after it and the counter.
    EXPECT_EQ(loaded->left_out(), 3u);
    auto ambro = loaded->get(ObjId::root(), "ambro").value();
    ASSERT_TRUE(ambro && std::holds_alternative<ObjectRef>(*ambro));
    auto queue = loaded->get(std::get<ObjectRef>(*ambro).id, "queue").value();
    ASSERT_TRUE(queue && std::holds_alternative<ObjectRef>(*queue));
    // The key from the document chunk is there; vid_after came with the change that depends on the
    // push.
    EXPECT_EQ(loaded->keys(std::get<ObjectRef>(*queue).id).value(), std::vector<std::string>{"vid_donut"});

    // What was left out would be lost by a save: the document takes no changes.
    const base::Bytes saved = loaded->save();
    {
        auto tx = loaded->transaction();
        EXPECT_EQ(tx.put(ObjId::root(), "flag", true).error().code, ErrorCode::ReadInPart);
        EXPECT_EQ(tx.put_object(ObjId::root(), "map", ObjType::Map).error().code, ErrorCode::ReadInPart);
        EXPECT_EQ(tx.delete_key(ObjId::root(), "ambro").error().code, ErrorCode::ReadInPart);
        // With no write accepted, the commit itself succeeds but has no hash to give.
        EXPECT_FALSE(tx.commit().value());
    }
    // One for each refused call above; the empty commit is not counted.
    EXPECT_EQ(loaded->refused_writes(), 3u);
    EXPECT_EQ(loaded->save(), saved);

    // Whole, nothing is left out.
    auto whole = Document::load(*base::from_hex(queue_document), {.leave_out_unreadable = true});
    ASSERT_TRUE(whole) << whole.error().message;
    EXPECT_EQ(whole->left_out(), 0u);
    // Damage is still an error.
    base::Bytes damaged = bytes;
    // The flipped byte lies in the last chunk, the counter change, which would have been left out
    // anyway. Its checksum is still verified, so the option covers chunks that are intact but
    // unsupported, not damaged ones.
    damaged[damaged.size() - 3] ^= 0x40;
    EXPECT_EQ(Document::load(damaged, {.leave_out_unreadable = true}).error().code, ErrorCode::ChecksumMismatch);
}

// Both copies start from the same carried chunk, so the merge just has to bring over the change
// made after it. That is the difference from the empty document in the list test, whose merge is
// refused.
TEST(AutomergeLoadErrors, TwoCopiesOfACarriedDocumentTakeInEachOthersChanges)
{
    const base::Bytes written = *base::from_hex(list_document);
    // ASSERT macros return from the enclosing function, which must be void. Here that is the
    // lambda, so a failure ends the edit and not the test.
    auto edit = [](Document& document, const char* key) {
        auto tx = document.transaction();
        ASSERT_TRUE(tx.put(ObjId::root(), key, true));
        ASSERT_TRUE(tx.commit().value());
    };
    auto first = Document::load(written);
    auto second = Document::load(written);
    ASSERT_TRUE(first && second);
    edit(*first, "a");
    edit(*second, "b");
    ASSERT_TRUE(second->merge(*first));
    EXPECT_EQ(second->keys(ObjId::root()).value(), (std::vector<std::string>{"a", "b", "x"}));
    auto saved = second->save();
    EXPECT_TRUE(std::equal(written.begin(), written.end(), saved.begin()));
    auto again = Document::load(saved);
    ASSERT_TRUE(again) << again.error().message;
    EXPECT_EQ(again->keys(ObjId::root()).value(), (std::vector<std::string>{"a", "b", "x"}));
}

TEST(AutomergeLoadErrors, EveryTruncationIsAnError)
{
    base::Bytes valid = sample_document();
    // Tries each prefix, from no bytes to one byte short. The code is not compared because it
    // varies with the cut: no bytes give NotAutomerge, one byte short gives Truncated.
    for (std::size_t length = 0; length < valid.size(); ++length) {
        auto loaded = Document::load(base::ByteView(valid).first(length));
        EXPECT_FALSE(loaded) << length;
    }
}

TEST(AutomergeLoadErrors, SizeCapIsEnforced)
{
    base::Bytes valid = sample_document();
    // The first option is the cap in bytes, and it is inclusive: one less than the input's size is
    // refused, exactly its size loads.
    auto capped = Document::load(valid, {valid.size() - 1});
    ASSERT_FALSE(capped);
    EXPECT_EQ(capped.error().code, ErrorCode::TooLarge);
    EXPECT_TRUE(Document::load(valid, {valid.size()}));
}

TEST(AutomergeLoadErrors, RunsThatExpandPastTheCapAreRefused)
{
    // One actor, no changes, and op columns whose runs claim 2^40 map puts under the root.
    base::Bytes contents{0x01, 0x01, 0xaa, 0x00, 0x00};
    // The run counts are signed LEB128. The five 0x80 bytes add no value but 35 bits of shift, and
    // 0x20 << 35 is 2^40. A positive count repeats the single value after it, so seven or eight
    // bytes stand for a whole column.
    const std::vector<std::pair<std::uint8_t, base::Bytes>> columns{
        {0x15, {0x80, 0x80, 0x80, 0x80, 0x80, 0x20, 0x01, 'k'}},
        {0x21, {0x80, 0x80, 0x80, 0x80, 0x80, 0x20, 0x00}},
        {0x23, {0x80, 0x80, 0x80, 0x80, 0x80, 0x20, 0x01}},
        {0x42, {0x80, 0x80, 0x80, 0x80, 0x80, 0x20, 0x01}},
    };
    // The layout is a column count, then a spec and length for each column, then the data of the
    // columns in that same order. The two loops must therefore walk the list alike.
    contents.push_back(static_cast<std::uint8_t>(columns.size()));
    for (const auto& [spec, data] : columns) {
        contents.push_back(spec);
        // The lengths are 8 and 7, below 128, so one byte is a complete ULEB128 number.
        contents.push_back(static_cast<std::uint8_t>(data.size()));
    }
    for (const auto& [spec, data] : columns) {
        contents.insert(contents.end(), data.begin(), data.end());
    }
    auto chunk = detail::write_chunk(detail::ChunkType::Document, contents);
    // The chunk itself is a few dozen bytes, so a cap of 65536 can be exceeded just by what the
    // runs expand to.
    auto loaded = Document::load(chunk, {std::size_t{1} << 16});
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().code, ErrorCode::TooLarge);
}

TEST(AutomergeLoadErrors, CompressedChangeChunksLoadAndAreChecked)
{
    Document document(*ActorId::from_hex("aaaa"));
    auto tx = document.transaction();
    // Repeated keys and values make the change shrink under deflate; the size comparison further
    // down confirms that it did.
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(tx.put(ObjId::root(), "key-" + std::to_string(i), std::string(20, 'v')));
    }
    auto hash = tx.commit({std::nullopt, 0}).value().value();
    base::Bytes change = *document.change_chunk(hash);

    // Same magic and checksum, type 2, deflated contents: the checksum covers the inflated change.
    auto deflated = *detail::deflate_raw(base::ByteView(change).subspan(contents_offset(change)));
    base::Bytes compressed(change.begin(), change.begin() + 8);
    compressed.push_back(2);
    detail::write_uleb(compressed, deflated.size());
    compressed.insert(compressed.end(), deflated.begin(), deflated.end());
    ASSERT_LT(compressed.size(), change.size());

    auto loaded = Document::load(compressed);
    ASSERT_TRUE(loaded) << loaded.error().message;
    EXPECT_EQ(loaded->heads(), document.heads());
    // Asking by hash hands back the plain chunk, not the compressed bytes that were loaded.
    EXPECT_EQ(*loaded->change_chunk(hash), change);

    // Byte 4 is the first checksum byte. The contents still inflate as before, and the comparison
    // afterwards fails.
    compressed[4] ^= 0x01;
    auto corrupted = Document::load(compressed);
    ASSERT_FALSE(corrupted);
    EXPECT_EQ(corrupted.error().code, ErrorCode::ChecksumMismatch);
}

// Hand-written change chunks of actor aa: one op, put "k" = 1 under the root.
constexpr const char* first_change =
    "856f4a83baaa6f9101200001aa0101000000061503340142025602570170027f016b017f017f14017f00";

TEST(AutomergeLoadErrors, SequenceNumbersOfAnActorFollowEachOther)
{
    struct Case {
        const char* name;
        std::vector<const char*> chunks;
        bool loads;
    };
    // In the rows with two chunks, the second change names first_change as its dependency
    // (baaa6f91..., the same bytes as its checksum). The jump from 1 to 3 is thus refused for the
    // number itself, not for a missing dependency.
    const std::vector<Case> cases{
        {"seq 1 then 2",
         {first_change, "856f4a833aee5d1e014001baaa6f916e8d3a38797ee74906493acfcd14c9a62659e91e8a37497f56a5279201aa0202"
                        "000000061503340142025602570170027f016b017f017f14017f00"},
         true},
        {"first change has seq 2",
         {"856f4a830bb179b101200001aa0201000000061503340142025602570170027f016b017f017f14017f00"},
         false},
        {"seq 1 then 3",
         {first_change, "856f4a833f9feffe014001baaa6f916e8d3a38797ee74906493acfcd14c9a62659e91e8a37497f56a5279201aa0302"
                        "000000061503340142025602570170027f016b017f017f14017f00"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        base::Bytes bytes;
        for (const char* chunk : c.chunks) {
            auto part = *base::from_hex(chunk);
            bytes.insert(bytes.end(), part.begin(), part.end());
        }
        auto loaded = Document::load(bytes);
        ASSERT_EQ(loaded.has_value(), c.loads) << (loaded ? "" : loaded.error().message);
        if (loaded) {
            EXPECT_TRUE(Document::load(loaded->save()));
        } else {
            EXPECT_EQ(loaded.error().code, ErrorCode::Malformed);
        }
        // One chunk at a time through an existing document: the gap is refused there too.
        Document incremental(*ActorId::from_hex("bbbb"));
        bool all = true;
        for (const char* chunk : c.chunks) {
            // Once a chunk is refused, && skips the rest, so the flag tells whether the whole
            // chain went in.
            all = all && incremental.load_incremental(*base::from_hex(chunk)).has_value();
        }
        EXPECT_EQ(all, c.loads);
    }
}

TEST(AutomergeLoadErrors, OnlyCanonicallyEncodedChangesAreAccepted)
{
    // Two puts, "a" = 1 and "b" = 1; every other row encodes the same ops differently. Saved, such a
    // change would be re-encoded, its hash would change and the document would fail its heads.
    struct Case {
        const char* name;
        const char* hex;
        bool loads;
    };
    // The canonical row writes the two equal values of column 42 as 02 01: a count of two, then
    // the value. The literal-run row writes 7e 01 01, where 7e is -2 in signed LEB128 and
    // announces two values written one by one. Both decode to the same numbers, but just the first
    // form is accepted.
    const std::vector<Case> cases{
        {"canonical", "856f4a8302516a4101230001aa0101000000061505340142025602570270027e01610162020201021401010200",
         true},
        {"literal run", "856f4a8322ee2a8501240001aa0101000000061505340142035602570270027e01610162027e0101021401010200",
         false},
        {"null column written out",
         "856f4a834521a1e601270001aa010100000007010215053401420256025702700200027e01610162020201021401010200", false},
        {"unknown column",
         "856f4a836232e81a01280001aa010100000007150534014202560257027002f003027e016101620202010214010102000200", false},
        {"deflated column",
         "856f4a8304431b9e01250001aa0101000000061d0734014202560257027002ab634c644c0200020201021401010200", false},
        {"no insert column", "856f4a8328d3237201200001aa010100000005150542025602570270027e016101620201021401010200",
         false},
        {"no pred column", "856f4a83c356f907011f0001aa010100000005150534014202560257027e0161016202020102140101", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = *base::from_hex(c.hex);
        auto loaded = Document::load(bytes);
        ASSERT_EQ(loaded.has_value(), c.loads) << (loaded ? "" : loaded.error().message);
        if (loaded) {
            auto reloaded = Document::load(loaded->save());
            ASSERT_TRUE(reloaded) << reloaded.error().message;
            EXPECT_EQ(reloaded->heads(), loaded->heads());
            // The stored change must equal the input byte for byte, since its hash is what heads
            // and later changes refer to.
            EXPECT_EQ(*loaded->change_chunk(loaded->heads()[0]), bytes);
        } else {
            EXPECT_EQ(loaded.error().code, ErrorCode::Malformed);
        }
        Document incremental(*ActorId::from_hex("bbbb"));
        EXPECT_EQ(incremental.load_incremental(bytes).has_value(), c.loads);
    }
}

TEST(AutomergeLoadErrors, AFailureAfterAppliedChangesTakesThemAllBack)
{
    // The document holds actor aa's first change ("k" = 1); each input applies a valid change of a
    // new actor cc (seq 1, "n" = 1) before a bad one.
    const std::string from_cc = "856f4a83b1ebb17201200001cc0101000000061503340142025602570170027f016e017f017f14017f00";
    // A document's changes apply one at a time as they are rebuilt; its heads are checked last.
    base::Bytes wrong_heads = sample_document();
    wrong_heads[contents_offset(wrong_heads) + 4 + 1] ^= 0x01;
    fix_checksum(wrong_heads);
    struct Case {
        const char* name;
        std::string hex;
        ErrorCode code;
    };
    const std::vector<Case> cases{
        {"then a sequence gap",
         from_cc + "856f4a830bb179b101200001aa0201000000061503340142025602570170027f016b017f017f14017f00",
         ErrorCode::Malformed},
        {"then a missing dependency",
         from_cc + "856f4a835e1c14f6014001" + std::string(64, '0') +
             "01dd0101000000061503340142025602570170027f016b017f017f14017f00",
         ErrorCode::MissingDependency},
        {"then a counter", from_cc + counter_change, ErrorCode::Unsupported},
        {"a document found wrong after its change applied", base::to_hex(wrong_heads), ErrorCode::HeadsMismatch},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto document = Document::load(*base::from_hex(first_change));
        ASSERT_TRUE(document) << document.error().message;
        // The state is compared by several routes, so a change taken back in one place but left
        // behind in another would show.
        auto heads = document->heads();
        auto saved = document->save();
        auto loaded = document->load_incremental(*base::from_hex(c.hex));
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error().code, c.code) << loaded.error().message;
        EXPECT_EQ(document->heads(), heads);
        EXPECT_EQ(document->change_count(), 1u);
        EXPECT_EQ(document->keys(ObjId::root()).value(), std::vector<std::string>{"k"});
        EXPECT_EQ(document->save(), saved);
        // Nothing of the failed input lingers: the same valid change applies afresh.
        ASSERT_TRUE(document->load_incremental(*base::from_hex(from_cc)));
        EXPECT_EQ(document->keys(ObjId::root()).value(), (std::vector<std::string>{"k", "n"}));
        EXPECT_TRUE(Document::load(document->save()));
    }
}

TEST(AutomergeLoadErrors, RunsThatStandForMillionsOfOperationsEndInTooLarge)
{
    // Runs of 2^22 and 2^26 puts of "k" under the root: 54 bytes that would decode into 4 and 64
    // million operations, hundreds of MiB to GiB. Under every cap the load stops after a few MiB.
    const std::vector<const char*> chunks{
        "856f4a832efaebf7012c0001aa0101000000051506340442055605700580808002016b80808002808080020180808002008080800200",
        "856f4a83e28801b8012c0001aa0101000000051506340442055605700580808020016b80808020808080200180808020008080802000",
    };
    for (const char* hex : chunks) {
        // The inputs are below even the smallest cap of 1024 bytes, so their own size cannot cause
        // the refusal. In the first, 80 80 80 02 is 2 << 21, or 2^22; in the second, 80 80 80 20
        // is 0x20 << 21, or 2^26.
        for (std::size_t cap : {LoadOptions{}.max_bytes, std::size_t{4} << 20, std::size_t{1} << 10}) {
            SCOPED_TRACE(cap);
            auto loaded = Document::load(*base::from_hex(hex), {cap});
            ASSERT_FALSE(loaded);
            EXPECT_EQ(loaded.error().code, ErrorCode::TooLarge) << loaded.error().message;
        }
    }
}

TEST(AutomergeLoadErrors, FailedIncrementalLoadChangesNothing)
{
    auto loaded = Document::load(sample_document());
    ASSERT_TRUE(loaded);
    auto before = loaded->save();
    base::Bytes bad = *base::from_hex(counter_change);
    // The bad change comes alone here, so nothing has been applied before the refusal, unlike in
    // the rollback test.
    ASSERT_FALSE(loaded->load_incremental(bad));
    EXPECT_EQ(loaded->save(), before);
}

} // namespace
} // namespace automerge
