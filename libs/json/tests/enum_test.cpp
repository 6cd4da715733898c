/*
 * Decodes the kinds of enum the tables can describe: plain names, names with payloads, untagged
 * alternatives and records with an inner tag. Good input goes through decoded(), which returns the
 * value itself; bad input goes through failure(), whose message is compared word for word. Payload
 * enums keep their choice in a variant, so the tests check its index or fetch an alternative by
 * number, and those numbers follow the order of declaration.
 */
#include "test_records.hpp"

#include <gtest/gtest.h>

namespace json::testing {
namespace {

struct Case {
    std::string_view input;
    std::string_view message;
};

// A failed parse is recorded and a default T returned, so the calling test goes on. T must be
// default constructible, and a std::get for an alternative that the default does not hold then
// throws std::bad_variant_access.
template <class T>
T decoded(std::string_view input)
{
    auto result = parse<T>(input);
    EXPECT_TRUE(result) << input << ": " << (result ? "" : result.error().message);
    return result ? *result : T{};
}

TEST(JsonEnum, UnitEnumsFromStrings)
{
    EXPECT_EQ(decoded<Mode>(R"("Show")"), Mode::show);
    // A variant without payload may also be written as a map with one key, provided its value is
    // null.
    EXPECT_EQ(decoded<Mode>(R"({"Disabled":null})"), Mode::disabled);
    EXPECT_EQ(decoded<Style>(R"("MUSIC")"), Style::artist); // alias
    // Style has a fallback for names it does not list. Mode has none and reports them as unknown,
    // as the cases below show.
    EXPECT_EQ(decoded<Style>(R"("SOMETHING_NEW")"), Style::other);
    EXPECT_EQ(decoded<Style>(R"("none")"), Style::other);
    EXPECT_EQ(decoded<Style>(R"({"SOMETHING_NEW":null})"), Style::other);
    // Names are compared with case, so `show` is not `Show`. An empty map and one with two keys
    // get the same message, because both break the rule of a single key.
    const Case cases[] = {
        {R"("show")", "unknown variant `show`, expected one of `Skip`, `Show`, `Disabled`"},
        {R"({"Show":1})", "invalid type: integer `1`, expected unit variant"},
        {R"({"Show":null,"Skip":null})", "invalid value: map, expected map with a single key"},
        {R"({})", "invalid value: map, expected map with a single key"},
        {R"(1)", "invalid type: integer `1`, expected string or map"},
        {R"(null)", "invalid type: null, expected string or map"},
    };
    for (const auto& [input, message] : cases) EXPECT_EQ(failure<Mode>(input), message) << input;
}

TEST(JsonEnum, UnknownVariantListsTheNamesLikeSerde)
{
    // The wording depends on the number of names: none, one, two joined by `or`, and from three on
    // the `expected one of` list seen in the other tests.
    EXPECT_EQ(unknown_variant("x", std::array<std::string_view, 1>{"a"}).message, "unknown variant `x`, expected `a`");
    EXPECT_EQ(unknown_variant("x", std::array<std::string_view, 2>{"a", "b"}).message,
              "unknown variant `x`, expected `a` or `b`");
    EXPECT_EQ(unknown_variant("x", {}).message, "unknown variant `x`, there are no variants");
}

TEST(JsonEnum, KeyedEnumsWithPayloads)
{
    EXPECT_EQ(decoded<Action>(R"("Refresh")").value.index(), 0u);
    EXPECT_EQ(decoded<Action>(R"({"Refresh":null})").value.index(), 0u);
    EXPECT_EQ(std::get<1>(decoded<Action>(R"({"Open":"x"})").value), "x");
    // The payload's keys stand in reverse order here; its fields are found by name. The array form
    // below goes by position instead and needs all elements.
    EXPECT_EQ(std::get<2>(decoded<Action>(R"({"SetLiked":{"liked":true,"video_id":"abc"}})").value),
              (Liked{"abc", true}));
    EXPECT_EQ(std::get<2>(decoded<Action>(R"({"SetLiked":["abc",true]})").value), (Liked{"abc", true}));
    EXPECT_EQ(std::get<3>(decoded<Action>(R"({"SetMode":"Skip"})").value), Mode::skip);
    // A bare name gives no payload, so variants that need one refuse it. The reverse holds for
    // `Refresh`, which takes null but not even an empty map. Errors inside a payload, such as the
    // missing `liked`, come through unchanged.
    const Case cases[] = {
        {R"("Open")", "invalid type: unit variant, expected newtype variant"},
        {R"("SetLiked")", "invalid type: unit variant, expected struct variant"},
        {R"({"SetLiked":"abc"})", "invalid type: string \"abc\", expected struct variant"},
        {R"({"SetLiked":["abc"]})", "invalid length 1, expected struct variant Action::SetLiked with 2 elements"},
        {R"({"SetLiked":{"video_id":"abc"}})", "missing field `liked`"},
        {R"({"SetMode":"Never"})", "unknown variant `Never`, expected one of `Skip`, `Show`, `Disabled`"},
        {R"({"Refresh":{}})", "invalid type: map, expected unit variant"},
        {R"("Delete")", "unknown variant `Delete`, expected one of `Refresh`, `Open`, `SetLiked`, `SetMode`"},
        {R"({"Open":"x","Refresh":null})", "invalid value: map, expected map with a single key"},
        {R"([])", "invalid type: sequence, expected string or map"},
    };
    for (const auto& [input, message] : cases) EXPECT_EQ(failure<Action>(input), message) << input;
}

TEST(JsonEnum, FallbackOfAPayloadEnumSkipsTheValueButNeedsOne)
{
    // The nested value is skipped whole, whatever it contains, and index 2 is the fallback.
    EXPECT_EQ(decoded<Item>(R"({"adRenderer":{"whatever":[1,2,{"x":null}]}})").value.index(), 2u);
    EXPECT_EQ(decoded<Item>(R"({"none":5})").value.index(), 2u);
    // The fallback expects a value to skip, and a bare string has none.
    EXPECT_EQ(failure<Item>(R"("adRenderer")"), "invalid type: unit variant, expected newtype variant");
    EXPECT_EQ(failure<Item>(R"("none")"), "invalid type: unit variant, expected newtype variant");
    // A known name never falls back: once `videoRenderer` has matched, an error in its payload is
    // the result.
    EXPECT_EQ(failure<Item>(R"({"videoRenderer":{}})"), "missing field `videoId`");
}

TEST(JsonEnum, UntaggedTriesAlternativesInOrder)
{
    // Both alternatives would accept this object, so the order of declaration decides and `token`
    // is ignored.
    auto both = decoded<Endpoint>(R"({"browseId":"b","token":"t"})");
    EXPECT_EQ(std::get<0>(both.value), (BrowseTarget{"b"}));
    auto second = decoded<Endpoint>(R"({"token":"t"})");
    EXPECT_EQ(std::get<1>(second.value).token, "t");
    // An alternative whose key is there but whose value fails gives way to the next.
    auto past_a_bad_first = decoded<Endpoint>(R"({"browseId":5,"nextToken":"t"})");
    EXPECT_EQ(std::get<1>(past_a_bad_first.value).token, "t");
    // The first alternative refuses arrays, the second takes them by position.
    auto positional = decoded<Endpoint>(R"(["t",null])");
    EXPECT_EQ(std::get<1>(positional.value).token, "t");
    // When all alternatives fail, their own errors are given up for one message that names the
    // enum.
    for (std::string_view input : {R"({"other":1})", R"(5)", R"({"browseId":1})"}) {
        EXPECT_EQ(failure<Endpoint>(input), "data did not match any variant of untagged enum Endpoint") << input;
    }
}

TEST(JsonEnum, InternallyTaggedTakesTheTagOutAndDecodesTheRest)
{
    // What is left after the tag is skipped for a variant without payload, so the wrongly typed
    // `text` does no harm.
    EXPECT_EQ(decoded<Section>(R"({"type":"empty","text":1})").value.index(), 0u);
    // The tag may come after the fields, so these cannot be decoded until the whole object has
    // been searched for it.
    EXPECT_EQ(std::get<1>(decoded<Section>(R"({"text":"hi","type":"header"})").value), (Header{"hi"}));
    EXPECT_EQ(std::get<2>(decoded<Section>(R"({"type":"more","token":"t"})").value).token, "t");
    EXPECT_EQ(decoded<Section>(R"({"type":"brand-new","x":1})").value.index(), 3u);
    // An integer tag is the variant's index; past the end the fallback takes it.
    EXPECT_EQ(std::get<1>(decoded<Section>(R"({"type":1,"text":"hi"})").value), (Header{"hi"}));
    EXPECT_EQ(decoded<Section>(R"({"type":9})").value.index(), 3u);
    // The array form: the tag, then the record by position.
    EXPECT_EQ(std::get<1>(decoded<Section>(R"(["header","hi"])").value), (Header{"hi"}));

    // StrictSection has three variants and no fallback, so index 3 is just out of range, while -1
    // is no identifier at all. In the array form the tag is removed before the record counts its
    // elements, which is why ["header"] reports length 0 and not 1.
    const Case cases[] = {
        {R"({"type":3})", "invalid value: integer `3`, expected variant index 0 <= i < 3"},
        {R"({"type":"nope"})", "unknown variant `nope`, expected one of `empty`, `header`, `more`"},
        {R"({"text":"hi"})", "missing field `type`"},
        {R"({"type":"header","type":"header","text":"x"})", "duplicate field `type`"},
        {R"({"type":"header"})", "missing field `text`"},
        {R"({"type":true})", "invalid type: boolean `true`, expected variant identifier"},
        {R"({"type":-1})", "invalid type: integer `-1`, expected variant identifier"},
        {R"([])", "missing field `type`"},
        {R"("header")", "invalid type: string \"header\", expected internally tagged enum StrictSection"},
        {R"(["header"])", "invalid length 0, expected struct variant Section::Header with 1 element"},
    };
    for (const auto& [input, message] : cases) EXPECT_EQ(failure<StrictSection>(input), message) << input;
}

} // namespace
} // namespace json::testing
