#pragma once

#include "skelda/response/attachment.hpp"
#include "skelda/response/badge.hpp"
#include "skelda/response/containers.hpp"
#include "skelda/response/page_header.hpp"
#include "skelda/response/thumbnail.hpp"

#include "json/decode.hpp"
#include "json/enums.hpp"
#include "json/lists.hpp"

#include <optional>
#include <string>
#include <variant>

namespace skelda::response::channel {

// The classic tabbed header, and the header of the service's own "Gaming" page (its box art
// stands for the avatar).
struct HeaderRenderer {
    std::optional<std::string> subscriber_count_text;
    Thumbnails avatar;
    json::SilentSkippingList<ChannelBadge> badges;
    Thumbnails banner;

    friend bool operator==(const HeaderRenderer&, const HeaderRenderer&) = default;
    static json::Status json_decode(const json::Value& value, HeaderRenderer& out);
};

// One item of a carousel header; only topic channel details are read.
struct CarouselHeaderRendererItem {
    struct TopicChannelDetailsRenderer {
        std::optional<std::string> subscriber_count_text;
        std::optional<std::string> subtitle;
        Thumbnails avatar;

        friend bool operator==(const TopicChannelDetailsRenderer&, const TopicChannelDetailsRenderer&) = default;
        static json::Status json_decode(const json::Value& value, TopicChannelDetailsRenderer& out);
    };

    std::variant<TopicChannelDetailsRenderer, json::Skipped> value;

    friend bool operator==(const CarouselHeaderRendererItem&, const CarouselHeaderRendererItem&) = default;
    static json::Status json_decode(const json::Value& value, CarouselHeaderRendererItem& out);
};

// The header's title text: its words, and the icons beside them (a verified mark). The service's
// own topic channels ("Live", "Gaming") send the words alone.
struct PhTitleView3 {
    std::optional<std::string> content;
    json::SilentSkippingList<AttachmentRun> attachment_runs;

    friend bool operator==(const PhTitleView3&, const PhTitleView3&) = default;
    static json::Status json_decode(const json::Value& value, PhTitleView3& out);
};

struct PhTitleView2 {
    PhTitleView3 text;

    friend bool operator==(const PhTitleView2&, const PhTitleView2&) = default;
    static json::Status json_decode(const json::Value& value, PhTitleView2& out);
};

struct PhTitleView {
    PhTitleView2 dynamic_text_view_model;

    friend bool operator==(const PhTitleView&, const PhTitleView&) = default;
    static json::Status json_decode(const json::Value& value, PhTitleView& out);
};

struct PhAvatarView2 {
    AvatarViewModel avatar;

    friend bool operator==(const PhAvatarView2&, const PhAvatarView2&) = default;
    static json::Status json_decode(const json::Value& value, PhAvatarView2& out);
};

struct PhAvatarView {
    PhAvatarView2 decorated_avatar_view_model;

    friend bool operator==(const PhAvatarView&, const PhAvatarView&) = default;
    static json::Status json_decode(const json::Value& value, PhAvatarView& out);
};

struct PhBannerView {
    ImageView image_banner_view_model;

    friend bool operator==(const PhBannerView&, const PhBannerView&) = default;
    static json::Status json_decode(const json::Value& value, PhBannerView& out);
};

// The page-header view model of a channel; a title, image or metadata that fails to decode is
// only left out ("Live" has no avatar of the usual form).
struct PageHeaderRendererInner {
    std::optional<PhTitleView> title;
    PhAvatarView image;
    PhMetadataView metadata;
    PhBannerView banner;

    friend bool operator==(const PageHeaderRendererInner&, const PageHeaderRendererInner&) = default;
    static json::Status json_decode(const json::Value& value, PageHeaderRendererInner& out);
};

// The page-header renderer: the view model, and the page's title beside it.
struct PageHeaderRenderer {
    std::optional<std::string> page_title;
    PageHeaderRendererContent<PageHeaderRendererInner> content;

    // The channel's name as the header holds it: the title's words, else the page's title.
    std::optional<std::string> title_text() const;

    friend bool operator==(const PageHeaderRenderer&, const PageHeaderRenderer&) = default;
    static json::Status json_decode(const json::Value& value, PageHeaderRenderer& out);
};

// The channel header in one of its three shapes, chosen by its single key.
struct Header {
    using Carousel = json::ContentsContainer<json::SilentSkippingList<CarouselHeaderRendererItem>>;
    using PageHeader = PageHeaderRenderer;

    std::variant<HeaderRenderer, Carousel, PageHeader> value;

    friend bool operator==(const Header&, const Header&) = default;
    static json::Status json_decode(const json::Value& value, Header& out);
};

} // namespace skelda::response::channel
