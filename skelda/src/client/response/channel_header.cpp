/*
 * Decodes the header of a channel page, which comes in three shapes: a tabbed header, a carousel,
 * or a page header built from nested view models. Header picks the shape by the key it finds and
 * stores it as one alternative of a variant. The page header is the most tolerant branch: its
 * title may be dropped while decoding, and title_text then falls back to the page title. Callers
 * should therefore ask title_text and not read the nested title themselves.
 */
#include "skelda/response/channel_header.hpp"

#include "client/response/text_codecs.hpp"

#include "json/record.hpp"

namespace skelda::response::channel {
namespace {

// The key must be there, but a value that does not decode (or `null`) only gives none.
struct NoneOnError {
    // T is deduced from the optional field, so the codec fits any field whose type can be
    // default-constructed and decoded.
    template <class T>
    static json::Status decode(const json::Value& value, std::optional<T>& out)
    {
        // Cleared first, so that an out object used before does not keep its old value when the
        // new one is null or fails.
        out.reset();
        if (value.is_null()) return {};
        // Decoding goes into a local, so a value that fails halfway never leaves a partly filled
        // object in out.
        T decoded{};
        if (json::decode_into(value, decoded)) out = std::move(decoded);
        // The failure is swallowed here. A title object without dynamicTextViewModel, for
        // instance, ends as no title and a success status.
        return {};
    }
};

} // namespace

json::Status HeaderRenderer::json_decode(const json::Value& value, HeaderRenderer& out)
{
    // The picture is accepted under avatar or boxArt and lands in the same field either way.
    static constexpr auto schema = json::record<HeaderRenderer>(
        "HeaderRenderer", json::defaulted<&HeaderRenderer::subscriber_count_text, JoinedText>("subscriberCountText"),
        json::defaulted<&HeaderRenderer::avatar>("avatar", "boxArt"),
        json::defaulted<&HeaderRenderer::badges>("badges"), json::defaulted<&HeaderRenderer::banner>("banner"));
    return schema.decode(value, out);
}

json::Status CarouselHeaderRendererItem::TopicChannelDetailsRenderer::json_decode(const json::Value& value,
                                                                                  TopicChannelDetailsRenderer& out)
{
    static constexpr auto schema = json::variant_record<TopicChannelDetailsRenderer>(
        "CarouselHeaderRendererItem::TopicChannelDetailsRenderer",
        json::defaulted<&TopicChannelDetailsRenderer::subscriber_count_text, JoinedText>("subscriberCountText"),
        json::defaulted<&TopicChannelDetailsRenderer::subtitle, JoinedText>("subtitle"),
        json::defaulted<&TopicChannelDetailsRenderer::avatar>("avatar"));
    return schema.decode(value, out);
}

json::Status CarouselHeaderRendererItem::json_decode(const json::Value& value, CarouselHeaderRendererItem& out)
{
    // The numbers are positions in the variant CarouselHeaderRendererItem::value, so reordering
    // its alternatives means changing them here too. An item under another key becomes alternative
    // 1 instead of failing the carousel.
    static constexpr auto schema = json::keyed<&CarouselHeaderRendererItem::value>(
        "CarouselHeaderRendererItem", json::struct_variant<std::size_t{0}>("topicChannelDetailsRenderer"),
        json::fallback<std::size_t{1}>("Unknown"));
    return schema.decode(value, out);
}

json::Status PhTitleView3::json_decode(const json::Value& value, PhTitleView3& out)
{
    static constexpr auto schema =
        json::record<PhTitleView3>("PhTitleView3", json::defaulted<&PhTitleView3::content>("content"),
                                   json::defaulted<&PhTitleView3::attachment_runs>("attachmentRuns"));
    return schema.decode(value, out);
}

json::Status PhTitleView2::json_decode(const json::Value& value, PhTitleView2& out)
{
    static constexpr auto schema =
        json::record<PhTitleView2>("PhTitleView2", json::required<&PhTitleView2::text>("text"));
    return schema.decode(value, out);
}

json::Status PhTitleView::json_decode(const json::Value& value, PhTitleView& out)
{
    static constexpr auto schema = json::record<PhTitleView>(
        "PhTitleView", json::required<&PhTitleView::dynamic_text_view_model>("dynamicTextViewModel"));
    return schema.decode(value, out);
}

json::Status PhAvatarView2::json_decode(const json::Value& value, PhAvatarView2& out)
{
    static constexpr auto schema =
        json::record<PhAvatarView2>("PhAvatarView2", json::required<&PhAvatarView2::avatar>("avatar"));
    return schema.decode(value, out);
}

json::Status PhAvatarView::json_decode(const json::Value& value, PhAvatarView& out)
{
    static constexpr auto schema = json::record<PhAvatarView>(
        "PhAvatarView", json::required<&PhAvatarView::decorated_avatar_view_model>("decoratedAvatarViewModel"));
    return schema.decode(value, out);
}

json::Status PhBannerView::json_decode(const json::Value& value, PhBannerView& out)
{
    static constexpr auto schema = json::record<PhBannerView>(
        "PhBannerView", json::required<&PhBannerView::image_banner_view_model>("imageBannerViewModel"));
    return schema.decode(value, out);
}

json::Status PageHeaderRendererInner::json_decode(const json::Value& value, PageHeaderRendererInner& out)
{
    // The title key has to exist, but through NoneOnError its value may be unusable. The banner is
    // plainly defaulted, without the on_error form that image and metadata have.
    static constexpr auto schema = json::record<PageHeaderRendererInner>(
        "PageHeaderRendererInner", json::required<&PageHeaderRendererInner::title, NoneOnError>("title"),
        json::defaulted_on_error<&PageHeaderRendererInner::image>("image"),
        json::defaulted_on_error<&PageHeaderRendererInner::metadata>("metadata"),
        json::defaulted<&PageHeaderRendererInner::banner>("banner"));
    return schema.decode(value, out);
}

// Tries the nested title first, then the page title, and treats an empty string like a missing
// one. With nested content "" and a page title "Music" the result is "Music"; with both empty it
// is nullopt, so a returned string is never empty. The result is a copy and does not depend on
// this object's lifetime.
std::optional<std::string> PageHeaderRenderer::title_text() const
{
    const auto& title = content.page_header_view_model.title;
    // Unset when NoneOnError dropped the title, so it must be tested before the chain below is
    // followed.
    if (title) {
        const auto& words = title->dynamic_text_view_model.text.content;
        if (words && !words->empty()) return words;
    }
    if (page_title && !page_title->empty()) return page_title;
    return std::nullopt;
}

json::Status PageHeaderRenderer::json_decode(const json::Value& value, PageHeaderRenderer& out)
{
    static constexpr auto schema = json::record<PageHeaderRenderer>(
        "PageHeaderRenderer", json::defaulted_on_error<&PageHeaderRenderer::page_title>("pageTitle"),
        json::required<&PageHeaderRenderer::content>("content"));
    return schema.decode(value, out);
}

json::Status Header::json_decode(const json::Value& value, Header& out)
{
    // Two keys lead to alternative 0, since both tabbed headers share one structure. No fallback
    // is listed, unlike for carousel items; Channel reads its header as defaulted_on_error, so a
    // header that fails here is lost without failing the channel.
    static constexpr auto schema = json::keyed<&Header::value>(
        "Header", json::newtype<std::size_t{0}>("c4TabbedHeaderRenderer", "interactiveTabbedHeaderRenderer"),
        json::newtype<std::size_t{1}>("carouselHeaderRenderer"), json::newtype<std::size_t{2}>("pageHeaderRenderer"));
    return schema.decode(value, out);
}

} // namespace skelda::response::channel
