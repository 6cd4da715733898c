#pragma once

#include <kesto_ui/paint/image.hpp>

#include <gtest/gtest.h>

#include <string>

namespace test_support {

struct PictureDifference {
    // Mean absolute difference per channel (0 to 255).
    double mean_per_channel = 0;
    // Share of pixels with a channel more than 64 apart.
    double share_far_off = 0;
};

// Antialiasing and hinting move a few edge pixels; a missing or moved element moves many.
PictureDifference compare_pictures(const kesto_ui::Image& a, const kesto_ui::Image& b);

struct PictureTolerance {
    double mean_per_channel = 1.5;
    double share_far_off = 0.004;
};

// Compares `actual` with the PNG at `reference`; a mismatch writes the actual picture beside the
// test's temporary files and names it. With AMBRO_UPDATE_PICTURES set the reference is rewritten
// and the result is a failure that says so, so an update never passes as a check.
testing::AssertionResult matches_reference_picture(const kesto_ui::Image& actual, const std::string& reference,
                                                   PictureTolerance tolerance = {});

} // namespace test_support
