/*
 * Applies a chip press to the filter so that at least one kind is shown afterwards.
 */
#include "library/result_kind_filter.hpp"

namespace ambro {
namespace {

bool& flag_of(ResultKindFilter& filter, ResultKind kind)
{
    switch (kind) {
    case ResultKind::Playlists: return filter.playlist;
    case ResultKind::Creators: return filter.creator;
    case ResultKind::Videos: break;
    }
    return filter.video;
}

} // namespace

void toggle_result_kind(ResultKindFilter& filter, ResultKind kind)
{
    if (filter.all) {
        filter = ResultKindFilter{false, false, false, false};
        flag_of(filter, kind) = true;
    } else {
        // Choosing all three kinds one by one leaves `all` false, so the next press turns that
        // kind off instead of singling it out.
        bool& flag = flag_of(filter, kind);
        flag = !flag;
    }
    if (!filter.video && !filter.playlist && !filter.creator) filter = ResultKindFilter{};
}

} // namespace ambro
