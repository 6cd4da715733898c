/*
 * Words failures and queries as text and merges several video lists into one by turns, with
 * functions that share no state and work from their arguments alone.
 */
#include "library/feed.hpp"

#include "library/debug_text.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace ambro::api {

std::string_view failure_words(FailureKind kind)
{
    switch (kind) {
    case FailureKind::ServiceError: return "The service answered with an error.";
    case FailureKind::Unreadable: return "The service's reply could not be read.";
    // Leaves the switch so that the return below also answers for a value outside the enum; every
    // path returns a view of a literal.
    case FailureKind::Unreachable: break;
    }
    return "Could not reach the service.";
}

BackendError BackendError::with_context(std::string_view context, std::string_view detail, FailureKind kind)
{
    return BackendError{fmt::format("{}: {}", context, detail), kind};
}

std::string debug_text(const FeedQuery& query)
{
    struct Render {
        std::string operator()(const feed_query::Search& q) const { return "Search(" + quoted(q.query) + ")"; }
        std::string operator()(const feed_query::Video& q) const { return "Video(" + quoted(q.video_id) + ")"; }
        std::string operator()(const feed_query::Channel& q) const { return "Channel(" + quoted(q.channel_id) + ")"; }
        std::string operator()(const feed_query::Related& q) const { return "Related(" + quoted(q.video_id) + ")"; }
        std::string operator()(const feed_query::Trending&) const { return "Trending"; }
        std::string operator()(const feed_query::SubscriptionFeed& q) const
        {
            std::string out = "SubscriptionFeed([";
            for (std::size_t i = 0; i < q.channel_ids.size(); ++i) {
                if (i > 0) out += ", ";
                out += quoted(q.channel_ids[i]);
            }
            return out + "])";
        }
    };
    return std::visit(Render{}, query);
}

std::vector<ambro::Video> interleave(std::vector<std::vector<ambro::Video>> lists)
{
    // Lists a1 a2 a3, b1 and c1 c2 give total 6 and longest 3, and come out as a1 b1 c1 a2 c2 a3.
    std::size_t total = 0;
    std::size_t longest = 0;
    for (const auto& list : lists) {
        total += list.size();
        longest = std::max(longest, list.size());
    }
    std::vector<ambro::Video> out;
    out.reserve(total);
    for (std::size_t position = 0; position < longest; ++position) {
        for (auto& list : lists) {
            // A list that has run out is skipped. Moving the videos out leaves the caller's lists
            // alone, as lists is taken by value; a video found in two lists appears twice.
            if (position < list.size()) out.push_back(std::move(list[position]));
        }
    }
    return out;
}

} // namespace ambro::api
