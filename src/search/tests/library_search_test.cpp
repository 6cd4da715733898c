/*
 * Tests the palette search, the catalogue provider and the index builder against data made in
 * memory. A backend that counts its calls and keeps the last query shows what palette_search asks
 * for, not just what it returns. The helpers build channels with known matches and reduce results
 * to their links, so the order can be compared in one step. The limits are tested with more items
 * than they allow.
 */
#include "search/library_search_index.hpp"
#include "search/palette_search.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ambro {
namespace {

using ::testing::ElementsAre;

// Answers every search with the given number of videos, and counts the calls.
class CountingBackend final : public api::Backend {
public:
    explicit CountingBackend(std::size_t videos) : videos_(videos) {}
    std::string_view name() const override { return "counting"; }
    std::expected<api::Feed, api::BackendError> search(std::string_view query) override
    {
        ++calls;
        // Kept as received, so a test can see the trimming and the case of the query.
        last_query = std::string(query);
        api::feed::Videos feed;
        for (std::size_t i = 0; i < videos_; ++i) {
            Video video;
            video.id = fmt::format("v{}", i);
            video.title = "title";
            // A value other than 0, so that the test can tell a duration that was carried over
            // from a default.
            video.duration = 61;
            feed.videos.push_back(video);
        }
        return feed;
    }
    // The search is the one call that succeeds; the others return an error, as these tests have no
    // use for them.
    std::expected<api::Feed, api::BackendError> video(std::string_view) override { return fail(); }
    std::expected<api::Feed, api::BackendError> channel(std::string_view) override { return fail(); }
    std::expected<api::Feed, api::BackendError> related(std::string_view) override { return fail(); }
    std::expected<api::Feed, api::BackendError> trending() override { return fail(); }

