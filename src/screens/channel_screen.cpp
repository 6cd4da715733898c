// The channel page: banner, creator header with the subscribe chip, and the creator's videos.
#include "screens/builders.hpp"
#include "screens/screens.hpp"

#include <fmt/format.h>

#include <vector>

namespace ambro::screens {

// Two lookups decide the page. Without a record it is a single block, either the failure or "not
// found". With a record the banner and header are always drawn, and a failure only adds its block
// above the videos already known.
Scrollable channel_screen(const CardSources& sources, const FetchStatus& fetch_status, const LayoutContext& ctx,
                          const SharedPendingInvocations& pending, const Images& images, const std::string& channel_id)
{
    const auto& theme = ctx.theme;
    const Channel* channel = sources.fetched.channel_by_id(channel_id);
    auto failure = fetch_status.channel_errors.find(channel_id);
    const bool failed = failure != fetch_status.channel_errors.end();
    if (!channel) {
        // `failure->second` is read only when `failed` holds; otherwise the iterator is the end
        // one.
        Flex state = failed ? failure_block(ctx, pending, "Channel unavailable", failure->second, "channel_retry")
                            : section_header(ctx, "Channel not found", "");
        // Returning here means the two failure blocks, which share the id "channel_retry", can
        // never be on one page. A single child needs no gap, so plain `scroll_page` is enough.
        return scroll_page(Flex::column().with_padding(24).with_child(std::move(state)));
    }

    auto banner = ImageBox(channel->seed, nullptr, 160, theme.card_radius).with_image(images, channel->banner_url);

    Flex name_row = Flex::row();
    name_row.gap = 8;
    name_row.align_items = FlexAlign::Center;
    name_row = std::move(name_row)
                   .with_child(text_label(channel->name, 26))
                   .with_child_if(channel->verified, icon(57, 18, theme.secondary_text));
    std::string meta = handle_and_subscribers(*channel, "  •  ");

    Flex info = Flex::column();
    info.grow = 1;
    // Lets the texts shrink between the avatar and the chip, so a long description wraps instead
    // of pushing the chip out.
    info.min_width = 0;
    info.gap = 5;
    info.align_items = FlexAlign::Stretch;
    info = std::move(info)
               .with_child(std::move(name_row))
               .with_child(text_label(std::move(meta), 13.5, theme.secondary_text))
               .with_child(text_label(channel->description, 13, theme.secondary_text));

    const bool subscribed = is_subscribed(sources.library, sources.fetched, channel->id);
    // Both chips queue the same toggle for the same channel; just the text, the icon and the
    // highlight tell the states apart.
    Flex subscribe = subscribed
                         ? chip(ctx, pending, "Subscribed", 73, intent::ToggleSubscription{channel->id}, false)
                         : chip(ctx, pending, "Subscribe", no_icon, intent::ToggleSubscription{channel->id}, true);

    Flex header = Flex::row();
    header.width = Length::fill();
    header.gap = 18;
    header.align_items = FlexAlign::Center;
    header = std::move(header)
                 .with_child(channel_avatar_for(images, sources.fetched, channel->id, channel->name, 86))
                 .with_child(std::move(info))
                 .with_child(std::move(subscribe));

    // Collected before the page is put together, because whether there are cards decides below if
    // the grid is added.
    std::vector<Flex> cards;
    for (const Video* video : sources.fetched.videos_of_channel(channel->id))
        cards.push_back(video_card(sources, ctx, pending, images, *video));

    Flex page = Flex::column().with_padding(theme.page_padding);
    page.width = Length::fill();
    page.gap = 18;
    page = std::move(page)
               .with_child(std::move(banner))
               .with_child(std::move(header))
               .with_child(panel_divider(ctx))
               .with_child(text_label("Videos", 16));
    // A failed ask is said as such, never as an empty list; videos known from elsewhere stay below it.
    if (failed)
        page = std::move(page).with_child(
            failure_block(ctx, pending, "Videos unavailable", failure->second, "channel_retry"));
    // No cards and a failure: no grid, so the failure block stands alone. No cards and no failure:
    // an empty grid. Three cards and a failure: the grid follows the block. `cards` is tested
    // before it is moved.
    if (!cards.empty() || !failed) page = std::move(page).with_child(video_grid(ctx, std::move(cards)));
    // The page relies on its gap of 18 between children, which plain `scroll_page` would ignore.
    return gapped_scroll_page(std::move(page));
}

} // namespace ambro::screens
