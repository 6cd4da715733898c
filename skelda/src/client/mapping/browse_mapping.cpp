/*
 * Maps parsed channel and playlist browse replies to the package's models. Each public function
 * first decides whether the reply holds anything usable, then fills the record from its metadata
 * and header, and last runs the item lists through a YouTubeListMapper for videos, continuation
 * token and warnings. Sources are read in order of preference, so later ones often fill only what
 * is still unset, and moving a step can change which source wins. A reply that carries alerts in
 * place of content becomes a NotFound error holding the alert text.
 */
#include "client/mapping/list_mapper.hpp"
#include "client/mapping/mapping.hpp"

#include "base/overload.hpp"
#include "util/number_text.hpp"

#include <variant>

namespace skelda::client {

namespace {

using namespace skelda::response;

using base::Overload;

error::Error invalid(std::string message)
{
    return error::extraction(error::ExtractionError::InvalidData{std::move(message)});
}

// Joins the alert texts with "; ", so "A" and "B" give "A; B". Absent alerts give an empty string.
std::string alert_text(const std::optional<std::vector<Alert>>& alerts)
{
    if (!alerts) return {};
    std::string text;
    for (const auto& alert : *alerts) {
        if (!text.empty()) text += "; ";
        text += alert.alert_renderer.text;
    }
    return text;
}

// A list that is present but empty counts as no alerts, which makes the callers report invalid
// data instead of NotFound.
bool has_alerts(const std::optional<std::vector<Alert>>& alerts) { return alerts && !alerts->empty(); }

// Finds "/@" and keeps everything from the "@" on: "site/@name" matches at 4 and returns "@name".
// A URL without that marker gives none.
std::optional<std::string> handle_from_url(const std::optional<std::string>& url)
{
    if (!url) return std::nullopt;
    auto at = url->find("/@");
    if (at == std::string::npos) return std::nullopt;
    return url->substr(at + 1);
}

// Calls out for each text part in row order, flattening the rows. Both header kinds share this
// walk and tell the parts apart by their text, not by their position.
template <class Target>
void read_metadata_rows(const PhMetadataView& view, Target&& out)
{
    for (const auto& row : view.content_metadata_view_model.metadata_rows.items) {
        for (const auto& part : row.metadata_parts.items) {
            // The explicit reference return types keep the lambdas from returning copies, so
            // component refers into the view itself and stays valid during the call to out.
            const model::TextComponent& component = std::visit(
                Overload{[](const MetadataPart::Text& t) -> const model::TextComponent& { return t.component; },
                         [](const MetadataPart::AvatarStack& s) -> const model::TextComponent& {
                             return s.avatar_stack_view_model.text;
                         }},
                part.value);
            out(component);
        }
    }
}

// Adds what the header knows to a channel already filled from the metadata. It reads c.name and
// c.handle to see whether they are still missing, so it has to run after those are set.
void apply_channel_header(const channel::Header& header, model::Channel<VideoPage>& c)
{
    std::visit(
        Overload{
            [&](const channel::HeaderRenderer& h) {
                if (h.subscriber_count_text) c.subscriber_count = util::parse_large_number(*h.subscriber_count_text);
                c.avatar = map_thumbnails(h.avatar);
                c.banner = map_thumbnails(h.banner);
                c.verification = verification_from_badges(h.badges);
            },
            [&](const channel::Header::Carousel& carousel) {
                for (const auto& item : carousel.contents.items) {
                    const auto* topic =
                        std::get_if<channel::CarouselHeaderRendererItem::TopicChannelDetailsRenderer>(&item.value);
                    // Carousel items of other kinds are passed over. If several topic items occur,
                    // the last one's avatar stays.
                    if (!topic) continue;
                    if (topic->subscriber_count_text) {
                        c.subscriber_count = util::parse_large_number(*topic->subscriber_count_text);
                    }
                    c.avatar = map_thumbnails(topic->avatar);
                }
            },
            [&](const channel::Header::PageHeader& page) {
                const auto& inner = page.content.page_header_view_model;
                // The metadata title wins; the header's title is used only when that one was
                // empty.
                if (c.name.empty())
                    if (auto title = page.title_text()) c.name = *title;
                if (inner.title) {
                    for (const auto& run : inner.title->dynamic_text_view_model.text.attachment_runs.items) {
                        auto mark = verification_from(run);
                        // Runs without a mark are ignored so that one following the badge cannot
                        // reset the verification to None.
                        if (mark != model::Verification::None) c.verification = mark;
                    }
                }
                c.avatar = map_thumbnails(inner.image.decorated_avatar_view_model.avatar.avatar_view_model.image);
                c.banner = map_thumbnails(inner.banner.image_banner_view_model.image);
                read_metadata_rows(inner.metadata, [&](const model::TextComponent& part) {
                    // The parts carry no type, so their text decides: "@name" is a handle, and a
                    // part containing "subscriber" is the count. The handle taken from the channel
                    // URL has precedence over the one here.
                    if (part.text.starts_with("@")) {
                        if (!c.handle) c.handle = part.text;
                    } else if (part.text.find("subscriber") != std::string::npos) {
                        c.subscriber_count = util::parse_large_number(part.text);
                    }
                });
            },
        },
        header.value);
}

} // namespace

// Metadata is the one required section, as it supplies the id and name. Header, microformat and
// contents are optional, and a reply without them still yields a channel.
Mapped<model::Channel<VideoPage>> map_channel(const channel::Channel& reply, const MapContext& context)
{
    // This check comes first so that a reply with none of these sections is told apart from one
    // that has some but lacks the metadata.
    if (!reply.contents && !reply.header && !reply.metadata && !reply.alerts) {
        return std::unexpected(invalid("channel reply holds no channel"));
    }
    if (!reply.metadata) {
        // Alerts matter only when the metadata is missing; a channel that has both is mapped and
        // its alerts are ignored.
        if (has_alerts(reply.alerts)) {
            return std::unexpected(
                error::extraction(error::ExtractionError::NotFound{context.id, alert_text(reply.alerts)}));
        }
        return std::unexpected(invalid("channel reply without channel metadata"));
    }

    model::Channel<VideoPage> c;
    const auto& meta = reply.metadata->channel_metadata_renderer;
    c.id = meta.external_id;
    c.name = meta.title;
    c.description = meta.description;
    c.handle = handle_from_url(meta.vanity_channel_url);
    if (reply.microformat) c.tags = reply.microformat->microformat_data_renderer.tags;
    if (reply.header) apply_channel_header(*reply.header, c);

    std::vector<std::string> warnings;
    YouTubeListMapper mapper{context.lang, {}, {}, {}, {}};
    if (reply.contents) {
        for (const auto& tab : reply.contents->two_column_browse_results_renderer.contents.items) {
            const auto& content = tab.tab_renderer.content;
            // The rich grid is preferred when a tab has both kinds of list. A tab with neither
            // leaves the pointer null and is skipped.
            const YouTubeListRenderer* list = content.rich_grid_renderer      ? &*content.rich_grid_renderer
                                              : content.section_list_renderer ? &*content.section_list_renderer
                                                                              : nullptr;
            if (!list) continue;
            mapper.map_response(list->contents);
            // Only the first tab that has a list is mapped, so items and continuation tokens of
            // different tabs never mix.
            break;
        }
    }
    c.content.ctoken = mapper.ctoken;
    // Keeps videos only; other items found in the tab are dropped here.
    c.content.items = mapper.take_videos();
    // Uploads on the channel's own tab name no owner: the page is theirs.
    for (auto& video : c.content.items) {
        // The tag copies the avatar and verification, so the header must have been applied before
        // this loop. A channel named by the video itself is kept.
        if (!video.channel) video.channel = model::ChannelTag{c.id, c.name, c.avatar, c.verification, std::nullopt};
    }
    // The total is known only when no further page exists: 12 videos without a token give 12,
    // while 30 videos with a token give none.
    c.content.count = c.content.ctoken ? std::nullopt : std::optional<std::uint64_t>(c.content.items.size());
    c.content.visitor_data = context.visitor_data;
    return MappedRecord<model::Channel<VideoPage>>{std::move(c), std::move(mapper.warnings)};
}

// Needs contents or a header; a sidebar alone is not enough to build a playlist. The header is
// read first, the sidebar then fills gaps, and the videos come last because the count may fall
// back on them.
Mapped<model::Playlist> map_playlist(const playlist::Playlist& reply, const MapContext& context)
{
    if (!reply.contents && !reply.header && !reply.sidebar && !reply.alerts) {
        return std::unexpected(invalid("playlist reply holds no playlist"));
    }
    // Only a sidebar or alerts can be present at this point, so alerts explain the absence and
    // anything else is invalid data.
    if (!reply.contents && !reply.header) {
        if (has_alerts(reply.alerts)) {
            return std::unexpected(
                error::extraction(error::ExtractionError::NotFound{context.id, alert_text(reply.alerts)}));
        }
        return std::unexpected(invalid("playlist reply without contents or header"));
    }

    model::Playlist p;
    // The requested id stands unless a HeaderRenderer below supplies its own; the PageHeader
    // branch leaves it as it is.
    p.id = context.id;
    // Kept apart from p.video_count so that "not stated" remains distinct from a stated zero until
    // every source has been tried.
    std::optional<std::uint64_t> stated_count;
    if (reply.header) {
        std::visit(Overload{
                       [&](const playlist::HeaderRenderer& h) {
                           p.id = h.playlist_id;
                           p.name = h.title;
                           if (h.description_text)
                               p.description = model::TextComponents{model::TextComponent::plain(*h.description_text)};
                           stated_count = util::parse_digits(h.num_videos_text);
                           if (h.owner_text) {
                               p.channel = channel_from_byline(*h.owner_text);
                           }
                           if (h.playlist_header_banner) {
                               p.thumbnail =
                                   map_thumbnails(h.playlist_header_banner->hero_playlist_thumbnail_renderer.thumbnail);
                           }
                       },
                       [&](const playlist::Header::PageHeader& page) {
                           const auto& inner = page.content.page_header_view_model;
                           p.name = inner.title.dynamic_text_view_model.text;
                           if (inner.description.description_preview_view_model.description) {
                               p.description = *inner.description.description_preview_view_model.description;
                           }
                           p.thumbnail = map_thumbnails(inner.hero_image.content_preview_image_view_model.image);
                           read_metadata_rows(inner.metadata, [&](const model::TextComponent& part) {
                               // The first part that links to a channel becomes the owner. Parts
                               // without such a link give none, so the search goes on.
                               if (!p.channel) p.channel = channel_from_byline(part);
                               // The count is recognised by the word "video" in its part, as in
                               // "12 videos".
                               if (part.text.find("video") != std::string::npos)
                                   stated_count = util::parse_digits(part.text);
                           });
                       },
                   },
                   reply.header->value);
    }
    if (reply.sidebar) {
        for (const auto& item : reply.sidebar->playlist_sidebar_renderer.contents.items) {
            const auto& info = item.playlist_sidebar_primary_info_renderer;
            // The sidebar never overrides the header: thumbnail, count and description are each
            // taken only while still missing.
            if (p.thumbnail.empty())
                p.thumbnail = map_thumbnails(info.thumbnail_renderer.playlist_video_thumbnail_renderer.thumbnail);
            // The first stat is read as the video count; the emptiness test guards front().
            if (!stated_count && !info.stats.empty()) stated_count = util::parse_digits(info.stats.front());
            if (!p.description && info.description) p.description = *info.description;
        }
    }

    YouTubeListMapper mapper{context.lang, {}, {}, {}, {}};
    if (reply.contents) {
        const auto& tabs = reply.contents->two_column_browse_results_renderer.contents.items;
        // Only the first tab is read, and the test is needed because front() on an empty list is
        // undefined.
        if (!tabs.empty()) {
            for (const auto& section : tabs.front().tab_renderer.content.section_list_renderer.contents.items) {
                for (const auto& list : section.item_section_renderer.contents.items) {
                    mapper.map_response(list.playlist_video_list_renderer.contents);
                }
            }
        }
    }
    // Some replies leave the tab empty and send the videos as an action instead.
    for (const auto& action : reply.on_response_received_actions.items) {
        // The same mapper is used, so these videos follow those from the tab, and a token found
        // here replaces an earlier one.
        mapper.map_response(action.append_continuation_items_action.continuation_items);
    }
    p.videos.ctoken = mapper.ctoken;
    p.videos.items = mapper.take_videos();
    p.videos.visitor_data = context.visitor_data;
    // Runs after the items are moved in, since the fallback is their number. With no stated count,
    // a page of 20 videos gives 20, even if a token leads to more.
    p.video_count = stated_count.value_or(p.videos.items.size());
    p.videos.count = p.video_count;
    return MappedRecord<model::Playlist>{std::move(p), std::move(mapper.warnings)};
}

} // namespace skelda::client
