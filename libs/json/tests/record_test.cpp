/*
 * Decodes objects and arrays into records described by a json_schema() table, and checks how keys
 * find their fields and what happens to missing, repeated, null or misplaced values. An object
 * goes by key and skips unknown ones, and an array goes by the order of declaration. A field's
 * presence kind (required, optional, defaulted, or defaulted on error) decides whether it may be
 * absent or null. Most tests compare the message from failure() exactly, and small local records
 * isolate one rule at a time.
 */
#include "test_records.hpp"

#include <gtest/gtest.h>

namespace json::testing {
namespace {

struct FailureCase {
    std::string_view input;
    std::string_view message;
};

TEST(JsonRecord, DecodesByKeysWithAliasesAndSkipsUnknownKeys)
{
    // `Token` differs from `token` in case, so it is skipped and its integer causes no type error.
    // `nextToken` is an alias and fills the field.
    auto decoded = parse<Continuation>(R"({"Token":1,"nextToken":"abc","extra":{"deep":[1,{"x":null}]},"count":7})");
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_EQ(*decoded, (Continuation{"abc", std::nullopt, 7, {}}));
}

TEST(JsonRecord, RefusesBrokenObjects)
{
    // A repeat counts per field and not per spelling, so two different aliases clash too, and the
    // message uses the declared name in either case.
    const FailureCase cases[] = {
        {R"({"token":"a","token":"b"})", "duplicate field `token`"},
        {R"({"continuation":"a","nextToken":"b"})", "duplicate field `token`"}, // two aliases
        {R"({"token":"a","count":1,"continuation":"b"})", "duplicate field `token`"},
        {R"({"label":"x"})", "missing field `token`"},
        {R"({})", "missing field `token`"},
        {R"({"TOKEN":"a"})", "missing field `token`"}, // case matters
        {R"({"token":5})", "invalid type: integer `5`, expected a string"},
        {R"("token")", "invalid type: string \"token\", expected struct Continuation"},
        {R"(3.5)", "invalid type: floating point `3.5`, expected struct Continuation"},
    };
    for (const auto& [input, message] : cases) {
        EXPECT_EQ(failure<Continuation>(input), message) << input;
    }
}

// Keys are routed by a 6-bit digest of their length and end bytes: names that share a digest,
// and unknown keys that share one with a name, must still land where they belong.
TEST(JsonRecord, KeysSharingADigestReachTheirOwnFields)
{
    struct Shared {
        std::string ad;
        std::string ba;
        std::string x;
        static constexpr auto json_schema()
        {
            return record<Shared>("Shared", required<&Shared::ad>("ad"), required<&Shared::ba>("ba"),
                                  defaulted<&Shared::x>("x"));
        }
    };
    // The test means something only while these keys collide. Should the digest change, the build
    // stops here and new colliding names must be picked.
    static_assert(detail::key_bit("ad") == detail::key_bit("ba"));
    static_assert(detail::key_bit("ad") == detail::key_bit("c^"));
    static_assert(detail::key_bit("x") == detail::key_bit("X"));

    // The unknown keys come before the real ones with the same digest, so a match on the digest
    // alone would store "unknown" or report a duplicate.
    auto decoded = parse<Shared>(R"({"c^":"unknown","ba":"2","X":"unknown","ad":"1","x":"3"})");
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_EQ(decoded->ad, "1");
    EXPECT_EQ(decoded->ba, "2");
    EXPECT_EQ(decoded->x, "3");

    // In the first two cases the unknown key has the digest of a known field. It must not mark
    // that field as seen, or the missing one would go unreported.
    const FailureCase cases[] = {
        {R"({"ad":"1","X":"unknown"})", "missing field `ba`"},
        {R"({"ba":"2","c^":"unknown"})", "missing field `ad`"},
        {R"({"ad":"1","ba":"2","ba":"3"})", "duplicate field `ba`"},
        {R"({"x":"1","ad":"1","ba":"2","x":"2"})", "duplicate field `x`"},
    };
    for (const auto& [input, message] : cases) {
        EXPECT_EQ(failure<Shared>(input), message) << input;
    }
}

// Keys are compared a few bytes at a time, by loads that overlap for most lengths: a key that
// differs from a name in any one byte, at any length up to past the longest loads, is not it.
TEST(JsonRecord, KeysDifferingInOneByteFromANameAreNotIt)
{
    struct One {
        std::string value;
    };
    // 46 different characters, none of them `_`, so putting `_` at any place always changes the
    // key.
    const std::string letters = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJ";
    for (std::size_t size = 1; size <= letters.size(); ++size) {
        std::string name = letters.substr(0, size);
        // With a single field, match gives 0 for a hit and field_count for a miss.
        auto table = record<One>("One", required<&One::value>(name));
        EXPECT_EQ(table.match(name), 0u) << name;
        for (std::size_t at = 0; at < size; ++at) {
            std::string key = name;
            key[at] = '_';
            EXPECT_EQ(table.match(key), table.field_count) << key;
        }
        // One byte too many at the end, then one too few at the front. For a name of one letter
        // the second key is empty.
        EXPECT_EQ(table.match(name + "_"), table.field_count) << name;
        EXPECT_EQ(table.match(name.substr(1)), table.field_count) << name;
    }
}

TEST(JsonRecord, ReportsTheFirstDeclaredMissingField)
{
    struct Pair {
        std::string first;
        std::string second;
        static constexpr auto json_schema()
        {
            return record<Pair>("Pair", required<&Pair::first>("first"), required<&Pair::second>("second"));
        }
    };
    // Both fields are missing here, and the first in order of declaration is named.
    EXPECT_EQ(failure<Pair>(R"({"other":1})"), "missing field `first`");
    EXPECT_EQ(failure<Pair>(R"({"first":"a"})"), "missing field `second`");
}

TEST(JsonRecord, NullUnderEachPresenceKind)
{
    // required: null is a wrong type; optional: none; defaulted: the type decides;
    // defaulted on error: the default.
    EXPECT_EQ(failure<Continuation>(R"({"token":null})"), "invalid type: null, expected a string");
    auto optional_null = parse<Continuation>(R"({"token":"a","label":null})");
    // `label` may be null, but in an object it may also be left out altogether.
    ASSERT_TRUE(optional_null);
    EXPECT_FALSE(optional_null->label);
    EXPECT_EQ(failure<Continuation>(R"({"token":"a","count":null})"), "invalid type: null, expected u32");
    auto tolerant = parse<Continuation>(R"({"token":"a","tags":null})");
    ASSERT_TRUE(tolerant);
    EXPECT_TRUE(tolerant->tags.empty());
    // One bad element costs the whole list: the result is empty and does not keep "x".
    auto broken_list = parse<Continuation>(R"({"token":"a","tags":["x",1]})");
    ASSERT_TRUE(broken_list);
    EXPECT_TRUE(broken_list->tags.empty());
}

TEST(JsonRecord, DecodesArraysByPosition)
{
    auto full = parse<Continuation>(R"(["abc","more",3,["t"]])");
    ASSERT_TRUE(full) << full.error().message;
    EXPECT_EQ(*full, (Continuation{"abc", "more", 3, {"t"}}));
    // Defaulted fields at the end may be left out of an array. `label` needs its null, because a
    // position cannot be skipped as a key can.
    auto defaults_left_out = parse<Continuation>(R"(["abc",null])");
    ASSERT_TRUE(defaults_left_out) << defaults_left_out.error().message;
    EXPECT_EQ(*defaults_left_out, (Continuation{"abc", std::nullopt, 0, {}}));

    // Too few elements and too many get different messages: the first names the record, the second
    // only the count it accepts.
    const FailureCase cases[] = {
        {R"([])", "invalid length 0, expected struct Continuation with 4 elements"},
        {R"(["abc"])", "invalid length 1, expected struct Continuation with 4 elements"}, // optional needs its element
        {R"(["abc",null,1,[],5])", "invalid length 5, expected 4 elements in sequence"},
        {R"([1])", "invalid type: integer `1`, expected a string"},
    };
    for (const auto& [input, message] : cases) {
        EXPECT_EQ(failure<Continuation>(input), message) << input;
    }
    // Arrays are refused by this record altogether, even with the right number of elements.
    EXPECT_EQ(failure<BrowseTarget>(R"(["x"])"), "invalid type: sequence, expected struct BrowseTarget");
}

TEST(JsonRecord, EmptyRecordSkipsEveryKeyAndNeedsAnEmptyArray)
{
    struct Empty {
        static constexpr auto json_schema() { return record<Empty>("Empty"); }
    };
    // Repeating `a` is no duplicate, since only keys that belong to a field are tracked.
    EXPECT_TRUE(parse<Empty>(R"({"a":1,"a":2,"b":{}})"));
    EXPECT_TRUE(parse<Empty>("[]"));
    EXPECT_EQ(failure<Empty>("[1,2]"), "invalid length 2, expected 0 elements in sequence");
    EXPECT_EQ(failure<Empty>("true"), "invalid type: boolean `true`, expected struct Empty");
}

TEST(JsonRecord, CountTextIsSingularForOneField)
{
    EXPECT_EQ(failure<Header>("[]"), "invalid length 0, expected struct variant Section::Header with 1 element");
}

TEST(JsonRecord, ErrorsCarryThePathOfTheFailingValue)
{
    // -1 is an integer but does not fit u32, so the fault lies in the value and not in the syntax.
    auto result = parse<Page>(R"({"contents":[],"continuation":{"token":"a","count":-1}})");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "invalid value: integer `-1`, expected u32");
    // Plain parse leaves the position of such an error empty. The path, outermost key first, is
    // what locate needs to find it in the text.
    EXPECT_FALSE(result.error().position);
    EXPECT_EQ(result.error().path, (std::vector<PathStep>{std::string("continuation"), std::string("count")}));
}

} // namespace
} // namespace json::testing
