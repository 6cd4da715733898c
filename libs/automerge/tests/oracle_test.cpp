/*
 * Plays the same editing scenarios through this library and through the reference Automerge
 * library, then compares what the two produce. A scenario is a vector of Step values put together
 * by the small helpers; scenario_json turns it into the oracle's request, whose answer rows are
 * keyed by document and field, while play runs the same steps here. The tests go in both
 * directions: reference bytes are loaded here, locally built documents are held against the
 * reference bytes, and local saves are loaded, changed and sent back by the reference. The last
 * test covers root values of kinds the edit helpers cannot create.
 */
#include "oracle.hpp"

#include "automerge/transaction.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace automerge::testing {
namespace {

// Actors are written as 32 hex digits, which is 16 bytes. As bytes, actor_c (0x11...) sorts before
// actor_a (0xaa...) and actor_b (0xbb...), so actor order is not the order in which the scenarios
// bring the actors in.
const std::string actor_a(32, 'a');
const std::string actor_b(32, 'b');
const std::string actor_c = std::string(32, '1');

Edit put(std::vector<std::string> path, std::string key, ScalarValue value)
{
    return {std::move(path), std::move(key), Edit::Kind::Put, std::move(value)};
}

// The kind marks the edit as a new map; Null merely fills the value member, as it does for a
// removal.
Edit make_map(std::vector<std::string> path, std::string key)
{
    return {std::move(path), std::move(key), Edit::Kind::Map, Null{}};
}

Edit remove(std::vector<std::string> path, std::string key)
{
    return {std::move(path), std::move(key), Edit::Kind::Delete, Null{}};
}

Step init(std::string doc, std::string actor) { return {Step::Op::Init, std::move(doc), std::move(actor), {}, {}, {}}; }

// The parameters read "doc from source", but Step holds the actor before the source document, so
// the last two swap places here.
Step fork(std::string doc, std::string from, std::string actor)
{
    return {Step::Op::Fork, std::move(doc), std::move(actor), std::move(from), {}, {}};
}

// The source document travels in actor_or_from, not in the from member, which is for a Fork.
Step merge(std::string doc, std::string from) { return {Step::Op::Merge, std::move(doc), std::move(from), {}, {}, {}}; }

Step change(std::string doc, std::vector<Edit> edits, std::optional<std::string> message = std::nullopt)
{
    return {Step::Op::Change, std::move(doc), {}, {}, std::move(edits), std::move(message)};
}

// Every scalar kind, nested maps, deletions, and concurrent changes of three actors merged.
std::vector<Step> rich_scenario()
{
    // Both forks start after the "second" change, so the edits of b and c are concurrent: "k" and
    // "i" get two values each, and "t" is deleted in b while c puts false. The last change of a is
    // made on top of both merges. The Uint is 2^53 - 1 = 9007199254740991, the end of the range in
    // which a double holds every integer exactly.
    return {
        init("a", actor_a),
        change("a", {put({}, "title", std::string("hello")), make_map({}, "m"), put({"m"}, "n", Null{}),
                     put({"m"}, "t", true), put({"m"}, "f", false), put({"m"}, "i", std::int64_t{-42}),
                     put({"m"}, "u", Uint{(std::uint64_t{1} << 53) - 1}), put({"m"}, "d", 3.25),
                     put({"m"}, "s", std::string("h\xc3\xa9llo \"q\"\n\x01")), put({"m"}, "b", base::Bytes{0, 1, 255}),
                     put({"m"}, "ts", Timestamp{1700000000000}), make_map({"m"}, "inner"),
                     put({"m", "inner"}, "deep", std::int64_t{1})}),
        change("a", {remove({}, "title"), put({}, "gone", std::int64_t{1}), remove({"m"}, "f")}, "second"),
        fork("b", "a", actor_b),
        fork("c", "a", actor_c),
        change("b", {put({}, "k", std::int64_t{2}), put({"m"}, "i", std::int64_t{7}), remove({"m"}, "t"),
                     put({"m", "inner"}, "deep", std::string("b"))}),
        change("c", {put({}, "k", std::string("c")), put({"m"}, "i", std::int64_t{8}), put({"m"}, "t", false),
                     make_map({}, "cmap"), put({"cmap"}, "x", -0.5)}),
        merge("a", "b"),
        merge("a", "c"),
        change("a", {put({}, "after", true)}),
    };
}

// A put over conflicting values names preds of two other actors.
std::vector<Step> resolve_scenario()
{
    // After the two merges "k" holds both "b1" and "c1", each written over "a0", and the last put
    // has to replace the two at once. The same change also removes "none", a key that was never
    // put, so both sides must treat such a removal alike.
    return {
        init("a", actor_a),
        change("a", {make_map({}, "owner_history"), put({"owner_history"}, "k", std::string("a0"))}),
        fork("b", "a", actor_b),
        fork("c", "a", actor_c),
        change("b", {put({"owner_history"}, "k", std::string("b1"))}),
        change("c", {put({"owner_history"}, "k", std::string("c1"))}),
        merge("a", "b"),
        merge("a", "c"),
        change("a", {put({"owner_history"}, "k", std::string("resolved")), remove({"owner_history"}, "none")},
               "resolve"),
    };
}

// One change of 401 edits, the map and its 400 keys, followed by a small one that removes a single
// key.
std::vector<Step> many_keys_scenario()
{
    std::vector<Edit> edits{make_map({}, "ambro")};
    for (int i = 0; i < 400; ++i) {
        // Multiples of three get true, the others a string of i % 7 letters: key 7 holds an empty
        // string, key 8 holds "x", and key 3, removed afterwards, holds true. Four-digit padding
        // makes the text order of the keys the same as their insertion order.
        edits.push_back(put({"ambro"}, fmt::format("video-{:04}", i),
                            i % 3 == 0 ? ScalarValue{true} : ScalarValue{std::string(i % 7, 'x')}));
    }
    return {init("a", actor_a), change("a", std::move(edits)), change("a", {remove({"ambro"}, "video-0003")})};
}

class AutomergeOracle : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip raised in SetUp keeps the test body from running, so a machine without the
        // reference reports skipped tests instead of failures.
        if (auto why = oracle_unavailable(); !why.empty()) {
            GTEST_SKIP() << "reference Automerge library unavailable: " << why;
        }
    }
};

