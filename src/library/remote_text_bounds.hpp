#pragma once

// Texts from services and people are bounded where they enter: a reply of a few bytes per
// character could otherwise hand the interface megabytes to lay out.

#include "library/records.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace ambro {

// Titles, names and handles: far above any a service allows.
inline constexpr std::size_t max_line_code_points = 1'000;
// Descriptions and comments.
inline constexpr std::size_t max_body_code_points = 10'000;

// The text itself when short enough, else its first code points and "…" (invalid UTF-8 repaired
// first).
std::string bounded_text(std::string_view text, std::size_t max_code_points);

void bound_texts(Video& video);
void bound_texts(Channel& channel);
void bound_texts(Playlist& playlist);
void bound_texts(Comment& comment);

} // namespace ambro
