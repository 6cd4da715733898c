#pragma once

// The pieces every screen is assembled from: cards, rows, grids, chips and buttons, empty-state
// and notice blocks, avatars, dividers and spacers, the scrolling page, settings sections and
// the short texts under cards. All are pure functions of their arguments; a control queues a
// `ControlIntent` or carries an action binding and never changes the model itself.

#include "library/model.hpp"
#include "library/records.hpp"
#include "screens/card_sources.hpp"
#include "widgets/channel_avatar.hpp"
#include "widgets/controls.hpp"
#include "widgets/image_box.hpp"
#include "widgets/large_video_meta.hpp"
#include "widgets/pending_invocations.hpp"
#include "widgets/thumbnail.hpp"

#include <kesto_ui/images/image_store.hpp>
#include <kesto_ui/paint/color.hpp>
#include <kesto_ui/paint/icons.hpp>
#include <kesto_ui/paint/surface.hpp>
#include <kesto_ui/paint/theme.hpp>
#include <kesto_ui/widgets/contexts.hpp>
#include <kesto_ui/widgets/flex.hpp>
#include <kesto_ui/widgets/icon.hpp>
#include <kesto_ui/widgets/labels.hpp>
#include <kesto_ui/widgets/local_state.hpp>
#include <kesto_ui/widgets/scrollable.hpp>
#include <kesto_ui/widgets/text.hpp>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ambro::screens {

using kesto_ui::Color;
using kesto_ui::widget::LayoutContext;
using kesto_ui::widget::text_label;
using kesto_ui::widget::text_with_id;
using kesto_ui::widget::flex::Flex;
using kesto_ui::widget::flex::FlexAlign;
using kesto_ui::widget::flex::Length;
using kesto_ui::widget::icon::IconWidget;
using kesto_ui::widget::scrollable::Scrollable;
using kesto_ui::widget::text::Text;
using widgets::channel_avatar::ChannelAvatar;
using widgets::controls::Switch;
using widgets::image_box::ImageBox;
using widgets::large_video_meta::LargeVideoMeta;
using widgets::thumbnail::Thumbnail;
using Images = std::optional<kesto_ui::image_store::ImageStore>;
using TextCell = kesto_ui::state::SharedState<std::string>;

inline constexpr std::uint8_t no_icon = kesto_ui::icons::no_icon;

// Icon codes the shared builders draw.
namespace icon_code {
inline constexpr std::uint8_t verified = 57;
inline constexpr std::uint8_t playlist = 64;
inline constexpr std::uint8_t empty_state = 67;
} // namespace icon_code

// Text scale from which the large-text layouts apply.
inline constexpr float large_text_scale = 1.5f;
bool large_text(const LayoutContext& ctx);

// ---- Texts ------------------------------------------------------------------------------------

// The compact count and the noun, singular for exactly one: "1 reply", "1.2K replies".
std::string counted(std::uint64_t count, std::string_view one, std::string_view many);
// "{compact count} views" ("1 view").
std::string compact_count_label(std::uint64_t count);
// "{compact count} subscribers" ("1 subscriber"); none for 0.
std::optional<std::string> subscriber_count_label(std::uint64_t count);
// The parts that are not blank, joined by the separator; may be empty.
std::string joined_nonblank(std::initializer_list<std::string_view> parts, std::string_view separator);
// Views (when not 0) and the published text (when not blank), joined by " • "; may be empty.
std::string meta_line(std::uint64_t views, std::string_view published);
// The handle (unless it only repeats the id) and the subscribers (unless 0); either alone, or empty.
std::string handle_and_subscribers(const Channel& channel, std::string_view separator);

// ---- Colours ----------------------------------------------------------------------------------

// White unless black contrasts better with the background (white wins ties).
Color contrast_text_color(Color background);

struct ChipColors {
    Color background;
    Color text;
    friend bool operator==(const ChipColors&, const ChipColors&) = default;
};
// The colour as background and its contrast text colour.
ChipColors chip_colors(Color color);

// ---- Layout pieces ----------------------------------------------------------------------------

// A borderless filled surface, as cards and rows use for their hover state.
kesto_ui::surface::Surface fill_surface(Color fill, double radius);

// An icon of the kit's set with the builders' stroke and style.
IconWidget icon(std::uint8_t code, float size, Color color);
// An empty row that takes the free space of its row.
Flex flexible_spacer();
Flex fixed_box(float width, float height);
// An empty full-width row of the given height.
Flex height_strut(float height);
// A 1-high full-width rule in the edge colour of `color`.
Flex divider(Color color);
Flex panel_divider(const LayoutContext& ctx);
// The page in block flow inside a new scroll container; the caller adds the scroll key.
Scrollable scroll_page(Flex page);
// `scroll_page` for a page that spaces its children with `gap`: block flow ignores gaps, so the
// page keeps its flex layout, children as wide as the page as in block flow, inside a block
// wrapper that takes the scroll container's width.
Scrollable gapped_scroll_page(Flex page);

