/*
 * Builds a measure callback that owns its word widths and wraps them greedily, for tests that need
 * text-like leaves without fonts.
 */
#include "word_boxes.hpp"

#include <algorithm>

namespace layout::testing {

MeasureFn word_boxes(std::vector<float> words, float line_height)
{
    return [words = std::move(words), line_height](KnownDimensions known, AvailableSize available) {
        float widest = 0;
        float total = 0;
        for (float w : words) {
            widest = std::max(widest, w);
            total += w;
        }
        float width = total;
        if (known.width) {
            width = *known.width;
        } else if (available.width.kind == AvailableSpace::Kind::MinContent) {
            width = widest;
        } else if (available.width.is_definite()) {
            // Words of 30, 30 and 30 in a space of 70 give 70; in a space of 20 they give 30, as a
            // word is not split.
            width = std::min(total, std::max(widest, available.width.value));
        }
        int lines = words.empty() ? 0 : 1;
        float used = 0;
        for (float w : words) {
            // The check on used keeps an overlong first word from leaving an empty line before it.
            if (used > 0 && used + w > width) {
                ++lines;
                used = 0;
            }
            used += w;
        }
        return Size{width, known.height ? *known.height : static_cast<float>(lines) * line_height};
    };
}

} // namespace layout::testing