struct NamedScenario {
    const char* name;
    std::vector<Step> steps;
    bool same_save_bytes; // deflated columns differ between deflate implementations
};

// Where the flag is false only the comparison of whole saves is left out; dumps and change chunks
// are still compared.
std::vector<NamedScenario> scenarios()
{
    return {{"rich", rich_scenario(), true},
            {"resolve", resolve_scenario(), true},
            {"many_keys", many_keys_scenario(), false}};
}

TEST_F(AutomergeOracle, ReferenceSaveLoadsWithEqualValuesConflictsAndHeads)
{
    for (const auto& scenario : scenarios()) {
        SCOPED_TRACE(scenario.name);
        auto js = run_oracle(scenario_json(scenario.steps));
        // This comes before the at() calls below, which throw on a missing row. A failed ASSERT
        // leaves the whole test, so the scenarios after it are not tried.
        ASSERT_FALSE(js.contains("error")) << js["error"];
        auto loaded = Document::load(unhex(js.at("a save")));
        ASSERT_TRUE(loaded) << loaded.error().message;
        EXPECT_EQ(dump(*loaded), js.at("a dump"));
    }
}

// Unlike the load test, which looks at document "a" alone, this one goes through each document the
// scenario made, forks included.
TEST_F(AutomergeOracle, SameOperationsGiveTheReferenceBytes)
{
    for (const auto& scenario : scenarios()) {
        SCOPED_TRACE(scenario.name);
        auto js = run_oracle(scenario_json(scenario.steps));
        ASSERT_FALSE(js.contains("error")) << js["error"];
        Played ours = play(scenario.steps);
        for (const auto& [name, document] : ours.docs) {
            SCOPED_TRACE(name);
            EXPECT_EQ(dump(document), js.at(name + " dump"));
            // A document that has made no change of its own may have no entry here, and then there
            // is no chunk to compare.
            if (auto last = ours.last_change.find(name); last != ours.last_change.end()) {
                EXPECT_EQ(hex(*document.change_chunk(last->second)), js.at(name + " change"));
            }
            if (scenario.same_save_bytes) {
                EXPECT_EQ(hex(document.save()), js.at(name + " save"));
            }
        }
    }
}

