// The Home, Trending and Subscriptions pages: feeds of video cards under a heading.
#include "screens/builders.hpp"
#include "screens/screens.hpp"

#include "library/subscription_entries.hpp"

#include <base/unicode.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace ambro::screens {
namespace {

constexpr std::uint8_t home_icon = 27;
constexpr std::uint8_t trending_icon = 58;
constexpr std::uint8_t subscriptions_icon = 59;
constexpr std::size_t loading_cards = 12;
constexpr float page_gap = 18;

// Sets up the frame shared by the three pages, with the header as first child. Callers append
// their body afterwards, and page_gap separates the parts.
Flex feed_page(const LayoutContext& ctx, Flex header)
{
    Flex page = Flex::column().with_padding(ctx.theme.page_padding).with_child(std::move(header));
    page.width = Length::fill();
    page.gap = page_gap;
    return page;
}

// Cards come out in the order of the pointers, so callers choose the order by arranging the list.
// The pointers must not be null, as they are dereferenced unchecked.
std::vector<Flex> cards_for(const CardSources& sources, const LayoutContext& ctx,
                            const SharedPendingInvocations& pending, const Images& images,
                            const std::vector<const Video*>& videos)
{
    std::vector<Flex> cards;
    cards.reserve(videos.size());
    for (const Video* video : videos) cards.push_back(video_card(sources, ctx, pending, images, *video));
    return cards;
}

// Collects pointers into fetched.videos instead of copies, which lets trending_body reorder them
// while the fetched data stays const. They hold good as long as that vector is not changed.
std::vector<const Video*> all_videos(const FetchedData& fetched)
{
    std::vector<const Video*> videos;
    videos.reserve(fetched.videos.size());
    for (const Video& video : fetched.videos) videos.push_back(&video);
    return videos;
}

// The order of the checks decides what shows: a settled failure first, then whatever videos exist,
// then the loading skeleton, and last the offline or empty notice.
Flex home_body(const CardSources& cards, const FetchStatus& fetch_status, const LayoutContext& ctx,
               const SharedPendingInvocations& pending, const Images& images)
{
    // After a failed feed the videos left over from searches and watch pages are not the feed.
    if (fetch_status.trending_error && !fetch_status.trending_loading)
        return failure_block(ctx, pending, "Home refresh delayed", *fetch_status.trending_error, "home_retry");
    // Tested before the loading flag, so videos already present stay on screen during a refresh
    // instead of giving way to placeholders. A retry after a failure also reaches this point,
    // because trending_loading switches off the failure branch above.
    if (!cards.fetched.videos.empty())
        return video_grid(ctx, cards_for(cards, ctx, pending, images, all_videos(cards.fetched)));
    if (fetch_status.trending_loading) return skeleton_grid(ctx, loading_cards);
    // Being offline is recognised from the wording of the status text, ignoring case: "Offline
    // mode" matches. Changing that wording elsewhere changes which of the two notices appears.
    if (base::unicode::to_lower(fetch_status.status.text).find("offline") != std::string::npos) {
        return section_header(ctx, "You're offline",
                              "Reconnect, then search or return Home to load videos. Your subscriptions and watch "
                              "history remain available.");
    }
    return section_header(ctx, "Nothing to show yet",
                          "Search for something, or check back when the trending feed loads.");
}

// Loading is checked first here, unlike in home_body, so a refresh replaces videos already listed
// with the skeleton, and an earlier error stays hidden while a retry runs.
Flex trending_body(const CardSources& cards, const FetchStatus& fetch_status, const LayoutContext& ctx,
                   const SharedPendingInvocations& pending, const Images& images)
{
    if (fetch_status.trending_loading) return skeleton_grid(ctx, loading_cards);
    if (fetch_status.trending_error)
        return failure_block(ctx, pending, "Trending unavailable", *fetch_status.trending_error, "trending_retry");
    std::vector<const Video*> videos = all_videos(cards.fetched);
    if (videos.empty()) return section_header(ctx, "Nothing trending yet", "Check back when the trending feed loads.");
    // Highest view count first. The sort is stable, so ties keep their fetched order: views of 5,
    // 9 and 5 give the 9, then the first 5, then the second. Only the local pointers move.
    std::ranges::stable_sort(videos, [](const Video* a, const Video* b) { return a->views > b->views; });
    return video_grid(ctx, cards_for(cards, ctx, pending, images, videos));
}

Flex creator_tile(const FetchedData& fetched, const LayoutContext& ctx, const SharedPendingInvocations& pending,
                  const Images& images, const Channel& channel)
{
    const kesto_ui::Theme& theme = ctx.theme;
    Flex tile = Flex::column()
                    .with_padding(6)
                    .with_child(channel_avatar_for(images, fetched, channel.id, channel.name, 56))
                    .with_child(text_label(channel.name, 11.5, theme.primary_text));
    tile.width = Length::points(96);
    tile.gap = 6;
    tile.align_items = FlexAlign::Center;
    tile.hover_surface = fill_surface(theme.subtle_hover, theme.card_radius);
    tile = bind_control_intent(std::move(tile), pending, intent::OpenChannel{channel.id});
    return std::move(tile).with_label(fmt::format("Open creator: {}", channel.name));
}

// A subscribed channel the model has no record of: the entry over "Loading…" or "Unavailable".
Flex pending_creator_tile(const LayoutContext& ctx, const std::string& entry, bool failed)
{
    const kesto_ui::Theme& theme = ctx.theme;
    // The entry stands in for the name, as there is no record to take one from. The placeholder is
    // 56 square with a radius of 28, a circle the size of the avatar in creator_tile. No intent is
    // bound, so the tile does not open anything.
    Flex tile = Flex::column()
                    .with_id(fmt::format("pending_creator_{}", entry))
                    .with_padding(6)
                    .with_child(placeholder_block(ctx, Length::Kind::Points, 56, 56, 28))
                    .with_child(text_label(entry, 11.5, theme.primary_text))
                    .with_child(text_label(failed ? "Unavailable" : "Loading…", 10.5, theme.secondary_text));
    // Width, gap and padding repeat those of creator_tile; keep them equal so that a tile does not
    // shift its neighbours when the channel's record arrives.
    tile.width = Length::points(96);
    tile.gap = 6;
    tile.align_items = FlexAlign::Center;
    return tile;
}

// Carries the tiles together with what went wrong while they were built, so that
// subscriptions_body and subscriptions_screen can report failures without going through the
// subscriptions again.
struct CreatorStrip {
    Flex strip;
    // Subscribed channels without a record that could not be loaded, and the first reason.
    std::size_t failed = 0;
    // Stays empty while failed is 0, so check the count before showing it.
    std::string reason;
};

// One tile per subscribed channel, wrapping onto further lines, however the entry names it; a
// channel named by two entries gets one tile. A channel without a record yet gets a tile that says so.
CreatorStrip creator_strip(const CardSources& cards, const FetchStatus& fetch_status, const LayoutContext& ctx,
                           const SharedPendingInvocations& pending, const Images& images)
{
    CreatorStrip out{Flex::row(), 0, std::string()};
    // A reference into out, so the reassignments in the loop below update the strip that is
    // returned.
    Flex& strip = out.strip;
    strip.width = Length::fill();
    strip.gap = 18;
    strip.wrap = true;
    // Indexed: thousands of subscriptions would otherwise scan every channel once per entry.
    SubscriptionIndex index(cards.library, cards.fetched);
    // The keys are views of the ids inside fetched.channels, so that data must stay unchanged
    // while the map is in use. If two channels had the same id, emplace would keep the first.
    std::unordered_map<std::string_view, const Channel*> channels;
    for (const Channel& channel : cards.fetched.channels) channels.emplace(channel.id, &channel);
    std::unordered_set<std::string> shown;
    for (const std::string& entry : cards.library.subscriptions) {
        // An entry the index cannot resolve is used as the id itself, so it still gets a tile.
        std::string id = index.channel_of(entry).value_or(entry);
        // Skipping a repeated channel before the error lookup also keeps it from being counted as
        // failed twice.
        if (!shown.insert(id).second) continue;
        auto channel = channels.find(id);
        // Errors are looked up just for channels without a record. One that has a record but also
        // an entry in channel_errors is shown normally and does not count as failed.
        auto error =
            channel == channels.end() ? fetch_status.channel_errors.find(id) : fetch_status.channel_errors.end();
        bool failed = error != fetch_status.channel_errors.end();
        // The post-increment compares the old count: the first failure sees 0 and stores its
        // reason, and the second sees 1 and leaves it. Three failures give a count of 3 with the
        // first one's reason.
        if (failed && out.failed++ == 0) out.reason = error->second;
        if (channel != channels.end()) {
            strip = std::move(strip).with_child(creator_tile(cards.fetched, ctx, pending, images, *channel->second));
        } else {
            strip = std::move(strip).with_child(pending_creator_tile(ctx, id, failed));
        }
    }
    return out;
}

// Any upload at all wins over the loading and failure notices, so one unreachable channel does not
// hide the others' videos. The failure is still reported by the line that subscriptions_screen
// adds under the strip.
Flex subscriptions_body(const CardSources& sources, const FetchStatus& fetch_status, const LayoutContext& ctx,
                        const SharedPendingInvocations& pending, const Images& images, const CreatorStrip& strip)
{
    if (sources.library.subscriptions.empty())
        return section_header(ctx, "No subscriptions yet", "Subscribe to channels and their latest uploads land here.");
    std::vector<Flex> cards =
        cards_for(sources, ctx, pending, images, subscription_videos(sources.library, sources.fetched));
    if (!cards.empty()) return video_grid(ctx, std::move(cards));
    if (fetch_status.subscriptions_loading)
        return section_header(ctx, "Loading the latest uploads…", "Asking the service for your channels' uploads.");
    if (strip.failed > 0) return section_header(ctx, "Latest uploads unavailable", strip.reason);
    return section_header(ctx, "No uploads to show", "Your subscribed channels have no uploads listed yet.");
}

} // namespace

