/*
 * Feeds JSON replies of a channel page to decode_channel and checks which parts survive, from a
 * full fixture page down to bodies of a few fields. Header cases go through with_header, so that a
 * header that fails shows up as an empty optional and not as a failed page. Broken input has two
 * outcomes here: a bad header or a bad carousel item is dropped, while bad metadata or a bad
 * microformat fails the whole reply. For the document table, error_of turns a result into one
 * string, either the error text or "decoded".
 */
#include "skelda/response/channel.hpp"

#include "test_support.hpp"

#include <gtest/gtest.h>

#include <string>

namespace skelda::response::channel {
namespace {

using testing::error_of;
using testing::fixture;

// Walks one page from header to alerts. An optional is tested with ASSERT before it is
// dereferenced, because EXPECT would let the test run on and read an empty optional.
TEST(ChannelDocument, HandWrittenPageHeaderChannelDecodesEndToEnd)
{
    auto page = decode_channel(fixture("channel_page.json"));
    ASSERT_TRUE(page) << page.error().text();

    ASSERT_TRUE(page->header);
    // std::get throws if the header variant holds another shape, so a fixture with a different
    // header ends the test here.
    const auto& inner = std::get<Header::PageHeader>(page->header->value).content.page_header_view_model;
    ASSERT_TRUE(inner.title);
    EXPECT_EQ(inner.title->dynamic_text_view_model.text.attachment_runs.items.size(), 1u);
    EXPECT_EQ(inner.image.decorated_avatar_view_model.avatar.avatar_view_model.image.thumbnails.at(0).width, 160u);
    EXPECT_EQ(inner.metadata.content_metadata_view_model.metadata_rows.items.size(), 2u);
    EXPECT_EQ(inner.banner.image_banner_view_model.image.thumbnails.size(), 1u);

    ASSERT_TRUE(page->contents);
    const auto& tabs = page->contents->two_column_browse_results_renderer.contents.items;
    // The tabs are indexed up to 2 below, so a shorter list has to stop the test.
    ASSERT_EQ(tabs.size(), 3u);
    // The two kinds of tab content are separate optionals. A tab without a grid still keeps its
    // place in the list, which is why the videos tab is found at index 1.
    EXPECT_FALSE(tabs[0].tab_renderer.content.rich_grid_renderer);
    const auto& videos = tabs[1].tab_renderer;
    EXPECT_EQ(videos.endpoint->command_metadata.web_command_metadata.url, "/@ferristalks/videos");
    EXPECT_FALSE(videos.content.section_list_renderer);
    ASSERT_TRUE(videos.content.rich_grid_renderer);
    EXPECT_EQ(videos.content.rich_grid_renderer->contents.items.size(), 2u);
    EXPECT_EQ(tabs[2].tab_renderer.endpoint->command_metadata.web_command_metadata.url, "/@ferristalks/search");

    ASSERT_TRUE(page->metadata);
    EXPECT_EQ(page->metadata->channel_metadata_renderer.external_id, "UCferris000000000000000");
    EXPECT_EQ(page->metadata->channel_metadata_renderer.vanity_channel_url, "http://www.example.test/@ferristalks");
    ASSERT_TRUE(page->microformat);
    // The extra parentheses keep the macro from splitting the vector's braces at the comma.
    EXPECT_EQ(page->microformat->microformat_data_renderer.tags, (std::vector<std::string>{"rust", "systems"}));
    ASSERT_TRUE(page->alerts);
    ASSERT_EQ(page->alerts->size(), 1u);
    EXPECT_EQ(page->alerts->at(0).alert_renderer.text, "This channel is archived");
}

// Pastes the header into the reply unchanged, so it has to be a complete JSON value: an object, a
// quoted string or null. For example, "null" gives a reply that ends in "header":null}.
std::string with_header(const std::string& header)
{
    // The tab list keeps a page whose header fails from being a reply with nothing of a channel.
    return R"({"responseContext":{},"contents":{"twoColumnBrowseResultsRenderer":{"tabs":[]}},"header":)" + header +
           "}";
}

TEST(ChannelHeader, EachShapeAndEveryFailureEndsWithoutHeader)
{
    // Both fragments are bare members without outer braces, so that a row can join them with
    // commas and leave one of them out.
    const std::string avatar =
        R"("image":{"decoratedAvatarViewModel":{"avatar":{"avatarViewModel":{"image":{"sources":[]}}}}})";
    const std::string metadata = R"("metadata":{"contentMetadataViewModel":{"metadataRows":[]}})";
    struct Case {
        std::string header;
        // Index of the alternative in the header variant: 0 is HeaderRenderer, 1 is Carousel and 2
        // is PageHeader. Reordering the variant changes these numbers.
        int shape; // -1: no header
    };
    // A title that is null or of an unknown form still gives a page header, but leaving the key
    // out drops the header. Two known keys in one object give no header, although either works
    // alone. Rows 1 and 5 are used again by index after the loop, so a new row belongs behind
    // them.
    const Case cases[] = {
        {R"({"c4TabbedHeaderRenderer":{}})", 0},
        {R"({"c4TabbedHeaderRenderer":{"subscriberCountText":{"simpleText":"1K"},"badges":[{"metadataBadgeRenderer":{"style":"BADGE_STYLE_TYPE_NEW"}},{"metadataBadgeRenderer":{"style":"BADGE_STYLE_TYPE_VERIFIED"}}]}})",
         0},
        {R"({"carouselHeaderRenderer":{"contents":[]}})", 1},
        {R"({"carouselHeaderRenderer":"x"})", -1},
        {R"({"pageHeaderRenderer":{"content":{"pageHeaderViewModel":{"title":null,)" + avatar + "," + metadata + "}}}}",
         2},
        {R"({"pageHeaderRenderer":{"content":{"pageHeaderViewModel":{"title":{"x":1},)" + avatar + "," + metadata +
             "}}}}",
         2},
        {R"({"pageHeaderRenderer":{"content":{"pageHeaderViewModel":{)" + avatar + "," + metadata + "}}}}", -1},
        // The "Live" page: no avatar of the usual form.
        {R"({"pageHeaderRenderer":{"content":{"pageHeaderViewModel":{"title":null,)" + metadata + "}}}}", 2},
        // The "Gaming" page.
        {R"({"interactiveTabbedHeaderRenderer":{}})", 0},
        {R"({"c4TabbedHeaderRenderer":{},"carouselHeaderRenderer":{"contents":[]}})", -1},
        {R"("c4TabbedHeaderRenderer")", -1},
        {"null", -1},
    };
    for (const auto& c : cases) {
        auto page = decode_channel(with_header(c.header));
        // The page has to decode even in the rows with shape -1: a bad header costs the header and
        // nothing else.
        ASSERT_TRUE(page) << c.header << ": " << page.error().text();
        EXPECT_EQ(page->header ? static_cast<int>(page->header->value.index()) : -1, c.shape) << c.header;
    }

    // Two badges go in and one stays, so the list leaves out an entry without failing the header
    // around it.
    auto tabbed = decode_channel(with_header(cases[1].header));
    EXPECT_EQ(std::get<HeaderRenderer>(tabbed->header->value).badges.items.size(), 1u);
    // Row 5 has a title object with an unknown member, which reads as no title. The banner key is
    // absent too, yet the nested banner can be read without a check because it defaults to an
    // empty thumbnail list.
    auto untitled = decode_channel(with_header(cases[5].header));
    const auto& inner = std::get<Header::PageHeader>(untitled->header->value).content.page_header_view_model;
    EXPECT_FALSE(inner.title);
    EXPECT_TRUE(inner.banner.image_banner_view_model.image.thumbnails.empty());
}

TEST(ChannelHeader, CarouselKeepsTopicDetailsAndUnknownItemsInOrder)
{
    // Seven elements go in and three stay. The object with one unknown key is kept as Skipped, so
    // it still takes a position, then comes the full topic entry, then one more topic entry. The
    // bare string, the number and the object with two keys are dropped.
    auto page = decode_channel(with_header(R"({"carouselHeaderRenderer":{"contents":[
        {"carouselItemRenderer":{"x":1}},
        {"topicChannelDetailsRenderer":{"subtitle":{"simpleText":"Auto-generated"},"avatar":{"thumbnails":[]}}},
        "topicChannelDetailsRenderer", 5, {"a":{},"b":{}},
        {"topicChannelDetailsRenderer":[]},
        {"topicChannelDetailsRenderer":"text"}]}})"));
    ASSERT_TRUE(page) << page.error().text();
    const auto& items = std::get<Header::Carousel>(page->header->value).contents.items;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_TRUE(std::holds_alternative<json::Skipped>(items[0].value));
    const auto& topic = std::get<CarouselHeaderRendererItem::TopicChannelDetailsRenderer>(items[1].value);
    EXPECT_EQ(topic.subtitle, "Auto-generated");
    EXPECT_FALSE(topic.subscriber_count_text);
    EXPECT_TRUE(std::holds_alternative<CarouselHeaderRendererItem::TopicChannelDetailsRenderer>(items[2].value));
}

