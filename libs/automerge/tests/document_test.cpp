/*
 * Tests documents through their public interface: edits go in by transactions, and the results are
 * read back from the same document, from a merged copy or from one loaded out of saved bytes. Many
 * tests compare heads or whole saves, which works because equal histories must give equal bytes;
 * the put helper fixes the commit time at 0 for that reason. Single-digit actor ids make the
 * winner of a conflict predictable. Several tests loop over an enum of situations and build a
 * fresh document for each, so the cases do not affect one another.
 */
#include "automerge/document.hpp"
#include "automerge/fold.hpp"
#include "automerge/transaction.hpp"

#include "base/hex.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace automerge {
namespace {

// Repeats one hex digit 32 times. Ids then sort by their digit, so 'b' beats 'a' when operation
// counters are equal. The digit must be valid hex, as the result is dereferenced directly.
ActorId actor(char digit) { return *ActorId::from_hex(std::string(32, digit)); }

// Throws, and so fails the test, in three cases: the read was an error, the key is absent, or the
// value is an object rather than a scalar.
ScalarValue scalar(const std::expected<std::optional<Value>, Error>& got)
{
    return std::get<ScalarValue>(got.value().value());
}

// The counterpart of scalar for nested maps: it throws if the key is absent or holds a scalar.
ObjId object(const std::expected<std::optional<Value>, Error>& got)
{
    return std::get<ObjectRef>(got.value().value()).id;
}

// Commits one put as a change of its own. Putting the value that is already there fails the second
// assertion, since such a commit returns no hash. A failed assertion leaves only this helper, not
// the calling test.
void put(Document& document, const ObjId& obj, std::string_view key, ScalarValue value)
{
    auto tx = document.transaction();
    ASSERT_TRUE(tx.put(obj, key, std::move(value)));
    // Time 0 instead of the clock: the same edits by the same actor then give the same change hash
    // in any document.
    ASSERT_TRUE(tx.commit({std::nullopt, 0}).value());
}

TEST(AutomergeDocument, EveryScalarKindSurvivesSaveAndLoad)
{
    // Compared with EXPECT_EQ after loading, so an entry must equal itself; NaN would not. The
    // variant also compares which alternative it holds, so a Uint 0 that came back as a signed 0
    // would fail.
    const std::vector<ScalarValue> values{
        Null{},
        true,
        false,
        std::numeric_limits<std::int64_t>::min(),
        std::numeric_limits<std::int64_t>::max(),
        std::int64_t{-1},
        Uint{std::numeric_limits<std::uint64_t>::max()},
        Uint{0},
        -0.5,
        std::numeric_limits<double>::infinity(),
        std::string(),
        std::string("owner \xe2\x9c\x93 \"history\""),
        base::Bytes{},
        base::Bytes{0, 0xff, 0x80},
        Timestamp{-1},
        Timestamp{1700000000123},
    };
    Document document(actor('a'));
    auto tx = document.transaction();
    // All values go into a nested map, under their index as key, so the test covers object ids
    // across a load as well.
    auto nested = tx.put_object(ObjId::root(), "owner_history", ObjType::Map).value();
    for (std::size_t i = 0; i < values.size(); ++i) {
        ASSERT_TRUE(tx.put(nested, std::to_string(i), values[i]));
    }
    ASSERT_TRUE(tx.commit().value());

    auto loaded = Document::load(document.save());
    ASSERT_TRUE(loaded) << loaded.error().message;
    EXPECT_EQ(loaded->heads(), document.heads());
    auto loaded_nested = object(loaded->get(ObjId::root(), "owner_history"));
    // An object id is made of the counter and actor of the operation that created the map, so
    // loading must not change it.
    EXPECT_EQ(loaded_nested, nested);
    EXPECT_EQ(loaded->length(loaded_nested).value(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(scalar(loaded->get(loaded_nested, std::to_string(i))), values[i]) << i;
    }
}

TEST(AutomergeDocument, EmptyDocumentSavesAsTheReferenceDoes)
{
    Document empty(actor('a'));
    auto saved = empty.save();
    EXPECT_EQ(base::to_hex(saved), "856f4a83b81a9544000400000000");
    auto loaded = Document::load(saved);
    ASSERT_TRUE(loaded) << loaded.error().message;
    // A save without any change must still load: there are no heads, and the root map exists with
    // length 0.
    EXPECT_TRUE(loaded->heads().empty());
    EXPECT_EQ(loaded->length(ObjId::root()).value(), 0u);
}

TEST(AutomergeDocument, RollbackLeavesHeadsAndSavedBytesIdentical)
{
    // Without history, "kept" is a new key that has to vanish again; with history, its old value 1
    // has to come back.
    for (bool with_history : {false, true}) {
        Document document(actor('a'));
        if (with_history) {
            put(document, ObjId::root(), "kept", std::int64_t{1});
        }
        auto heads = document.heads();
        auto saved = document.save();
        {
            Transaction tx = document.transaction();
            auto map = tx.put_object(ObjId::root(), "ambro", ObjType::Map).value();
            ASSERT_TRUE(tx.put(map, "likes", true));
            ASSERT_TRUE(tx.put(ObjId::root(), "kept", std::int64_t{2}));
            ASSERT_TRUE(tx.delete_key(ObjId::root(), "kept"));
            // Four operations: the new map, "likes", the put on "kept" and its delete. The delete
            // counts because the put before it made the key visible.
            EXPECT_EQ(tx.pending_ops(), 4u);
            // Reads inside the transaction already see the delete.
            EXPECT_FALSE(tx.get(ObjId::root(), "kept").value());
            tx.rollback();
            // An explicit rollback closes the transaction. Its destructor then rolls back a second
            // time, which must change nothing.
            EXPECT_FALSE(tx.put(ObjId::root(), "late", true));
        }
        { // dropped without commit
            // Can open only because the rollback above released the document. Here the destructor
            // alone has to undo the put.
            Transaction tx = document.transaction();
            ASSERT_TRUE(tx.put(ObjId::root(), "dropped", true));
        }
        EXPECT_EQ(document.heads(), heads);
        EXPECT_EQ(document.save(), saved);
        EXPECT_FALSE(document.get(ObjId::root(), "ambro").value());
        EXPECT_FALSE(document.get(ObjId::root(), "dropped").value());
    }
}

TEST(AutomergeDocument, CommitMakesOneChangeAndNoOpsMakeNone)
{
    Document document(actor('a'));
    auto tx = document.transaction();
    ASSERT_TRUE(tx.put(ObjId::root(), "k", std::string("v")));
    ASSERT_TRUE(tx.delete_key(ObjId::root(), "missing"));
    // The delete of a missing key succeeded but noted nothing, so one operation remains.
    EXPECT_EQ(tx.pending_ops(), 1u);
    auto hash = tx.commit({"first", 0}).value();
    ASSERT_TRUE(hash);
    EXPECT_EQ(document.heads(), Heads{*hash});
    EXPECT_EQ(document.change_count(), 1u);

    // The same value again and a delete of nothing are no operations, so no change.
    auto again = document.transaction();
    ASSERT_TRUE(again.put(ObjId::root(), "k", std::string("v")));
    ASSERT_TRUE(again.delete_key(ObjId::root(), "missing"));
    EXPECT_EQ(again.pending_ops(), 0u);
    // The commit itself succeeds, so value() does not throw; what it holds is an empty optional in
    // place of a hash.
    EXPECT_FALSE(again.commit().value());
    EXPECT_EQ(document.heads(), Heads{*hash});
    EXPECT_EQ(document.change_count(), 1u);
}

TEST(AutomergeDocument, ConcurrentChangesMergeWithConflictsKept)
{
    Document base(actor('1'));
    put(base, ObjId::root(), "shared", std::string("base"));
    put(base, ObjId::root(), "doomed", std::int64_t{1});
    // Both forks start after the same two operations and do not see each other's edits, so what
    // follows is concurrent.
    Document left = base.fork(actor('a'));
    Document right = base.fork(actor('b'));
    put(left, ObjId::root(), "shared", std::string("left"));
    put(right, ObjId::root(), "shared", std::string("right"));
    // The delete in left names only the value it saw, the 1 from base. This put of 2 is unknown to
    // it and therefore stays visible after the merge.
    put(right, ObjId::root(), "doomed", std::int64_t{2});
    {
        auto tx = left.transaction();
        ASSERT_TRUE(tx.delete_key(ObjId::root(), "doomed"));
        ASSERT_TRUE(tx.commit().value());
    }

    // Merges into copies, so that left and right stay unmerged and can be merged the other way
    // round as well.
    Document merged_left = left;
    ASSERT_TRUE(merged_left.merge(right));
    Document merged_right = right;
    ASSERT_TRUE(merged_right.merge(left));
    ASSERT_TRUE(merged_right.merge(left)); // merging again changes nothing

    for (const Document* merged : {&merged_left, &merged_right}) {
        // Two heads, the last change of each side, since neither depends on the other.
        EXPECT_EQ(merged->heads().size(), 2u);
        // Same counter: the greater actor wins; both values stay visible.
        EXPECT_EQ(scalar(merged->get(ObjId::root(), "shared")), ScalarValue{std::string("right")});
        auto all = merged->get_all(ObjId::root(), "shared").value();
        ASSERT_EQ(all.size(), 2u);
        // Conflicting values are listed with the winner last. Both puts have counter 3, as base
        // used 1 and 2, so the actor decides and 'b' comes after 'a'.
        EXPECT_EQ(std::get<ScalarValue>(all[0]), ScalarValue{std::string("left")});
        EXPECT_EQ(std::get<ScalarValue>(all[1]), ScalarValue{std::string("right")});
        // A concurrent put survives a delete.
        EXPECT_EQ(scalar(merged->get(ObjId::root(), "doomed")), ScalarValue{std::int64_t{2}});
    }
    EXPECT_EQ(merged_left.heads(), merged_right.heads());

    // A later put over the conflict resolves it.
    put(merged_left, ObjId::root(), "shared", std::string("resolved"));
    // The new put was made with both values in view and replaces both, so one value is left.
    EXPECT_EQ(merged_left.get_all(ObjId::root(), "shared").value().size(), 1u);
}

TEST(AutomergeDocument, MapsMadeUnderOneKeyBeforeTheReplicasMetAreFoldedIntoTheWinner)
{
    // Each replica makes "ambro" and "settings" inside it, and a key of its own.
    auto made = [](char id, const char* key, std::int64_t value) {
        Document document(actor(id));
        auto tx = document.transaction();
        auto ambro = tx.put_object(ObjId::root(), "ambro", ObjType::Map).value();
        auto settings = tx.put_object(ambro, "settings", ObjType::Map).value();
        // EXPECT and not ASSERT: ASSERT returns without a value, which a lambda that returns a
        // document does not allow.
        EXPECT_TRUE(tx.put(settings, key, value));
        auto own = tx.put_object(ambro, std::string("only_") + key, ObjType::Map).value();
        EXPECT_TRUE(tx.put(own, "x", value));
        EXPECT_TRUE(tx.commit().value());
        return document;
    };
    Document left = made('a', "left", 1);
    Document right = made('b', "right", 2);
    // Both replicas made "ambro" as operation 1, so the ids differ only in the actor and the map
    // of 'b' wins. The map of 'a' is still stored but hidden.
    ASSERT_TRUE(left.merge(right));
    auto map_at = [&](const ObjId& parent, std::string_view key) {
        auto value = left.get(parent, key).value();
        // Falls back to the root map when the key is absent, so a missing map shows up as wrong
        // keys in the checks below.
        return value ? std::get<ObjectRef>(*value).id : ObjId::root();
    };
    ObjId ambro = map_at(ObjId::root(), "ambro");
    EXPECT_EQ(left.keys(map_at(ambro, "settings")).value().size(), 1u) << "only the winner is seen";

    ASSERT_EQ(fold_concurrent_maps(left), true);
    // Looked up again instead of trusting the ids from before the fold.
    ambro = map_at(ObjId::root(), "ambro");
    ObjId settings = map_at(ambro, "settings");
    EXPECT_EQ(left.keys(settings).value(), (std::vector<std::string>{"left", "right"}));
    EXPECT_EQ(scalar(left.get(settings, "left")), ScalarValue{std::int64_t{1}});
    EXPECT_EQ(scalar(left.get(settings, "right")), ScalarValue{std::int64_t{2}});
    // The maps that only one side had must be there next to the shared one, with "only_left"
    // carried over from the losing map together with its content.
    EXPECT_EQ(left.keys(ambro).value(), (std::vector<std::string>{"only_left", "only_right", "settings"}));
    EXPECT_EQ(scalar(left.get(map_at(ambro, "only_left"), "x")), ScalarValue{std::int64_t{1}});
    // Once folded, nothing is left to copy; the fold loads back as any change does.
    EXPECT_EQ(fold_concurrent_maps(left), false);
    auto again = Document::load(left.save());
    ASSERT_TRUE(again) << again.error().message;
    EXPECT_EQ(again->heads(), left.heads());
}

TEST(AutomergeDocument, KeysComeInByteOrderAndDeletedKeysDisappear)
{
    Document document(actor('a'));
    auto tx = document.transaction();
    // The empty string is a key like the others, and the two-byte key starts with 0xc3, which has
    // to sort after the ASCII letters.
    for (const char* key : {"b", "\xc3\xa9", "a", "B", "", "ab"}) {
        ASSERT_TRUE(tx.put(ObjId::root(), key, true));
    }
    ASSERT_TRUE(tx.delete_key(ObjId::root(), "ab"));
    // A string literal is a pointer, which C++ readily converts to bool; the value type has to
    // choose text here. The put also replaces the boolean true stored by the loop.
    ASSERT_TRUE(tx.put(ObjId::root(), "a", "a literal is text, not a boolean"));
    ASSERT_TRUE(tx.commit().value());
    EXPECT_EQ(scalar(document.get(ObjId::root(), "a")), ScalarValue{std::string("a literal is text, not a boolean")});
    // Byte order puts "B" (0x42) before "a" (0x61). Six keys were put and "ab" was deleted, which
    // leaves five.
    EXPECT_EQ(document.keys(ObjId::root()).value(), (std::vector<std::string>{"", "B", "a", "b", "\xc3\xa9"}));
    EXPECT_EQ(document.length(ObjId::root()).value(), 5u);
    EXPECT_EQ(document.object_type(ObjId::root()).value(), ObjType::Map);
}

TEST(AutomergeDocument, UnknownObjectsAndClosedTransactionsAreErrors)
{
    Document document(actor('a'));
    // Well formed, but no operation in this document has that id.
    ObjId unknown(7, actor('f'));
    EXPECT_EQ(document.get(unknown, "k").error().code, ErrorCode::InvalidObject);
    EXPECT_EQ(document.keys(unknown).error().code, ErrorCode::InvalidObject);
    auto tx = document.transaction();
    EXPECT_EQ(tx.put(unknown, "k", true).error().code, ErrorCode::InvalidObject);
    // A refused put does not close the transaction: the next one goes through and can be
    // committed.
    ASSERT_TRUE(tx.put(ObjId::root(), "k", true));
    ASSERT_TRUE(tx.commit().value());
    EXPECT_EQ(tx.put(ObjId::root(), "k", false).error().code, ErrorCode::TransactionClosed);

    auto open = document.transaction();
    // Opened while the first is still open, so it is closed from the start and its edits are
    // refused.
    auto second = document.transaction();
    EXPECT_EQ(second.put(ObjId::root(), "k", false).error().code, ErrorCode::TransactionClosed);
    // An open transaction blocks a merge even though it holds no operation yet.
    EXPECT_EQ(document.merge(Document(actor('b'))).error().code, ErrorCode::TransactionClosed);
    open.rollback();
    // The rollback alone frees the document; the second transaction still exists but never held
    // it.
    EXPECT_TRUE(document.merge(Document(actor('b'))));
}

TEST(AutomergeDocument, ChangeChunksLoadInAnyOrderAndNeedTheirDependencies)
{
    Document document(actor('a'));
    put(document, ObjId::root(), "one", std::int64_t{1});
    // Taken between the two puts, while this change is the only head; the second put then replaces
    // it as head.
    auto first = document.heads()[0];
    put(document, ObjId::root(), "two", std::int64_t{2});
    auto second = document.heads()[0];
    auto first_chunk = *document.change_chunk(first);
    auto second_chunk = *document.change_chunk(second);

    // The dependent change comes first, so the loader cannot apply the chunks simply in the order
    // they arrive.
    base::Bytes reversed = second_chunk;
    reversed.insert(reversed.end(), first_chunk.begin(), first_chunk.end());
    auto loaded = Document::load(reversed);
    ASSERT_TRUE(loaded) << loaded.error().message;
    EXPECT_EQ(loaded->heads(), document.heads());
    // The order of the chunks must leave no trace in the bytes saved afterwards.
    EXPECT_EQ(loaded->save(), document.save());

    auto missing = Document::load(second_chunk);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, ErrorCode::MissingDependency);

    // A saved document followed by a newer change chunk.
    Document older(actor('a'));
    put(older, ObjId::root(), "one", std::int64_t{1});
    base::Bytes mixed = older.save();
    mixed.insert(mixed.end(), second_chunk.begin(), second_chunk.end());
    auto combined = Document::load(mixed);
    ASSERT_TRUE(combined) << combined.error().message;
    EXPECT_EQ(combined->heads(), document.heads());
}

TEST(AutomergeDocument, LargeDocumentsUseDeflatedColumns)
{
    Document document(actor('a'));
    auto tx = document.transaction();
    auto map = tx.put_object(ObjId::root(), "ambro", ObjType::Map).value();
    for (int i = 0; i < 2000; ++i) {
        ASSERT_TRUE(tx.put(map, "video-" + std::to_string(i), i % 2 == 0));
    }
    ASSERT_TRUE(tx.commit().value());
    auto saved = document.save();
    // The key texts alone come to 18,890 bytes (10 keys of 7, 90 of 8, 900 of 9 and 1000 of 10),
    // so a save below 8,000 is out of reach unless the columns are compressed.
    EXPECT_LT(saved.size(), 2000u * 4);
    auto loaded = Document::load(saved);
    ASSERT_TRUE(loaded) << loaded.error().message;
    EXPECT_EQ(loaded->length(object(loaded->get(ObjId::root(), "ambro"))).value(), 2000u);
    // Saving the loaded document must compress to the very same bytes.
    EXPECT_EQ(loaded->save(), saved);
}

TEST(AutomergeDocument, InvalidUtf8NeverReachesACommittedChange)
{
    // A stray continuation byte, a truncated sequence, an overlong slash and an encoded surrogate.
    const std::vector<std::string> invalid{"\x80", "ab\xc3", "\xc0\xaf", "\xed\xa0\x80"};
    // The five places where a caller's text enters a transaction. Each of the four invalid strings
    // is tried in each of them, on a new document.
    enum class Where { PutKey, ObjectKey, DeleteKey, Value, Message };
    for (const auto& text : invalid) {
        for (Where where : {Where::PutKey, Where::ObjectKey, Where::DeleteKey, Where::Value, Where::Message}) {
            // Shown as hex, because the text itself is not printable UTF-8.
            SCOPED_TRACE(base::to_hex(base::as_bytes(text)) + " at " + std::to_string(static_cast<int>(where)));
            Document document(actor('a'));
            put(document, ObjId::root(), "kept", std::int64_t{1});
            auto saved = document.save();
            auto tx = document.transaction();
            std::optional<Error> refused;
            // Generic, since the calls below return different result types that have just the
            // error in common.
            auto note = [&](const auto& result) {
                if (!result) {
                    refused = result.error();
                }
            };
            switch (where) {
            case Where::PutKey: note(tx.put(ObjId::root(), text, true)); break;
            case Where::ObjectKey: note(tx.put_object(ObjId::root(), text, ObjType::Map)); break;
            // No such key exists, so this would pass as a delete of nothing if the text were not
            // checked before that rule applies.
            case Where::DeleteKey: note(tx.delete_key(ObjId::root(), text)); break;
            case Where::Value: note(tx.put(ObjId::root(), "kept", text)); break;
            case Where::Message:
                // The message is checked at commit, so there has to be a valid operation that the
                // refusal must not lose.
                ASSERT_TRUE(tx.put(ObjId::root(), "kept", std::int64_t{2}));
                note(tx.commit({text, 0}));
                break;
            }
            ASSERT_TRUE(refused);
            EXPECT_EQ(refused->code, ErrorCode::Malformed);
            // In the first four places nothing may have been noted, so the valid put is made now.
            // In the message case it is already pending. Both ways lead to the same commit and the
            // same value 2.
            if (where != Where::Message) {
                EXPECT_EQ(tx.pending_ops(), 0u);
                ASSERT_TRUE(tx.put(ObjId::root(), "kept", std::int64_t{2}));
            }
            // The transaction is still usable, and what it commits loads back.
            ASSERT_TRUE(tx.commit({"valid", 0}).value());
            auto loaded = Document::load(document.save());
            ASSERT_TRUE(loaded) << loaded.error().message;
            EXPECT_EQ(scalar(loaded->get(ObjId::root(), "kept")), ScalarValue{std::int64_t{2}});
            // Shows that the second commit really added a change to the document.
            EXPECT_NE(document.save(), saved);
        }
    }
}

TEST(AutomergeDocument, ARefusedCommitSavesAsBeforeUntilAndAfterItsRollback)
{
    // What the document holds before the transaction: nothing, changes by its own actor, or
    // changes by another actor alone. In the last case opening the transaction brings in an actor
    // that the saved history does not contain.
    enum class Start { Empty, OwnHistory, OnlyOthersHistory };
    for (Start start : {Start::Empty, Start::OwnHistory, Start::OnlyOthersHistory}) {
        SCOPED_TRACE(static_cast<int>(start));
        Document document(actor('b'));
        if (start == Start::OwnHistory) {
            put(document, ObjId::root(), "kept", std::int64_t{1});
            put(document, ObjId::root(), "more", std::int64_t{3});
        }
        if (start == Start::OnlyOthersHistory) {
            // Loaded from another device: its actor sorts after this one's.
            Document other(actor('c'));
            put(other, ObjId::root(), "kept", std::int64_t{1});
            put(other, ObjId::root(), "more", std::int64_t{3});
            auto loaded = Document::load(other.save());
            ASSERT_TRUE(loaded);
            document = std::move(*loaded);
            // The loaded document has to write as 'b', an actor with no change in it so far.
            document.set_actor(actor('b'));
        }
        auto saved = document.save();
        {
            auto tx = document.transaction();
            auto map = tx.put_object(ObjId::root(), "ambro", ObjType::Map).value();
            ASSERT_TRUE(tx.put(map, "likes", true));
            ASSERT_TRUE(tx.put(ObjId::root(), "kept", std::int64_t{2}));
            // With Start::Empty there is no "more", so this delete succeeds without adding an
            // operation.
            ASSERT_TRUE(tx.delete_key(ObjId::root(), "more"));
            // The bad message is refused and the transaction stays open, with its edits still
            // applied to the document.
            ASSERT_FALSE(tx.commit({std::string("\xff"), 0}));
            // Still open: a save holds what is committed, never the open operations.
            EXPECT_EQ(document.save(), saved);
            auto meanwhile = Document::load(document.save());
            ASSERT_TRUE(meanwhile) << meanwhile.error().message;
            tx.rollback();
        }
        EXPECT_EQ(document.save(), saved);
        auto loaded = Document::load(document.save());
        ASSERT_TRUE(loaded) << loaded.error().message;
        // The next change still saves and loads.
        put(document, ObjId::root(), "after", std::int64_t{4});
        auto again = Document::load(document.save());
        ASSERT_TRUE(again) << again.error().message;
        // After the rollback the next change has to number its operations and actors correctly
        // again, or this load would fail.
        EXPECT_EQ(scalar(again->get(ObjId::root(), "after")), ScalarValue{std::int64_t{4}});
    }
}

TEST(AutomergeDocument, TransactionsNeverReachADocumentThatIsGone)
{
    // What happens to the document while a transaction on it is open: it is destroyed, another is
    // assigned over it, or it is moved elsewhere.
    enum class Fate { Destroyed, Replaced, Moved };
    for (Fate fate : {Fate::Destroyed, Fate::Replaced, Fate::Moved}) {
        SCOPED_TRACE(static_cast<int>(fate));
        // Optionals let the test end the life of the document and of the transaction at chosen
        // points.
        auto document = std::make_optional<Document>(actor('a'));
        std::optional<Document> moved;
        auto tx = std::make_optional<Transaction>(document->transaction());
        ASSERT_TRUE(tx->put(ObjId::root(), "k", true));
        switch (fate) {
        case Fate::Destroyed: document.reset(); break;
        case Fate::Replaced: *document = Document(actor('b')); break;
        case Fate::Moved:
            moved.emplace(std::move(*document));
            // Destroying the moved-from shell must not end the transaction, which follows the
            // document's state and not the Document object.
            document.reset();
            break;
        }
        if (fate == Fate::Moved) {
            // The document lives on elsewhere, and so does its transaction.
            ASSERT_TRUE(tx->put(ObjId::root(), "k2", true));
            // Both the put from before the move and the one after it are visible.
            EXPECT_EQ(tx->keys(ObjId::root()).value().size(), 2u);
            ASSERT_TRUE(tx->commit({std::nullopt, 0}).value());
            EXPECT_EQ(moved->keys(ObjId::root()).value().size(), 2u);
            continue;
        }
        // The state is gone, so edits, reads and commit report an error instead of touching freed
        // memory.
        EXPECT_EQ(tx->put(ObjId::root(), "k2", true).error().code, ErrorCode::TransactionClosed);
        EXPECT_EQ(tx->get(ObjId::root(), "k").error().code, ErrorCode::TransactionClosed);
        EXPECT_EQ(tx->commit().error().code, ErrorCode::TransactionClosed);
        // Runs the destructor's rollback after the document is gone; it must neither crash nor
        // undo anything in the new document.
        tx.reset();
        // True for Fate::Replaced alone. The new document must show no trace of the old
        // transaction: no change, no "k", and it can open a transaction of its own, which the
        // temporary rolls back at the end of the statement.
        if (document) {
            EXPECT_EQ(document->change_count(), 0u);
            EXPECT_FALSE(document->get(ObjId::root(), "k").value());
            EXPECT_TRUE(document->transaction().put(ObjId::root(), "k", true));
        }
    }
}

TEST(AutomergeDocument, OverwrittenKeysShowOnlyTheirLatestValues)
{
    enum class Case { Overwrites, ConflictThenResolve, RollbackRestores, ForkedCopiesStayApart };
    for (Case c : {Case::Overwrites, Case::ConflictThenResolve, Case::RollbackRestores, Case::ForkedCopiesStayApart}) {
        SCOPED_TRACE(static_cast<int>(c));
        Document document(actor('a'));
        // Each round is a change of its own that replaces the value before it, so 200 values are
        // stored in the history and just the last, 199, may be seen.
        for (std::int64_t i = 0; i < 200; ++i) {
            put(document, ObjId::root(), "k", i);
        }
        put(document, ObjId::root(), "other", true);
        std::vector<ScalarValue> expected{std::int64_t{199}}; // the one visible value
        switch (c) {
        case Case::Overwrites: break;
        case Case::ConflictThenResolve: {
            Document left = document.fork(actor('b'));
            Document right = document.fork(actor('c'));
            put(left, ObjId::root(), "k", std::string("left"));
            put(right, ObjId::root(), "k", std::string("right"));
            // Neither put knew of the other, so after both merges the two are visible and the 199
            // they replaced is not.
            ASSERT_TRUE(document.merge(left));
            ASSERT_TRUE(document.merge(right));
            EXPECT_EQ(document.get_all(ObjId::root(), "k").value().size(), 2u);
            put(document, ObjId::root(), "k", std::string("resolved"));
            expected = {std::string("resolved")};
            break;
        }
        case Case::RollbackRestores: {
            auto tx = document.transaction();
            ASSERT_TRUE(tx.put(ObjId::root(), "k", std::int64_t{-1}));
            ASSERT_TRUE(tx.delete_key(ObjId::root(), "other"));
            // The transaction sees its own delete of "other"; "k" is overwritten but still counts
            // as one key.
            EXPECT_EQ(tx.length(ObjId::root()).value(), 1u);
            // Must bring back 199, the value directly before, and none of the older ones.
            tx.rollback();
            break;
        }
        case Case::ForkedCopiesStayApart: {
            Document copy = document.fork(actor('b'));
            // The copy and the original write to the same key after the fork; if they shared
            // state, one would see the other's value.
            put(copy, ObjId::root(), "k", std::string("copy"));
            put(document, ObjId::root(), "k", std::string("original"));
            EXPECT_EQ(scalar(copy.get(ObjId::root(), "k")), ScalarValue{std::string("copy")});
            expected = {std::string("original")};
            break;
        }
        }
        // Common to the four cases: whatever happened, "k" must have one visible value and "other"
        // must still be there.
        auto all = document.get_all(ObjId::root(), "k").value();
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(std::get<ScalarValue>(all[0]), expected[0]);
        EXPECT_EQ(document.keys(ObjId::root()).value(), (std::vector<std::string>{"k", "other"}));
        EXPECT_EQ(document.length(ObjId::root()).value(), 2u);
        auto loaded = Document::load(document.save());
        ASSERT_TRUE(loaded) << loaded.error().message;
        // The reloaded document has rebuilt its visible values from the stored history and must
        // save to the same bytes.
        EXPECT_EQ(loaded->save(), document.save());
        EXPECT_EQ(scalar(loaded->get(ObjId::root(), "k")), expected[0]);
        EXPECT_EQ(loaded->length(ObjId::root()).value(), 2u);
    }
}

} // namespace
} // namespace automerge
