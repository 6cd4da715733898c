#pragma once

#include "library/backend.hpp"
#include "library/model.hpp"

#include <memory>
#include <string_view>

namespace ambro {

// The video that demo playback falls back to when the model holds none.
inline constexpr std::string_view demo_video_id = "vid_donut";

// The built-in library that needs no network; every call builds a fresh one.
AmbroModel sample_catalogue();

// A fresh sample catalogue as a catalogue backend.
std::unique_ptr<api::Backend> boxed_sample_backend();

} // namespace ambro
