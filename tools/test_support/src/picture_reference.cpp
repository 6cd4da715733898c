/*
 * Compares a rendered picture with a stored PNG. The sizes are checked first, because the pixel
 * comparison only walks the words both pictures have; its two measures must then both stay under
 * the tolerance. A mismatch saves the actual picture for inspection, while update mode returns
 * before any comparison.
 */
#include "test_support/picture_reference.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace test_support {

PictureDifference compare_pictures(const kesto_ui::Image& a, const kesto_ui::Image& b)
{
    const std::size_t count = std::min(a.argb.size(), b.argb.size());
    // Without pixels there is nothing to divide by, and the result reads as no difference.
    if (count == 0) return {};
    double total = 0;
    std::size_t far = 0;
    for (std::size_t i = 0; i < count; ++i) {
        int worst = 0;
        for (int shift : {0, 8, 16, 24}) {
            int d = std::abs(int(a.argb[i] >> shift & 0xff) - int(b.argb[i] >> shift & 0xff));
            total += d;
            worst = std::max(worst, d);
        }
        // A pixel counts once, by its worst channel. If one pixel of a 4x4 picture is 0xFF336600
        // instead of 0xFF336699, that channel is 153 apart: the mean is 153 / 64, about 2.39, and
        // the far-off share 1 / 16.
        if (worst > 64) ++far;
    }
    return {total / double(count * 4), double(far) / double(count)};
}

testing::AssertionResult matches_reference_picture(const kesto_ui::Image& actual, const std::string& reference,
                                                   PictureTolerance tolerance)
{
    // Being set is enough, even to an empty value.
    if (std::getenv("AMBRO_UPDATE_PICTURES") != nullptr) {
        auto written = kesto_ui::write_png(actual, reference);
        if (!written) return testing::AssertionFailure() << "could not write " << reference << ": " << written.error();
        return testing::AssertionFailure() << "reference rewritten: " << reference;
    }
    auto expected = kesto_ui::read_png(reference);
    if (!expected) return testing::AssertionFailure() << "no reference picture: " << expected.error();
    // A reference "menu.png" gives "menu.actual.png"; references with the same stem share that
    // file.
    auto saved =
        (std::filesystem::path(testing::TempDir()) / (std::filesystem::path(reference).stem().string() + ".actual.png"))
            .string();
    if (actual.width != expected->width || actual.height != expected->height) {
        (void)kesto_ui::write_png(actual, saved);
        return testing::AssertionFailure() << "size " << actual.width << "x" << actual.height << " differs from "
                                           << expected->width << "x" << expected->height << "; actual: " << saved;
    }
    PictureDifference diff = compare_pictures(actual, *expected);
    // Both bounds are strict: at a share of 0.004, a 100x100 picture passes with 39 far-off pixels
    // and fails with 40.
    if (diff.mean_per_channel < tolerance.mean_per_channel && diff.share_far_off < tolerance.share_far_off)
        return testing::AssertionSuccess();
    (void)kesto_ui::write_png(actual, saved);
    return testing::AssertionFailure() << "mean difference " << diff.mean_per_channel << ", share far off "
                                       << diff.share_far_off << "; actual: " << saved;
}

} // namespace test_support
