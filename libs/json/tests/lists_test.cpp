/*
 * Decodes arrays into the strict std::vector and into two lenient lists that drop elements they
 * cannot decode: ItemSkippingList notes a warning for a dropped element, SilentSkippingList does
 * not. ContentsContainer wraps such a list under one of several keys. The tests hold the lenient
 * lists to the result of decoding an element alone, and keep apart an element of the wrong shape,
 * which is dropped, from broken JSON, which fails the whole list.
 */
#include "test_records.hpp"

#include <gtest/gtest.h>

namespace json::testing {
namespace {

// `element` is JSON as a server might space it, and `compact` is the text that the warning must
// contain after its prefix.
struct WarningCase {
    std::string_view element;
    std::string_view compact;
};

// Expected texts written by Python's json.dumps(element, separators=(",", ":"),
// ensure_ascii=False); regenerate with tools/json_oracle/warning_texts.py.
const WarningCase warning_cases[] = {
#include "warning_texts.inc"
};

TEST(JsonLists, ItemSkippingListKeepsAWarningPerDroppedElement)
{
    auto page = parse<Page>(R"({"contents":[
        {"videoRenderer":{"videoId":"a"}},
        {"videoRenderer":{"viewCount":"5"}},
        {"adRenderer":{"x":1}},
        "text",
        {"videoRenderer":{"videoId":"b","viewCount":"7"}}
    ]})");
    ASSERT_TRUE(page) << page.error().message;
    // Of the five elements two are dropped: the video without a `videoId` and the bare string. The
    // rest close up, so the last video is found at index 2.
    ASSERT_EQ(page->contents.items.size(), 3u);
    EXPECT_EQ(std::get<Video>(page->contents.items[0].value), (Video{"a", std::nullopt}));
    EXPECT_EQ(page->contents.items[1].value.index(), 2u); // unknown renderer: fallback, no warning
    EXPECT_EQ(std::get<Video>(page->contents.items[2].value), (Video{"b", 7}));
    EXPECT_EQ(page->contents.warnings,
              (std::vector<Warning>{{R"(error deserializing item: {"videoRenderer":{"viewCount":"5"}})"},
                                    {R"(error deserializing item: "text")"}}));
}

TEST(JsonLists, WarningTextIsTheElementWrittenCompactly)
{
    // An element added to the table must be one that Video refuses, since a list of one is
    // expected to give exactly one warning.
    for (const auto& [element, compact] : warning_cases) {
        std::string body = "[" + std::string(element) + "]";
        auto list = parse<ItemSkippingList<Video>>(body);
        ASSERT_TRUE(list) << element << ": " << list.error().message;
        ASSERT_EQ(list->warnings.size(), 1u) << element;
        EXPECT_EQ(list->warnings[0].text, "error deserializing item: " + std::string(compact)) << element;
    }
}

// A list makes room for the elements an array claims only up to a page's worth: a reply of empty
// objects, each three bytes and each dropped, must not reserve a record for every one of them.
TEST(JsonLists, ElementsAReplyClaimsReserveNoMoreThanAPage)
{
    // repeated("{}", 3) gives [{},{},{}]; the comma goes before all elements but the first.
    auto repeated = [](std::string_view element, std::size_t count) {
        std::string body = "[";
        for (std::size_t i = 0; i < count; ++i) body.append(i ? "," : "").append(element);
        return body + "]";
    };
    // About 600 KB of text holding 200000 elements that all lack `videoId`.
    std::string empties = repeated("{}", 200000);
    auto skipping = parse<ItemSkippingList<Video>>(empties);
    ASSERT_TRUE(skipping) << skipping.error().message;
    EXPECT_TRUE(skipping->items.empty());
    // Nothing was ever stored, so the capacity is just what was reserved up front.
    EXPECT_LE(skipping->items.capacity(), detail::reserve_limit);
    auto silent = parse<SilentSkippingList<Video>>(empties);
    ASSERT_TRUE(silent) << silent.error().message;
    EXPECT_LE(silent->items.capacity(), detail::reserve_limit);
    // Longer lists than the room made up front still come whole, in order.
    for (std::size_t count : {std::size_t{3}, detail::reserve_limit + 7}) {
        std::string videos = repeated(R"({"videoId":"v"})", count);
        auto strict = parse<std::vector<Video>>(videos);
        ASSERT_TRUE(strict) << strict.error().message;
        EXPECT_EQ(strict->size(), count);
        auto lenient = parse<ItemSkippingList<Video>>(videos);
        ASSERT_TRUE(lenient) << lenient.error().message;
        EXPECT_EQ(lenient->items.size(), count);
        EXPECT_TRUE(lenient->warnings.empty());
    }
}

