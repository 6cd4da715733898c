/*
 * Checks how page headers decode from JSON: the metadata rows with their text and avatar-stack
 * parts, and the envelope around the header's content. Row and part lists are lenient, dropping
 * entries that do not fit, while the same entries decoded on their own, or a missing list, give an
 * error. Tests read fields through the parsed result and compare failures by their exact message.
 */
#include "skelda/response/page_header.hpp"

#include "test_support.hpp"

#include <gtest/gtest.h>

namespace skelda::response {
namespace {

using testing::error_of;

TEST(PhMetadataView, LenientRowsAndParts)
{
    // Of the eight parts in the first row, three survive: the linked text, the full avatar stack,
    // and the part holding both keys. The unknown key, the empty text, the empty stack, the stack
    // with a repeated key and the bare string are dropped. The row without `metadataParts` goes as
    // well, so three rows become two.
    auto view = testing::parse<PhMetadataView>(R"({"contentMetadataViewModel":{"metadataRows":[
        {"metadataParts":[
            {"text":{"content":"Ferris","commandRuns":[{"startIndex":0,"length":6,"onTap":{"innertubeCommand":{"browseEndpoint":{"browseId":"UCx"}}}}]}},
            {"avatarStack":{"avatarStackViewModel":{"text":{"content":"and 3 more"},"avatars":[{}]}}},
            {"badge":{"content":"x"}},
            {"text":{"content":""}},
            {"avatarStack":{}},
            {"avatarStack":{"avatarStackViewModel":{"text":{"content":"a"}},"avatarStackViewModel":{"text":{"content":"b"}}}},
            {"text":{"content":"a"},"avatarStack":{}},
            "text"
        ]},
        {"noParts":true},
        {"metadataParts":[{"text":{"content":"12 videos"}}]}
    ]}})");
    ASSERT_TRUE(view) << view.error().text();
    const auto& rows = view->content_metadata_view_model.metadata_rows.items;
    ASSERT_EQ(rows.size(), 2u);
    const auto& parts = rows[0].metadata_parts.items;
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(std::get<MetadataPart::Text>(parts[0].value).component.text, "Ferris");
    EXPECT_EQ(std::get<MetadataPart::AvatarStack>(parts[1].value).avatar_stack_view_model.text.text, "and 3 more");
    // Beside `text` another key no longer costs the part: the text wins.
    EXPECT_EQ(std::get<MetadataPart::Text>(parts[2].value).component.text, "a");

    // The list itself is required, though it may be empty.
    EXPECT_EQ(error_of<PhMetadataView>(R"({"contentMetadataViewModel":{}})"), "missing field `metadataRows`");
    EXPECT_EQ(error_of<PhMetadataView>(R"({"contentMetadataViewModel":{"metadataRows":[]}})"), "decoded");
    // Decoded alone, a part reports the error that the list above absorbs.
    EXPECT_EQ(error_of<MetadataPart>(R"({"badge":{}})"), "unknown variant `badge`, expected `text` or `avatarStack`");
    EXPECT_EQ(error_of<MetadataPart>(R"({"text":{"content":""}})"), "invalid length 0, expected at least 1");
}

// A playlist's owner as its page header names it: the linked name, not the "by " before it.
TEST(PhMetadataView, AvatarStackBylineKeepsTheLinkedName)
{
    // The command run starts at index 3 and spans 12 characters, which cuts "by Ferris Talks" down
    // to "Ferris Talks".
    auto part = testing::parse<MetadataPart>(R"({"avatarStack":{"avatarStackViewModel":{"avatars":[{}],
        "text":{"content":"by Ferris Talks","commandRuns":[{"startIndex":3,"length":12,
            "onTap":{"innertubeCommand":{"browseEndpoint":{"browseId":"UCferris"}}}}]}}}})");
    ASSERT_TRUE(part) << part.error().text();
    const auto& owner = std::get<MetadataPart::AvatarStack>(part->value).avatar_stack_view_model.text;
    EXPECT_EQ(owner.text, "Ferris Talks");
    ASSERT_TRUE(owner.link);
    EXPECT_EQ(owner.link->target, "UCferris");
}

// A small payload for the envelope template, so its tests do not depend on any real header. Its
// one required field lets an inner failure be told from an envelope failure.
struct Inner {
    std::string title;
    static json::Status json_decode(const json::Value& value, Inner& out)
    {
        static constexpr auto schema = json::record<Inner>("Inner", json::required<&Inner::title>("title"));
        return schema.decode(value, out);
    }
};

TEST(PageHeaderRendererContent, Envelope)
{
    auto header = testing::parse<PageHeaderRendererContent<Inner>>(R"({"pageHeaderViewModel":{"title":"t"}})");
    ASSERT_TRUE(header);
    EXPECT_EQ(header->page_header_view_model.title, "t");
    EXPECT_EQ(error_of<PageHeaderRendererContent<Inner>>("{}"), "missing field `pageHeaderViewModel`");
    EXPECT_EQ(error_of<PageHeaderRendererContent<Inner>>(R"("x")"),
              "invalid type: string \"x\", expected struct PageHeaderRendererContent");
    // An error inside the payload comes through unchanged, without naming the envelope.
    EXPECT_EQ(error_of<PageHeaderRendererContent<Inner>>(R"({"pageHeaderViewModel":{}})"), "missing field `title`");
}

} // namespace
} // namespace skelda::response
