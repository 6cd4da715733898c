/*
 * Makes up an unused name beside the given path from a UTC stamp; the file itself is not moved
 * here.
 */
#include "kesto_safewrite/aside.hpp"

#include <ctime>
#include <string>

namespace kesto_safewrite {

std::filesystem::path aside_name(const std::filesystem::path& path)
{
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    auto base = path;
    base += std::string(".corrupt-") + stamp;
    auto candidate = base;
    // Numbers are added to the bare stamp again, so a second clash ends in "-2", not "-1-2".
    for (int n = 1; std::filesystem::exists(candidate); ++n) {
        candidate = base;
        candidate += "-" + std::to_string(n);
    }
    return candidate;
}

} // namespace kesto_safewrite