TEST(JsonLists, ListKindsRefuseWhatIsNotAnArray)
{
    EXPECT_EQ(failure<ItemSkippingList<Video>>("{}"), "invalid type: map, expected a sequence");
    EXPECT_EQ(failure<SilentSkippingList<Video>>("null"), "invalid type: null, expected a sequence");
    EXPECT_EQ(failure<std::vector<Video>>(R"("x")"), "invalid type: string \"x\", expected a sequence");
    // A strict list fails on one element; a malformed element fails even a lenient list.
    EXPECT_EQ(failure<std::vector<Video>>(R"([{"videoId":"a"},{}])"), "missing field `videoId`");
    // The second element is broken JSON and not merely a bad Video. A reader cannot tell where
    // such an element ends, so there is nothing to resume from and the error is returned.
    auto malformed = parse<ItemSkippingList<Video>>(R"([{"videoId":"a"},{"videoId":]])");
    ASSERT_FALSE(malformed);
    EXPECT_EQ(malformed.error().message, "expected value");
}

TEST(JsonLists, SilentSkippingListDropsWithoutTrace)
{
    // The number, the object without `videoId` and the empty array are dropped for different
    // reasons, and the good element between them must survive.
    auto list = parse<SilentSkippingList<Video>>(R"([1,{"videoId":"a"},{"x":2},[]])");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->items, (std::vector<Video>{{"a", std::nullopt}}));
    auto empty = parse<SilentSkippingList<Video>>(R"([1,2])");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->items.empty());
}

// The lists look at an element's keys before they try it; that look must never decide
// otherwise than decoding the element alone would.
TEST(JsonLists, SkippingListsKeepWhatDecodesAloneWhateverItsKeys)
{
    // Chosen to mislead a look at the keys: aliases, a right key with a wrong value, two aliases
    // of one field, a `token` that is only nested, and an array, which has no keys but decodes by
    // position.
    const std::string_view elements[] = {
        R"({"token":"a"})",
        R"({"nextToken":"b"})",
        R"({"label":"x"})",
        R"({"token":5})",
        R"({"token":"c","continuation":"d"})",
        R"({"inner":{"token":"e"}})",
        R"(["f",null])",
        R"({})",
        R"({"token":null})",
        R"("g")",
    };
    std::string body = "[";
    // Filled by decoding the elements one at a time, these two lists are what the skipping lists
    // are measured against.
    std::vector<std::string> alone;
    std::vector<Warning> dropped;
    for (std::string_view element : elements) {
        body += (body.size() > 1 ? "," : "") + std::string(element);
        if (auto decoded = parse<Continuation>(element))
            alone.push_back(decoded->token);
        else
            dropped.push_back({"error deserializing item: " + std::string(element)});
    }
    body += "]";
    // Pins the reference itself; otherwise a parse that refused everything would let the
    // comparisons below pass with empty lists.
    ASSERT_EQ(alone, (std::vector<std::string>{"a", "b", "f"}));

    auto tokens = [](const std::vector<Continuation>& items) {
        std::vector<std::string> out;
        for (const Continuation& item : items) out.push_back(item.token);
        return out;
    };
    auto silent = parse<SilentSkippingList<Continuation>>(body);
    ASSERT_TRUE(silent);
    EXPECT_EQ(tokens(silent->items), alone);
    auto warned = parse<ItemSkippingList<Continuation>>(body);
    ASSERT_TRUE(warned);
    EXPECT_EQ(tokens(warned->items), alone);
    EXPECT_EQ(warned->warnings, dropped);
}

TEST(JsonLists, ContentsContainerKeepsTheLastList)
{
    using Container = ContentsContainer<SilentSkippingList<Video>>;
    // `items` and `contents` both name the list. The later one replaces the earlier, where a
    // record field would report a duplicate.
    auto later = parse<Container>(R"({"items":[{"videoId":"a"}],"other":1,"contents":[{"videoId":"b"}]})");
    ASSERT_TRUE(later);
    EXPECT_EQ(later->contents.items, (std::vector<Video>{{"b", std::nullopt}}));
    auto tabs = parse<Container>(R"({"tabs":[{"videoId":"t"}]})");
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->contents.items.size(), 1u);
    // The error uses the name `contents`, although other keys would have served as well.
    EXPECT_EQ(failure<Container>(R"({"other":[]})"), "missing field `contents`");
    EXPECT_EQ(failure<Container>(R"([[]])"), "invalid type: sequence, expected map");
    // The container adds no leniency of its own: a value under a known key that is no array fails
    // it.
    EXPECT_EQ(failure<Container>(R"({"items":{}})"), "invalid type: map, expected a sequence");
}

} // namespace
} // namespace json::testing
