#pragma once

#include "layout/tree.hpp"

#include <vector>

namespace layout::testing {

// A leaf of fixed-size word boxes that wraps like text: min-content is the widest word,
// max-content all words on one line, a definite space fits as many words per line as it holds.
MeasureFn word_boxes(std::vector<float> words, float line_height);

} // namespace layout::testing
