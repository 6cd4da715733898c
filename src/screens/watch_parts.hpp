#pragma once

// The blocks of the watch page below the player, built from the model for one video.

#include "screens/builders.hpp"

#include <kesto_ui/video/video_player.hpp>

namespace ambro::screens::watch {

// Icon codes of the watch page.
namespace icon_code {
inline constexpr std::uint8_t settings = 26;
inline constexpr std::uint8_t share = 42;
inline constexpr std::uint8_t like = 62;
inline constexpr std::uint8_t dislike = 63;
inline constexpr std::uint8_t subscribed = 73;
inline constexpr std::uint8_t skip = 95;
inline constexpr std::uint8_t note = 95;
} // namespace icon_code

// Queues a jump to the segment's end; "Skip {category}".
Flex skip_button(const LayoutContext& ctx, const SharedPendingInvocations& pending, const Segment& segment);
// The settings button at the right of the page.
Flex top_row(const LayoutContext& ctx, const SharedPendingInvocations& pending);
// One row per notice, newest first.
Flex notices_block(const LayoutContext& ctx, const std::vector<std::string>& notices);
// Views and date, then the like, dislike, queue and share controls; wraps when narrow.
Flex stats_row(const LibraryProjection& library, const FetchedData& fetched, const LayoutContext& ctx,
               const SharedPendingInvocations& pending, const Video& video);
// Avatar, name and subscribers (opens the channel), and the subscribe chip.
Flex creator_row(const LibraryProjection& library, const FetchedData& fetched, const LayoutContext& ctx,
                 const SharedPendingInvocations& pending, const Images& images, const Video& video);
Flex description_box(const LayoutContext& ctx, const Video& video);
// The count header, then the comments or the hidden notice.
Flex comments_block(const LibraryProjection& library, const LayoutContext& ctx, const Video& video);
// "Up next" with the autoplay switch, then the first six related videos.
Flex up_next_column(const CardSources& cards, const LayoutContext& ctx, const SharedPendingInvocations& pending,
                    const Images& images, const Video& video);

} // namespace ambro::screens::watch
