/*
 * Exercises the catalog through insert and query_page: word matching over text and title,
 * replacement by action address, and paging with a cursor. The helpers build entries that differ
 * by title and resource, and reduce a page to its titles so that order is compared too.
 */
#include "kesto_actions/search_catalog.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace kesto_actions::search {
namespace {

// The second part of the address is fixed, so two entries collide exactly when their resources are
// equal.
SearchResult entry(std::string title, std::string resource)
{
    SearchResult result;
    result.title = std::move(title);
    result.action_address = ActionAddress{std::move(resource), "open"};
    return result;
}

std::vector<std::string> titles(const SearchPage& page)
{
    std::vector<std::string> out;
    for (const auto& result : page.results) out.push_back(result.title);
    return out;
}

TEST(SearchCatalog, MatchesEveryWordCaseInsensitivelyAcrossFields)
{
    SearchCatalog catalog("Test");
    // The length is explicit because a view made from the bare literal would end at the first NUL.
    // Ü and ï take two bytes each: 12 + 1 + 17 + 1 + 3 = 34.
    catalog.insert(entry("Shown title", "a"), std::string_view("Stored Title\0Ünïcode Creator\0id1", 34));
    catalog.insert(entry("Other", "b"), "nothing here");
    EXPECT_THAT(titles(catalog.query_page("stored", std::nullopt, 10, 10)), ::testing::ElementsAre("Shown title"));
    EXPECT_THAT(titles(catalog.query_page("  ÜNÏCODE   title ", std::nullopt, 10, 10)),
                ::testing::ElementsAre("Shown title"));
    // "shown" occurs only in the title, which insert adds to the searched text.
    EXPECT_THAT(titles(catalog.query_page("shown", std::nullopt, 10, 10)), ::testing::ElementsAre("Shown title"));
    // Field separators do not join words.
    EXPECT_TRUE(catalog.query_page("titleünïcode", std::nullopt, 10, 10).results.empty());
    EXPECT_TRUE(catalog.query_page("   ", std::nullopt, 10, 10).results.empty());
}

TEST(SearchCatalog, SameActionAddressReplacesTheEntry)
{
    SearchCatalog catalog("Test");
    catalog.insert(entry("Old", "a"), "old words");
    catalog.insert(entry("New", "a"), "new words");
    EXPECT_EQ(catalog.stats().entries, 1u);
    EXPECT_TRUE(catalog.query_page("old", std::nullopt, 10, 10).results.empty());
    // "words" was in both texts, so a leftover of the first entry would show up here as well.
    EXPECT_THAT(titles(catalog.query_page("words", std::nullopt, 10, 10)), ::testing::ElementsAre("New"));
}

TEST(SearchCatalog, PagesFollowTheCursorUpToTheLimit)
{
    SearchCatalog catalog("Test");
    // Seven distinct addresses give seven matches, two more than the limit of 5 used below.
    for (int i = 0; i < 7; ++i) catalog.insert(entry(std::to_string(i), std::to_string(i)), "match");
    SearchPage first = catalog.query_page("match", std::nullopt, 3, 5);
    EXPECT_THAT(titles(first), ::testing::ElementsAre("0", "1", "2"));
    ASSERT_TRUE(first.next);
    EXPECT_TRUE(catalog.cursor_is_current(*first.next));
    // Resumes at offset 3 and stops after "4", where the limit of 5 is reached; the two matches
    // left over yield no cursor.
    SearchPage second = catalog.query_page("match", first.next, 3, 5);
    EXPECT_THAT(titles(second), ::testing::ElementsAre("3", "4"));
    EXPECT_FALSE(second.next);

    catalog.insert(entry("late", "late"), "match");
    EXPECT_FALSE(catalog.cursor_is_current(*first.next));
    // The insert made the cursor stale, so the query begins again instead of failing.
    EXPECT_THAT(titles(catalog.query_page("match", first.next, 3, 5)), ::testing::ElementsAre("0", "1", "2"));
}

} // namespace
} // namespace kesto_actions::search
