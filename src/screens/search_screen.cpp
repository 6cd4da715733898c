/*
 * Draws the search page: a row of result-kind chips, then one block chosen by the state of the
 * search. The kind filter in the model both marks the chips and decides which searches collect
 * runs, so a change to it shows in both places on the next build. The results are gathered once as
 * pointers to fetched records, then passed to the summary for its count and to the results column
 * for its cards. Nothing here starts a search or changes the filter; the chips, cards and retry
 * button carry intents for that.
 */
#include "screens/screens.hpp"

#include "screens/builders.hpp"
#include "screens/remote_text.hpp"

#include <kesto_ui/paint/surface.hpp>

#include <fmt/format.h>

#include <array>
#include <string_view>

namespace ambro::screens {
namespace {

constexpr std::uint8_t verified_icon = 57;
// Number of placeholder cards shown while a search is loading.
constexpr std::size_t loading_cards = 8;
constexpr float sparse_card_width = 440;

Flex full_width(Flex flex)
{
    flex.width = Length::fill();
    return flex;
}

// The scroll page stacks its children as blocks, which have no gap; the page column inside it
// keeps its own.
Flex in_block(Flex page) { return full_width(Flex::column()).with_child(std::move(page)); }

// Ties a chip to its filter flag through a pointer to member, so one loop can read any flag
// without a switch on the kind. `kind` is what the toggle intent carries, and it must name the
// same kind as `selected`, or a click would change a different flag from the one the chip shows.
struct TypeChip {
    ResultKind kind;
    std::string_view label;
    bool ResultKindFilter::*selected;
};

// The order here is the order of the chips on the page. A new kind also needs a search in collect,
// a list in Results with its share in total(), and a section in results_column.
constexpr std::array<TypeChip, 3> type_chips{{
    {ResultKind::Videos, "Video", &ResultKindFilter::video},
    {ResultKind::Playlists, "Playlist", &ResultKindFilter::playlist},
    {ResultKind::Creators, "Creator", &ResultKindFilter::creator},
}};

Flex type_chip(const LayoutContext& ctx, const SharedPendingInvocations& pending, const TypeChip& kind, bool selected)
{
    const kesto_ui::Theme& theme = ctx.theme;
    Flex chip = Flex::row().with_id(fmt::format("type_chip_{}", lowercase_trimmed(kind.label)));
    chip.padding = {14, 7, 14, 7};
    chip.gap = theme.pill_gap;
    chip.align_items = FlexAlign::Center;
    // Records the chosen state on the control itself, apart from the colours that show it.
    chip.checked = selected;
    kesto_ui::Color text_color = theme.primary_text;
    if (selected) {
        ChipColors colors = chip_colors(theme.accent_fill);
        text_color = colors.text;
        chip.surface = kesto_ui::surface::Surface{false, 0, {}, theme.control_radius, true, colors.background};
        chip.hover_surface = kesto_ui::surface::Surface{false, 0, {}, theme.control_radius, true, theme.queued_hover};
    } else {
        chip.surface = kesto_ui::surface::control_surface(theme);
        // Starts from the same surface as the chip at rest and changes only the fill, so the rest
        // of its look stays put on hover.
        kesto_ui::surface::Surface hover = kesto_ui::surface::control_surface(theme);
        hover.fill_color = theme.subtle_hover;
        chip.hover_surface = hover;
    }
    chip = std::move(chip).with_child(text_label(std::string(kind.label), 13, text_color));
    return bind_control_intent(std::move(chip), pending, intent::ToggleResultKind{kind.kind})
        .with_label(std::string(kind.label));
}

Flex type_chips_row(const LayoutContext& ctx, const SharedPendingInvocations& pending, const ResultKindFilter& filter)
{
    Flex row = full_width(Flex::row().with_id("search_type_chips"));
    row.gap = ctx.theme.pill_gap;
    // Member access binds tighter than `.*`, so this reads the flag of `filter` that
    // `kind.selected` points to.
    for (const TypeChip& kind : type_chips)
        row = std::move(row).with_child(type_chip(ctx, pending, kind, filter.*kind.selected));
    return row;
}

// "@handle • 1.2M subscribers", either part alone, or nothing.
std::string creator_subtitle(const Channel& channel) { return handle_and_subscribers(channel, " • "); }

// Builds one clickable row for a creator: avatar, name with an optional verified mark, subtitle
// and a "View" chip. The name and subtitle go through remote_text, so a very long word is broken
// across lines.
Flex creator_card(const AmbroModel& model, const LayoutContext& ctx, const SharedPendingInvocations& pending,
                  const Images& images, const Channel& channel)
{
    const kesto_ui::Theme& theme = ctx.theme;
    Flex name = Flex::row();
    name.gap = 6;
    name.align_items = FlexAlign::Center;
    name = std::move(name)
               .with_child(remote_text(channel.name, 16))
               .with_child_if(channel.verified, icon(verified_icon, 14, theme.secondary_text));

    // Kept in a variable because it is both tested and drawn. When it is empty no label is added,
    // so the name is not followed by a gap and a blank line.
    const std::string subtitle = creator_subtitle(channel);
    Flex texts = Flex::column();
    texts.grow = 1;
    texts.gap = 3;
    texts = std::move(texts)
                .with_child(std::move(name))
                .with_child_if(!subtitle.empty(), remote_text(subtitle, 12.5, theme.secondary_text));

    Flex card = full_width(Flex::row().with_id(fmt::format("creator_card_{}", channel.id)).with_padding(8));
    card.gap = 14;
    card.align_items = FlexAlign::Center;
    card.surface = kesto_ui::surface::Surface{false, 0, {}, theme.row_radius, true, theme.subtle_hover};
    card = std::move(card)
               .with_child(channel_avatar_for(images, model.fetched, channel.id, channel.name, 56))
               .with_child(std::move(texts))
               .with_child(chip(ctx, pending, "View", no_icon, intent::OpenChannel{channel.id}, false));
    // The whole card and its "View" chip carry the same intent, so a click on either opens the
    // same channel.
    return bind_control_intent(std::move(card), pending, intent::OpenChannel{channel.id})
        .with_label(fmt::format("Open creator: {}", channel.name));
}

// Holds borrowed pointers to records obtained from the model's fetched data and owns none of them.
// It is meant to live for one build of the page and should not be kept past a change to that data.
struct Results {
    std::vector<const Video*> videos;
    std::vector<const Playlist*> playlists;
    std::vector<const Channel*> creators;