TEST_F(AutomergeOracle, OurSaveLoadsInTheReferenceAndComesBackChanged)
{
    for (const auto& scenario : scenarios()) {
        SCOPED_TRACE(scenario.name);
        Played ours = play(scenario.steps);
        const Document& document = ours.docs.at("a");
        std::string saved = hex(document.save());
        // Doubled braces are fmt's escape for a single literal brace. The dump command names its
        // document "doc", hence the "doc dump" row.
        auto js = run_oracle(fmt::format(R"({{"cmd":"dump","hex":"{}"}})", saved));
        ASSERT_FALSE(js.contains("error")) << js["error"];
        EXPECT_EQ(js.at("doc dump"), dump(document));

        // The reference loads the save under a fourth actor, so its edits cannot clash with the
        // actors of the scenario. The three edits go in as arguments, where their braces need no
        // doubling. "gone" exists only in the rich scenario; for the other two this deletes an
        // absent key.
        std::string request =
            fmt::format(R"({{"cmd":"build","steps":[{{"op":"load","doc":"x","actor":"{}","hex":"{}"}},)"
                        R"({{"op":"change","doc":"x","time":5,"message":"from js","edits":[{},{},{}]}}]}})",
                        std::string(32, 'c'), saved, R"({"path":[],"key":"js","map":true})",
                        R"({"path":["js"],"key":"v","put":{"type":"uint","value":"9"}})",
                        R"({"path":[],"key":"gone","delete":true})");
        auto changed = run_oracle(request);
        ASSERT_FALSE(changed.contains("error")) << changed["error"];
        auto reloaded = Document::load(unhex(changed.at("x save")));
        ASSERT_TRUE(reloaded) << reloaded.error().message;
        EXPECT_EQ(dump(*reloaded), changed.at("x dump"));
        auto js_map = reloaded->get(ObjId::root(), "js");
        // Two separate checks: the first that the read succeeded, the second that the key is
        // present.
        ASSERT_TRUE(js_map && *js_map);
        EXPECT_EQ(reloaded->get(std::get<ObjectRef>(**js_map).id, "v").value(), Value{ScalarValue{Uint{9}}});

        // The reference's change chunk applies on top of our document too.
        Document incremental = document;
        ASSERT_TRUE(incremental.load_incremental(unhex(changed.at("x change"))));
        EXPECT_EQ(dump(incremental), changed.at("x dump"));
    }
}

// The whole save of such a document must load, stay editable in its other parts and keep the
// special value intact when saved again, even though the change chunk alone is refused.
TEST_F(AutomergeOracle, ListTextAndCounterDocumentsAreReadAndCarriedThrough)
{
    for (const char* kind : {"list", "text", "counter"}) {
        SCOPED_TRACE(kind);
        auto js = run_oracle(
            fmt::format(R"({{"cmd":"build","steps":[{{"op":"init","doc":"a","actor":"{}"}},)"
                        R"({{"op":"change","doc":"a","time":0,"edits":[{{"path":[],"key":"ambro","map":true}},)"
                        R"({{"path":["ambro"],"key":"v1","put":{{"type":"bool","value":"true"}}}},)"
                        R"({{"path":[],"key":"x","special":"{}"}}]}}]}})",
                        actor_a, kind));
        ASSERT_FALSE(js.contains("error")) << js["error"];
        auto loaded = Document::load(unhex(js.at("a save")));
        ASSERT_TRUE(loaded) << loaded.error().message;
        auto ambro = loaded->get(ObjId::root(), "ambro").value();
        ASSERT_TRUE(ambro && std::holds_alternative<ObjectRef>(*ambro));
        const ObjId map = std::get<ObjectRef>(*ambro).id;
        EXPECT_EQ(loaded->get(map, "v1").value(), Value{ScalarValue{true}});
        auto x = loaded->get(ObjId::root(), "x").value();
        // A list or text comes back as an object reference with its type, while a counter gives no
        // value at all and yet must survive the save below.
        if (std::string_view(kind) == "counter") {
            EXPECT_FALSE(x) << "a counter reads as absent";
        } else {
            ASSERT_TRUE(x && std::holds_alternative<ObjectRef>(*x));
            EXPECT_EQ(std::get<ObjectRef>(*x).type, std::string_view(kind) == "list" ? ObjType::List : ObjType::Text);
        }

        {
            // The block ends the transaction's lifetime before the document is saved.
            auto tx = loaded->transaction();
            ASSERT_TRUE(tx.put(map, "v2", true));
            ASSERT_TRUE(tx.commit({std::nullopt, 5}).value());
        }
        // The reference reads the other object as it wrote it, and the change made here.
        auto ours = run_oracle(fmt::format(R"({{"cmd":"dump","hex":"{}"}})", hex(loaded->save())));
        ASSERT_FALSE(ours.contains("error")) << ours["error"];
        const std::string& before = js.at("a dump");
        const std::string& after = ours.at("doc dump");
        // Cuts the dump from the row of "x" to its end, which drops the heads at the front; those
        // differ after the new commit. With no such row, find gives npos and substr throws,
        // failing the test.
        auto x_row = [](const std::string& dump) { return dump.substr(dump.find(R"(["x",)")); };
        EXPECT_EQ(x_row(after), x_row(before));
        EXPECT_NE(after.find(R"(["v2",{"type":"bool","value":"true"})"), std::string::npos) << after;
        EXPECT_NE(after.find(R"(["v1",{"type":"bool","value":"true"})"), std::string::npos) << after;

        // A change chunk holding such an object is not taken in.
        auto change = Document::load(unhex(js.at("a change")));
        // The same content that loaded as a save must fail as a bare change chunk, and with this
        // particular error code.
        ASSERT_FALSE(change);
        EXPECT_EQ(change.error().code, ErrorCode::Unsupported) << change.error().message;
    }
}

} // namespace
} // namespace automerge::testing
