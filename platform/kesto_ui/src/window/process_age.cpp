#include "process_age.hpp"

#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace kesto_ui::launch {

std::optional<double> process_age_ms()
{
    std::ifstream stat("/proc/self/stat");
    std::string line;
    if (!std::getline(stat, line)) return std::nullopt;
    // The command name may hold spaces; the fields after it are plain numbers.
    auto close = line.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    // The start time is field 22 of the line, the 20th after the command name.
    for (int i = 0; i < 20 && fields >> field; ++i) {
    }
    long ticks_per_second = sysconf(_SC_CLK_TCK);
    timespec now{};
    if (!fields || ticks_per_second <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0) return std::nullopt;
    double started = std::stod(field) * 1000.0 / double(ticks_per_second);
    return double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6 - started;
}

} // namespace kesto_ui::launch