    std::size_t total() const { return videos.size() + playlists.size() + creators.size(); }
};

// A kind that is switched off is not searched and its list stays empty, so total() counts just
// what the page can show. With all three kinds off the total is 0 whatever the query is.
Results collect(const AmbroModel& model, std::string_view query)
{
    const ResultKindFilter& filter = model.screen.result_kinds;
    Results results;
    if (filter.video) results.videos = model.fetched.search_videos(query);
    if (filter.playlist) results.playlists = model.fetched.search_result_playlists(query);
    if (filter.creator) results.creators = model.fetched.search_result_channels(query);
    return results;
}

// Stacks the sections as creators, playlists, then videos, and leaves out a section with no
// results so that it adds no gap. A lone video gets a layout of its own at the end.
Flex results_column(const AmbroModel& model, const LayoutContext& ctx, const SharedPendingInvocations& pending,
                    const Images& images, const Results& results)
{
    Flex column = full_width(Flex::column());
    column.gap = 18;
    // Grids fill the width: a grid only as wide as its content has one column.
    column.align_items = FlexAlign::Stretch;
    if (!results.creators.empty()) {
        Flex creators = full_width(Flex::column().with_id("creator_results"));
        creators.gap = 8;
        for (const Channel* channel : results.creators)
            creators = std::move(creators).with_child(creator_card(model, ctx, pending, images, *channel));
        column = std::move(column).with_child(std::move(creators));
    }
    if (!results.playlists.empty())
        column = std::move(column).with_child(
            card_grid(ctx, playlist_cards(ctx, pending, images, results.playlists), "playlist_grid"));
    // Ends here when there are no videos, so the code below can rely on at least one, including
    // the call to front().
    if (results.videos.empty()) return column;
    // Tests the total over all kinds and not the number of videos. One video alone is centred at a
    // fixed width; one video and one playlist make 2, so the video goes into the usual grid.
    if (results.total() == 1) {
        Flex card = Flex::column();
        card.width = Length::points(sparse_card_width);
        // The one card takes the whole column rather than its text's width.
        card.align_items = FlexAlign::Stretch;
        card =
            std::move(card).with_child(video_card(card_sources(model), ctx, pending, images, *results.videos.front()));
        Flex sparse = full_width(Flex::row().with_id("sparse_video_result"));
        sparse.justify = FlexAlign::Center;
        return std::move(column).with_child(std::move(sparse).with_child(std::move(card)));
    }
    std::vector<Flex> cards;
    cards.reserve(results.videos.size());
    for (const Video* video : results.videos)
        cards.push_back(video_card(card_sources(model), ctx, pending, images, *video));
    return std::move(column).with_child(video_grid(ctx, std::move(cards)));
}

// Counts results of all kinds together: 2 videos, 1 playlist and 1 creator give "4 results shown",
// and a single match gives "1 result shown".
Flex summary(const LayoutContext& ctx, std::size_t total)
{
    Flex column = Flex::column().with_id("search_results_summary");
    column.gap = 3;
    return std::move(column)
        .with_child(text_label("Search results", 20))
        .with_child(text_label(fmt::format("{} {} shown", total, total == 1 ? "result" : "results"), 13,
                               ctx.theme.secondary_text));
}

} // namespace

// The chips are added before the state is examined, so the filter can be changed while a search
// loads, after it fails and when nothing matches. Below them exactly one branch adds its content.
Scrollable search_screen(const AmbroModel& model, const LayoutContext& ctx, const SharedPendingInvocations& pending,
                         const Images& images, const std::string& query)
{
    Flex page = full_width(Flex::column().with_padding(24));
    page.gap = 18;
    page.align_items = FlexAlign::Stretch;
    page = std::move(page).with_child(type_chips_row(ctx, pending, model.screen.result_kinds));

    // Collected before the branches because two of them need it: one tests the total, the other
    // draws the lists.
    const Results results = collect(model, query);
    // The order of the tests matters. Loading hides an earlier error, and both come before the
    // results, so records already known for the query are not shown while a search is loading or
    // has failed. The query is trimmed before the empty test, so a query of spaces gets the prompt
    // to type and not "No results".
    if (model.fetch_status.search_loading) {
        page = std::move(page).with_child(skeleton_grid(ctx, loading_cards));
    } else if (model.fetch_status.search_error) {
        // Retry carries SubmitSearch, so it submits the search again; the intent itself does not
        // carry the query.
        page = std::move(page).with_child(failure_block(
            ctx, pending, "Search delayed", *model.fetch_status.search_error, "search_retry", intent::SubmitSearch{}));
    } else if (lowercase_trimmed(query).empty()) {
        page = std::move(page).with_child(
            section_header(ctx, "Search Ambro", "Type a query above to find videos, playlists and creators."));
    } else if (results.total() == 0) {
        page = std::move(page).with_child(
            section_header(ctx, "No results", "Nothing matched that search — try different words or filters."));
    } else {
        page = std::move(page)
                   .with_child(summary(ctx, results.total()))
                   .with_child(results_column(model, ctx, pending, images, results));
    }
    // Without the wrapper scroll_page would make the page column itself a block, and the 18 point
    // gap between chips and results would be lost.
    return scroll_page(in_block(std::move(page)));
}

} // namespace ambro::screens