Scrollable home_screen(const CardSources& cards, const FetchStatus& fetch_status, const LayoutContext& ctx,
                       const SharedPendingInvocations& pending, const Images& images)
{
    Flex page = feed_page(ctx, notice_panel(ctx, home_icon, "Home", "Recent and popular"))
                    .with_child(home_body(cards, fetch_status, ctx, pending, images));
    return gapped_scroll_page(std::move(page));
}

Scrollable trending_screen(const CardSources& cards, const FetchStatus& fetch_status, const LayoutContext& ctx,
                           const SharedPendingInvocations& pending, const Images& images)
{
    Flex page = feed_page(ctx, notice_panel(ctx, trending_icon, "Trending", "Most-watched right now"))
                    .with_child(trending_body(cards, fetch_status, ctx, pending, images));
    return gapped_scroll_page(std::move(page));
}

Scrollable subscriptions_screen(const CardSources& cards, const FetchStatus& fetch_status, const LayoutContext& ctx,
                                const SharedPendingInvocations& pending, const Images& images)
{
    // The strip has to be built before the body, which reads its failure count and reason. Later
    // just the strip member is moved into the page, so failed and reason can still be used for the
    // message below.
    CreatorStrip strip = creator_strip(cards, fetch_status, ctx, pending, images);
    Flex body = subscriptions_body(cards, fetch_status, ctx, pending, images, strip);
    Flex page = feed_page(ctx, notice_panel(ctx, subscriptions_icon, "Subscriptions",
                                            counted(cards.library.subscriptions.size(), "channel", "channels")))
                    .with_child(std::move(strip.strip));
    if (strip.failed > 0)
        page = std::move(page).with_child(text_label(
            fmt::format("{} could not be loaded. {}", counted(strip.failed, "channel", "channels"), strip.reason), 12.5,
            ctx.theme.secondary_text));
    page = std::move(page)
               .with_child(panel_divider(ctx))
               .with_child(text_label("Latest from your subscriptions", 16))
               .with_child(std::move(body));
    return gapped_scroll_page(std::move(page));
}

} // namespace ambro::screens