    int calls = 0;
    std::string last_query;

private:
    static std::expected<api::Feed, api::BackendError> fail() { return std::unexpected(api::BackendError{"no"}); }
    std::size_t videos_;
};

// For the query "case", channel 0 matches by its name alone and channel 1 by its handle alone. The
// rest, such as "Creator 2", match by neither, so a test can add matches at chosen indexes.
AmbroModel model_with_channels(std::size_t count)
{
    AmbroModel model;
    for (std::size_t i = 0; i < count; ++i) {
        Channel channel;
        channel.id = fmt::format("UC{}", i);
        channel.name = i == 0 ? "Mixed CASE Creator" : fmt::format("Creator {}", i);
        channel.handle = i == 1 ? "@casefan" : "";
        model.fetched.channels.push_back(channel);
    }
    return model;
}

std::vector<std::string> links(const std::vector<kesto_actions::search::SearchResult>& items)
{
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(item.link);
    return out;
}

TEST(PaletteSearch, BlankQueryAsksNothing)
{
    CountingBackend backend(3);
    PaletteSearchContext context{backend, false};
    // The backend would return 3 videos if asked and the model has channels, so an empty result
    // together with a count of 0 shows that the search stopped early.
    EXPECT_TRUE(palette_search(context, model_with_channels(2).fetched, "   ").empty());
    EXPECT_TRUE(catalogue_search_step(context, " \t").empty());
    EXPECT_EQ(backend.calls, 0);
}

TEST(PaletteSearch, VideosFirstThenChannelsWithinTheBudget)
{
    CountingBackend three(3);
    PaletteSearchContext context{three, false};
    // The spaces and the mixed case test two things at once: the backend must get "cAsE" without
    // the spaces, while the channels must match regardless of case.
    auto items = palette_search(context, model_with_channels(2).fetched, "  cAsE ");
    EXPECT_EQ(three.last_query, "cAsE");
    // Fixes the order: the videos as the backend gave them, then the channel found by name and the
    // one found by handle.
    EXPECT_THAT(links(items), ElementsAre("ambro://watch/v0", "ambro://watch/v1", "ambro://watch/v2",
                                          "ambro://channel/UC0", "ambro://channel/UC1"));
    EXPECT_EQ(items[0].number, 61u);
    EXPECT_EQ(items[3].number, 0u);
    EXPECT_EQ(items[3].kind, "ambro.channel");

    // 3 videos leave room for 47 channels: the 48th is not looked at even though it matches.
    AmbroModel many = model_with_channels(60);
    many.fetched.channels[47].name = "case at 47";
    // The last channel within the budget. It must come at the end of the results, which shows that
    // the search reaches index 46 and stops there.
    many.fetched.channels[46].name = "case at 46";
    items = palette_search(context, many.fetched, "case");
    EXPECT_EQ(items.back().link, "ambro://channel/UC46");

    // The backend offers 60 videos. Cutting them to 50 leaves a budget of 0, so the two channels
    // that would match are left out and the last result is still a video.
    CountingBackend fifty(60);
    PaletteSearchContext full{fifty, false};
    items = palette_search(full, model_with_channels(2).fetched, "case");
    EXPECT_EQ(items.size(), 50u);
    EXPECT_EQ(items.back().kind, "ambro.video");
}

TEST(PaletteSearchProvider, WithoutCatalogueAnswersNothing)
{
    // A null catalogue is allowed, and each query below must give its empty answer: no count, no
    // current cursor, no results and no next page.
    PaletteSearchProvider provider(nullptr);
    EXPECT_EQ(provider.name(), "Ambro");
    EXPECT_FALSE(provider.stats());
    EXPECT_FALSE(provider.cursor_is_current({}));
    EXPECT_TRUE(provider.search("x").empty());
    EXPECT_FALSE(provider.query_page("x", std::nullopt, 10, 10).next);
}

TEST(PaletteSearchProvider, SearchIsCappedAt256)
{
    auto catalog = std::make_shared<kesto_actions::search::SearchCatalog>("Ambro");
    // The 300 entries share the text "hit", so the number of results depends on the limit and not
    // on the match.
    for (int i = 0; i < 300; ++i) {
        kesto_actions::search::SearchResult result;
        result.action_address = kesto_actions::search::ActionAddress{fmt::format("r{}", i), "open"};
        catalog->insert(result, "hit");
    }
    PaletteSearchProvider provider(catalog);
    EXPECT_EQ(provider.stats(), 300u);
    // A limit above the cap is cut to 256, the default search gives the same number, and a smaller
    // limit is kept.
    EXPECT_EQ(provider.search_limited("hit", 1000).size(), 256u);
    EXPECT_EQ(provider.search("hit").size(), 256u);
    EXPECT_EQ(provider.search_limited("hit", 3).size(), 3u);
}

TEST(LibrarySearchIndex, EntriesPerSection)
{
    AmbroModel model;
    // With 150 videos the list is longer than the 100 the index takes from it.
    for (int i = 0; i < 150; ++i) {
        Video video;
        video.id = fmt::format("v{}", i);
        video.title = fmt::format("Stored title {}", i);
        video.channel_name = "Maker";
        // One video alone gets a replacement title, which the first query below looks for.
        if (i == 0) video.dearrow_title = "Better title";
        model.fetched.videos.push_back(video);
    }
    // The first 30 ids have no video and the other 90 do. The index visits the first 100 ids, so
    // v30 to v99 become entries, which makes 70.
    for (int i = 0; i < 120; ++i)
        model.history.video_ids.push_back(i < 30 ? fmt::format("unknown{}", i) : fmt::format("v{}", i));
    Channel channel;
    channel.id = "UC1";
    channel.name = "Nameonly";
    model.fetched.channels = {channel};
    // Both switches are needed for the replacement title to be shown.
    model.library.settings.dearrow = true;
    model.library.settings.dearrow_titles = true;

    auto catalog = index_search_entries(model.library, model.fetched, model.history);
    EXPECT_EQ(catalog.name(), "Ambro");
    // The videos, the history and the single creator, in that order.
    EXPECT_EQ(catalog.stats().entries, 100u + 70u + 1u);

    // The query uses the stored title and the hit must show the replacement, so searched and shown
    // text are tested as separate things.
    auto first = catalog.query_page("stored title 0", std::nullopt, 10, 10);
    ASSERT_FALSE(first.results.empty());
    EXPECT_EQ(first.results.front().title, "Better title");
    EXPECT_EQ(first.results.front().action_address->resource_id, "ambro.video:v0");

    // The id v40 is in both the videos and the history, so two hits are expected, with the video
    // first as it was inserted first.
    auto both = catalog.query_page("v40", std::nullopt, 10, 10).results;
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].action_address->resource_id, "ambro.video:v40");
    EXPECT_EQ(both[1].action_address->resource_id, "ambro.history:v40");
    EXPECT_EQ(both[1].icon, history_icon);

    // One word comes from the name and the other from the id, and the separators between the
    // fields are not spaces. The hit therefore needs words matched one by one, and regardless of
    // case.
    auto creator = catalog.query_page("nameonly uc1", std::nullopt, 10, 10).results;
    ASSERT_EQ(creator.size(), 1u);
    EXPECT_EQ(creator[0].section, "Creators");

    // An empty model must give an empty catalogue, with no entries for empty sections.
    const AmbroModel empty;
    EXPECT_EQ(index_search_entries(empty.library, empty.fetched, empty.history).stats().entries, 0u);
}

} // namespace
} // namespace ambro
