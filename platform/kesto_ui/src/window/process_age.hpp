#pragma once

#include <optional>

namespace kesto_ui::launch {

// Milliseconds since the process was started (to the kernel's clock tick), for start-up figures.
std::optional<double> process_age_ms();

} // namespace kesto_ui::launch
