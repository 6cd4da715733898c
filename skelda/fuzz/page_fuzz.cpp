// Feeds arbitrary bodies through the watch, comments, channel and playlist document decoders.

#include "skelda/response/channel.hpp"
#include "skelda/response/playlist.hpp"
#include "skelda/response/video_comments.hpp"
#include "skelda/response/video_details.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

// The same bytes go to four independent decoders, so a body that one refuses can still get deep
// into another. A refused body is a normal outcome: the function returns 0 whether decoding
// succeeds or fails, and libFuzzer learns of a problem only from a crash, a sanitizer report or a
// timeout.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Borrows the fuzzer's bytes without a copy. They have no terminating null and may be empty,
    // so the length alone marks the end.
    std::string_view body(reinterpret_cast<const char*>(data), size);
    using namespace skelda::response;

    // The accessors run on a decoded value because decoding alone would not reach their code; the
    // failure branch builds the error text for the same reason.
    if (auto watch = video_details::decode_video_details(body)) {
        (void)watch->result_items();
        (void)watch->comment_count();
        (void)watch->chapters();
        (void)watch->unavailable_reason();
    } else {
        (void)watch.error().text();
    }
    if (auto comments = video_details::decode_video_comments(body)) {
        for (const auto& action : comments->on_response_received_endpoints.items) {
            for (const auto& item : action.append_continuation_items_action.continuation_items.items) {
                // get_if gives null when the item holds another alternative, so such items are
                // passed over.
                if (const auto* more = std::get_if<video_details::ContinuationItemVariants>(&item.value)) {
                    (void)more->endpoint().token();
                }
            }
        }
    } else {
        (void)comments.error().text();
    }
    if (auto channel = channel::decode_channel(body); !channel) (void)channel.error().text();
    if (auto playlist = playlist::decode_playlist(body); !playlist) (void)playlist.error().text();
    return 0;
}
