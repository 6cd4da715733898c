/*
 * Shortens the texts of a record in place, line-like fields to one limit and descriptions and
 * comment bodies to a larger one. A video also bounds its comments through their own overload.
 */
#include "library/remote_text_bounds.hpp"

#include "base/utf8.hpp"

namespace ambro {
namespace {

void bound(std::string& text, std::size_t max_code_points)
{
    // Fewer bytes than the limit are fewer code points too.
    if (text.size() <= max_code_points) return;
    // The result is a separate string, complete before the assignment replaces the text it was
    // read from.
    text = bounded_text(text, max_code_points);
}

} // namespace

std::string bounded_text(std::string_view text, std::size_t max_code_points)
{
    // Repair comes before slicing, so that code points are counted in well-formed text.
    std::string repaired = base::utf8::is_valid(text) ? std::string(text) : base::utf8::to_lossy(text);
    std::string_view kept = base::utf8::slice_code_points(repaired, 0, max_code_points);
    // Equal sizes mean nothing was cut, so no ellipsis is added. A cut result has one code point
    // more than the limit: "abcdef" with limit 4 gives "abcd…", and bounding that again leaves it
    // as it is.
    if (kept.size() == repaired.size()) return repaired;
    return std::string(kept) + "…";
}

void bound_texts(Video& video)
{
    bound(video.title, max_line_code_points);
    if (video.dearrow_title) bound(*video.dearrow_title, max_line_code_points);
    bound(video.channel_name, max_line_code_points);
    bound(video.published, max_line_code_points);
    bound(video.category, max_line_code_points);
    bound(video.description, max_body_code_points);
    for (Comment& comment : video.comments) bound_texts(comment);
}

void bound_texts(Channel& channel)
{
    bound(channel.name, max_line_code_points);
    bound(channel.handle, max_line_code_points);
    bound(channel.description, max_body_code_points);
}

void bound_texts(Playlist& playlist)
{
    bound(playlist.title, max_line_code_points);
    bound(playlist.channel_name, max_line_code_points);
}

void bound_texts(Comment& comment)
{
    bound(comment.author, max_line_code_points);
    bound(comment.time_ago, max_line_code_points);
    bound(comment.text, max_body_code_points);
}

} // namespace ambro
