/*
 * Checks how image lists and the content images built on them are decoded. The first test covers
 * the two names for a list, missing or out-of-range sizes, and the array form. The second covers
 * the keyed choice between a single image and a collection, where the one key present selects the
 * alternative. Both compare decoded values and exact error messages.
 */
#include "skelda/response/thumbnail.hpp"

#include "test_support.hpp"

#include <gtest/gtest.h>

namespace skelda::response {
namespace {

using testing::error_of;

TEST(Thumbnails, ListsAndSizes)
{
    auto sources = testing::parse<Thumbnails>(R"({"sources":[{"url":"a","width":48,"height":48}]})");
    auto thumbnails =
        testing::parse<Thumbnails>(R"({"thumbnails":[{"url":"a","width":48,"height":48}],"accessibility":{}})");
    ASSERT_TRUE(sources && thumbnails);
    // The two names lead to the same field, and the unknown accessibility member is ignored.
    EXPECT_EQ(*sources, *thumbnails);
    // A missing list decodes as an empty one, also through the wrapper around it.
    EXPECT_EQ(testing::parse<Thumbnails>("{}")->thumbnails.size(), 0u);
    EXPECT_EQ(testing::parse<ThumbnailsWrap>("{}")->thumbnail.thumbnails.size(), 0u);

    struct Case {
        const char* body;
        const char* error;
    };
    // Sizes are 32-bit: 4294967295 passes and one more fails. Since both names fill one field,
    // giving both is a duplicate, reported as `thumbnails` in either order. In array form a
    // missing height is accepted, but an empty array fails because the address has no default.
    const Case cases[] = {
        {R"({"thumbnails":[{"url":"a","width":4294967295,"height":0}]})", "decoded"},
        {R"({"thumbnails":[{"url":"a","width":4294967296,"height":1}]})",
         "invalid value: integer `4294967296`, expected u32"},
        {R"({"thumbnails":[{"url":"a","width":-1,"height":1}]})", "invalid value: integer `-1`, expected u32"},
        {R"({"thumbnails":[{"url":"a","width":120.5,"height":1}]})",
         "invalid type: floating point `120.5`, expected u32"},
        // A collaboration's owner avatars carry no sizes.
        {R"({"thumbnails":[{"url":"a","width":1,"height":1},{"url":"b","width":1}]})", "decoded"},
        {R"({"thumbnails":[{"url":"//yt3.ggpht.com/a=s88"}]})", "decoded"},
        {R"({"thumbnails":null})", "invalid type: null, expected a sequence"},
        {R"({"thumbnails":[],"sources":[]})", "duplicate field `thumbnails`"},
        {R"({"sources":[],"thumbnails":[]})", "duplicate field `thumbnails`"},
        {R"({"thumbnails":[["u",120,90]]})", "decoded"},
        {R"({"thumbnails":[["u",1]]})", "decoded"},
        {R"({"thumbnails":[[]]})", "invalid length 0, expected struct Thumbnail with 3 elements"},
    };
    // The word "decoded" is what error_of gives when parsing succeeds, so one table holds both
    // outcomes.
    for (const Case& c : cases) EXPECT_EQ(error_of<Thumbnails>(c.body), c.error) << c.body;
    EXPECT_EQ(error_of<ImageView>("{}"), "missing field `image`");
}

TEST(ContentImage, KeyedForms)
{
    // Two overlays and two badges go in, but only the first of each has the known key. The other
    // is dropped from its list without failing the image.
    const std::string image = R"({"image":{"sources":[]},"overlays":[
        {"thumbnailOverlayBadgeViewModel":{"thumbnailBadges":[{"thumbnailBadgeViewModel":{"text":"5:01"}},{"other":{}}]}},
        {"thumbnailHoverOverlayToggleActionsViewModel":{}}]})";
    auto direct = testing::parse<ContentImage>(R"({"thumbnailViewModel":)" + image + "}");
    ASSERT_TRUE(direct);
    const auto& overlays = std::get<ImageViewOl>(direct->value).overlays.items;
    ASSERT_EQ(overlays.size(), 1u);
    ASSERT_EQ(overlays[0].thumbnail_overlay_badge_view_model.thumbnail_badges.items.size(), 1u);
    EXPECT_EQ(overlays[0].thumbnail_overlay_badge_view_model.thumbnail_badges.items[0].thumbnail_badge_view_model.text,
              "5:01");

    auto collection =
        testing::parse<ContentImage>(R"({"collectionThumbnailViewModel":{"primaryThumbnail":{"thumbnailViewModel":)" +
                                     image + R"(},"stackColor":{}}})");
    ASSERT_TRUE(collection);
    // Index 1 is the collection form, which wraps the same image one level deeper.
    EXPECT_EQ(collection->value.index(), 1u);

    struct Case {
        std::string body;
        const char* error;
    };
    // Exactly one known key is needed; a second key is an error even if it is known too. A bare
    // string names an alternative without its data. In the last case the empty image is accepted,
    // so the error is about the overlays, which have no default.
    const Case cases[] = {
        {R"({"posterViewModel":{}})",
         "unknown variant `posterViewModel`, expected `thumbnailViewModel` or `collectionThumbnailViewModel`"},
        {R"({"thumbnailViewModel":)" + image + R"(,"collectionThumbnailViewModel":{}})",
         "invalid value: map, expected map with a single key"},
        {R"("thumbnailViewModel")", "invalid type: unit variant, expected newtype variant"},
        {R"("collectionThumbnailViewModel")", "invalid type: unit variant, expected struct variant"},
        {"5", "invalid type: integer `5`, expected string or map"},
        {R"({"collectionThumbnailViewModel":[]})",
         "invalid length 0, expected struct variant ContentImage::CollectionThumbnailViewModel with 1 element"},
        {R"({"thumbnailViewModel":{"image":{}}})", "missing field `overlays`"},
    };
    for (const Case& c : cases) EXPECT_EQ(error_of<ContentImage>(c.body), c.error) << c.body;
}

} // namespace
} // namespace skelda::response