TEST(ChannelDocument, DocumentLevelOutcomes)
{
    struct Case {
        const char* body;
        const char* outcome;
    };
    // A present but broken metadata or microformat reports its own error, ahead of the missing
    // contents. A valid microformat alone does not make a channel, and null counts as absent. An
    // alerts value of the wrong type still lets the reply decode. A top-level array is accepted as
    // the document and then fails for lack of contents.
    const Case cases[] = {
        // Nothing of a channel is an error, not an empty channel.
        {R"({"responseContext":{}})", "missing field `contents`"},
        {R"({"metadata":{"channelMetadataRenderer":{"title":"t","externalId":"e"}},"responseContext":{}})",
         "missing field `description`"},
        {R"({"microformat":{"microformatDataRenderer":{"tags":["a",1]}},"responseContext":{}})",
         "invalid type: integer `1`, expected a string"},
        {R"({"microformat":{"microformatDataRenderer":{}},"responseContext":{}})", "missing field `contents`"},
        {R"({"microformat":{"microformatDataRenderer":{}},"metadata":null,"responseContext":{}})",
         "missing field `contents`"},
        {R"({"contents":{"twoColumnBrowseResultsRenderer":{}},"responseContext":{}})", "missing field `contents`"},
        {R"({"alerts":{},"responseContext":{}})", "decoded"},
        // The context block is not needed: a reply without it is read for what else it holds.
        {R"({"header":null,"alerts":null})", "missing field `contents`"},
        {R"([null,null,null,null])", "missing field `contents`"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of<Channel>(c.body), c.outcome) << c.body;

    // The second alert has no text, and the list comes out empty but present. A present list is
    // enough for a reply without contents to decode.
    auto alerts =
        decode_channel(R"({"responseContext":{},"alerts":[{"alertRenderer":{"text":"a"}},{"alertRenderer":{}}]})");
    ASSERT_TRUE(alerts);
    ASSERT_TRUE(alerts->alerts);
    EXPECT_TRUE(alerts->alerts->empty());
    // Null alerts leave the optional empty. They do not count as channel content, so this body
    // needs a tab list to decode at all.
    auto no_alerts = decode_channel(
        R"({"responseContext":{},"alerts":null,"contents":{"twoColumnBrowseResultsRenderer":{"tabs":[]}}})");
    ASSERT_TRUE(no_alerts) << no_alerts.error().text();
    EXPECT_FALSE(no_alerts->alerts);
}

} // namespace
} // namespace skelda::response::channel