// ---- Cards and grids --------------------------------------------------------------------------

// Thumbnail, avatar, title, channel and meta; opens the video. Id "video_card_{id}".
Flex video_card(const CardSources& sources, const LayoutContext& ctx, const SharedPendingInvocations& pending,
                const Images& images, const Video& video);
// A compact row: 160-wide thumbnail beside title, channel and meta; opens the video.
Flex video_row(const CardSources& sources, const LayoutContext& ctx, const SharedPendingInvocations& pending,
               const Images& images, const Video& video);
// The row of a held video the model has no record of: its id over "Loading details…", or over
// why it could not be loaded; opens the video. Id "pending_row_{id}".
Flex pending_video_row(const FetchStatus& fetch_status, const LayoutContext& ctx,
                       const SharedPendingInvocations& pending, const std::string& video_id);
// Picture with a count badge and the playlist's texts; opens the playlist. Id "playlist_card_{id}".
Flex playlist_card(const LayoutContext& ctx, const SharedPendingInvocations& pending, const Images& images,
                   const Playlist& playlist);
// One card per playlist, in order.
std::vector<Flex> playlist_cards(const LayoutContext& ctx, const SharedPendingInvocations& pending,
                                 const Images& images, std::span<const Playlist* const> playlists);
// Auto-fill grid of columns at least 300 × text scale wide; one column from text scale 1.5.
Flex card_grid(const LayoutContext& ctx, std::vector<Flex> cards, std::string id);
// `card_grid` with the id "video_grid".
Flex video_grid(const LayoutContext& ctx, std::vector<Flex> cards);
// A grid of `count` placeholder cards shown while a feed loads.
Flex skeleton_grid(const LayoutContext& ctx, std::size_t count);
// A filled placeholder bar; `width` is points or a fraction of the parent, by `kind`.
Flex placeholder_block(const LayoutContext& ctx, Length::Kind kind, float width, float height, float radius);

// ---- Controls ---------------------------------------------------------------------------------

// A rounded text control with an optional leading icon (`no_icon` for none).
Flex chip(const LayoutContext& ctx, const SharedPendingInvocations& pending, std::string text, std::uint8_t icon,
          ControlIntent intent, bool highlighted);
// "Add to queue" / "In queue", bound to the video's queue action. Id "queue_btn_{id}".
Flex queue_button(const LibraryProjection& library, const FetchedData& fetched, const LayoutContext& ctx,
                  std::string_view video_id);
// A square control with one icon, named by the intent's title.
Flex icon_button(const LayoutContext& ctx, const SharedPendingInvocations& pending, std::uint8_t icon,
                 ControlIntent intent);
// A small bordered text button; `danger` draws it in the danger colour.
Flex pill_button(const LayoutContext& ctx, const SharedPendingInvocations& pending, std::string id, std::string text,
                 ControlIntent intent, bool danger);

// ---- Blocks -----------------------------------------------------------------------------------

// The centred block of an empty, missing or failed state.
Flex section_header(const LayoutContext& ctx, std::string title, std::string message);
// The block of a page that failed to load: what failed, why, and a "Try again" button of its own
// width that queues `retry`. The button's id is `retry_id`.
Flex failure_block(const LayoutContext& ctx, const SharedPendingInvocations& pending, std::string title,
                   std::string reason, std::string retry_id, ControlIntent retry = intent::TryAgain{});
// The heading row of a page: icon, title and (below large text) the detail on the right.
Flex notice_panel(const LayoutContext& ctx, std::uint8_t icon, std::string title, std::string detail);
// A titled panel of rows with dividers between them.
Flex settings_section(const LayoutContext& ctx, std::string title, std::vector<Flex> rows);
// Title and description beside a switch.
Flex settings_row(const LayoutContext& ctx, std::string title, std::string description, Switch control);
// The same; a disabled row draws its title in the secondary colour.
Flex settings_row(const LayoutContext& ctx, std::string title, std::string description, Switch control, bool enabled);

// ---- Avatars ----------------------------------------------------------------------------------

// The channel's avatar picture when the model knows the channel, else its initials.
ChannelAvatar channel_avatar_for(const Images& images, const FetchedData& fetched, std::string_view channel_id,
                                 std::string_view name, float size);
// A 36-wide initials avatar without picture.
ChannelAvatar initials_avatar(std::string_view name);

} // namespace ambro::screens
